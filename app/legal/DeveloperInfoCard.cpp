#include "app/legal/DeveloperInfoCard.h"

#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"
#include "app/legal/LegalLinkRow.h"
#include "app/legal/LegalStrings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int padding = 20;
constexpr int developerCardSpacing = 16;
constexpr int headerSpacing = 8;
constexpr int lineSpacing = 8;
constexpr int linkSpacing = 12;

// A title that stays on one line where the card has room and wraps only where it has not
// (a wrapping QLabel on its own asks for a narrow block even in a wide card).
class HeaderTitle : public QLabel {
public:
    explicit HeaderTitle(QWidget *parent) : QLabel(parent)
    {
        // Keeps markup characters in a company name from being read as rich text.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

    // Asks for the full width of the text on one line, so the layout shrinks the title, and makes
    // it wrap, only when the card is narrower.
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        // The extra pixel keeps rounding from pushing the last word onto a second line: a text 200
        // pixels wide without margins asks for 201, and the height is then worked out for that
        // width.
        const int width = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 1;
        return QSize(width, heightForWidth(width));
    }
};

QLabel *centredLine(QWidget *parent)
{
    QLabel *label = Labels::plain(QString(), parent);
    label->setFont(Fonts::style(TextStyle::Body));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}
} // namespace

DeveloperInfoCard::DeveloperInfoCard(const LegalEntity &entity, int copyrightYear, bool showWebsiteLinks,
                                     Desktop &desktop, QWidget *parent)
    : SurfaceWidget(SurfaceStyle::themedCard(), parent), m_entity(entity), m_copyrightYear(copyrightYear)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(developerCardSpacing);

    auto *header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    m_icon = new SymbolView("person.crop.circle.fill", QColor(), Symbols::sizeFor(Fonts::style(TextStyle::Title3)), this);
    m_title = new HeaderTitle(this);
    m_title->setFont(Fonts::style(TextStyle::Headline, QFont::DemiBold));
    // Equal stretches on both sides keep symbol and title together in the middle; the title's size
    // hint decides how much they leave over.
    header->addStretch(1);
    header->addWidget(m_icon, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    stack->addLayout(header);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(lineSpacing);
    m_copyright = centredLine(this);
    m_copyright->setText(copyrightLine(m_copyrightYear, m_entity.companyName));
    m_closing = centredLine(this);
    lines->addWidget(m_copyright);
    lines->addWidget(m_closing);
    stack->addLayout(lines);

    if (showWebsiteLinks) {
        auto *links = new QVBoxLayout;
        links->setSpacing(linkSpacing);
        // The website row has to be the first in the list and starts without a label: the strings
        // follower below labels whichever row is first.
        m_links << new LegalLinkRow("globe", QString(), m_entity.websiteDisplay, m_entity.website, desktop, this);
        // The second row is labelled with the person's name, which is not translated, so it needs
        // no update when the language changes.
        if (m_entity.personWebsite) {
            m_links << new LegalLinkRow("person.crop.square", m_entity.personName,
                                        personWebsiteText(*m_entity.personWebsite), *m_entity.personWebsite, desktop,
                                        this);
        }
        for (LegalLinkRow *row : std::as_const(m_links))
            links->addWidget(row);
        stack->addLayout(links);
    }

    // Registered once the widgets exist, because the function runs straight away.
    followTheme(this, [this](const SettingsTheme &theme) {
        m_icon->setColour(theme.accent);
        Labels::setColour(m_title, theme.textPrimary);
        Labels::setColour(m_copyright, theme.textSecondary);
        Labels::setColour(m_closing, theme.textSecondary);
    });
    followLegalStrings(this, [this](const LegalStrings &strings, const QLocale &) {
        m_title->setText(strings.text(QStringLiteral("appinfo.madeBy %@"), m_entity.companyName));
        m_closing->setText(strings.text(QStringLiteral("appinfo.madeWithLove")));
        // The list is empty when links were not asked for, and first() must not be called on an
        // empty list.
        if (!m_links.isEmpty())
            m_links.first()->setLabel(strings.text(QStringLiteral("legal.contact.website")));
    });
}

// Called each time the page's environment may have changed, so an equal year returns early and
// leaves the label untouched.
void DeveloperInfoCard::setCopyrightYear(int year)
{
    if (year == m_copyrightYear)
        return;
    m_copyrightYear = year;
    m_copyright->setText(copyrightLine(year, m_entity.companyName));
}

QString DeveloperInfoCard::copyrightLine(int year, const QString &companyName)
{
    // QString::number() ignores the locale, so 2031 is never written with a group separator.
    return QStringLiteral("© ") + QString::number(year) + QLatin1Char(' ') + companyName;
}

// Gives the row a short text, the host without scheme or path, while the row itself is still given
// the full URL. A URL without a host, such as a mailto one, is shown whole rather than as an empty
// text.
QString DeveloperInfoCard::personWebsiteText(const QUrl &url)
{
    return url.host().isEmpty() ? url.toString() : url.host();
}

} // namespace tsn
