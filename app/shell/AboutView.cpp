/*
 * Shows the application's facts and links in one fixed-width column. Names and numbers come from
 * the info dictionary through textOr(), which supplies a fallback, and the links come from the
 * list in linkTargets(). The constructor creates the link labels without text; applyColours()
 * fills them in, since the colour is part of their HTML, and a palette change runs it again. Both
 * walk the same list by index, so its order and length must stay the same between calls.
 */
#include "app/shell/AboutView.h"

#include "app/kit/AppVersion.h"
#include "app/kit/ClickNotice.h"
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/platform/Desktop.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

// Deployment settings: a build may point them elsewhere.
#ifndef TSN_WEBSITE_URL
#define TSN_WEBSITE_URL "https://tessarin.studio"
#endif
#ifndef TSN_SUPPORT_EMAIL
// Has to be a string literal, as does the website address: both are used inside QStringLiteral,
// and this one is joined to "mailto:" at compile time.
#define TSN_SUPPORT_EMAIL "support@tessarin.studio"
#endif

namespace tsn {

namespace {

constexpr int padding = 32;
constexpr int aboutSpacing = 12;
constexpr int linksTopPadding = 4;
constexpr int linkRowSpacing = 6;
constexpr int linkSpacing = 14;
constexpr qreal fallbackIconDesignSize = 48;

// Accepts a value only if it is stored as a string. A number 7 gives the fallback and not "7",
// while an empty string is text and is returned as it is.
QString textOr(const QVariantMap &info, const QString &key, const QString &fallback)
{
    const QVariant value = info.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

QUrl onWebsite(const QString &path)
{
    QUrl url = AppLinks::website();
    // Replaces the whole path, so a configured website address with a path of its own loses it
    // here; scheme and host stay.
    url.setPath(path);
    return url;
}

struct LinkTarget {
    QString title;
    QUrl url;
};

// The links in reading order; the first two make the first row.
QList<LinkTarget> linkTargets()
{
    return {{QStringLiteral("Website"), AppLinks::website()},
            {QStringLiteral("Support"), AppLinks::support()},
            {QStringLiteral("Datenschutz"), AppLinks::privacy()},
            {QStringLiteral("AGB"), AppLinks::terms()},
            {QStringLiteral("Impressum"), AppLinks::imprint()}};
}
// Used for the row break as well as for the font, so the first row's links are also the ones in
// the larger style.
constexpr int firstRowLinks = 2;

// A link in the tint (rich text takes its link colour when the text is set).
QString linkText(const LinkTarget &target, const QColor &colour)
{
    // The address is percent-encoded and then escaped for the attribute. One arg() call with three
    // texts replaces the markers in a single pass, so a "%20" in the address is not mistaken for a
    // marker, as it could be with chained calls.
    return QStringLiteral("<a href=\"%1\" style=\"color: %2\">%3</a>")
        .arg(target.url.toString(QUrl::FullyEncoded).toHtmlEscaped(), colour.name(), target.title.toHtmlEscaped());
}

QLabel *centred(QLabel *label, const QFont &font)
{
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

QUrl AppLinks::website() { return QUrl(QStringLiteral(TSN_WEBSITE_URL)); }
QUrl AppLinks::privacy() { return onWebsite(QStringLiteral("/de/privacy")); }
QUrl AppLinks::terms() { return onWebsite(QStringLiteral("/de/terms")); }
QUrl AppLinks::imprint() { return onWebsite(QStringLiteral("/de/imprint")); }
QUrl AppLinks::support() { return QUrl(QStringLiteral("mailto:" TSN_SUPPORT_EMAIL)); }

QString AboutView::appName() { return appName(AppVersion::infoDictionary()); }
QString AboutView::appName(const QVariantMap &info)
{
    return textOr(info, QStringLiteral("CFBundleName"), QStringLiteral("Tessarin Studio"));
}

QString AboutView::appVersion() { return appVersion(AppVersion::infoDictionary()); }
QString AboutView::appVersion(const QVariantMap &info)
{
    return textOr(info, QStringLiteral("CFBundleShortVersionString"), QStringLiteral("0.2.0"));
}

QString AboutView::appBuild() { return appBuild(AppVersion::infoDictionary()); }
QString AboutView::appBuild(const QVariantMap &info)
{
    return textOr(info, QStringLiteral("CFBundleVersion"), QStringLiteral("2"));
}

QString AboutView::copyrightLine() { return copyrightLine(AppVersion::infoDictionary()); }
QString AboutView::copyrightLine(const QVariantMap &info)
{
    return textOr(info, QStringLiteral("NSHumanReadableCopyright"),
                  QStringLiteral("© Tessarin Studio. Alle Rechte vorbehalten."));
}

AboutView::AboutView(Desktop &desktop, QWidget *parent) : QWidget(parent), m_desktop(desktop)
{
    setFixedWidth(fixedWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(aboutSpacing);
    column->setAlignment(Qt::AlignHCenter);

    const QIcon appIcon = QGuiApplication::windowIcon();
    if (!appIcon.isNull()) {
        auto *image = new QLabel(this);
        image->setPixmap(appIcon.pixmap(QSize(iconFrame, iconFrame)));
        // QIcon may return a pixmap smaller than asked for; scaling makes it fill the frame all
        // the same.
        image->setScaledContents(true);
        m_icon = image;
    } else {
        m_icon = new SymbolView("camera.aperture", QColor(), Symbols::sizeFor(Fonts::system(fallbackIconDesignSize)), this);
    }
    m_icon->setFixedSize(iconFrame, iconFrame);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);

    const QFont callout = Fonts::style(TextStyle::Callout);
    m_name = centred(Labels::plain(appName(), this), Fonts::style(TextStyle::Title2, QFont::Bold));
    column->addWidget(m_name);
    m_version = centred(Labels::plain(QStringLiteral("Version ") + appVersion() + QStringLiteral(" (") + appBuild()
                                          + QLatin1Char(')'),
                                      this),
                        callout);
    column->addWidget(m_version);
    m_tagline = centred(Labels::plain(QStringLiteral("Medien und Metadaten für alle deine Xcode-Projekte."), this), callout);
    m_tagline->setWordWrap(true);
    column->addWidget(m_tagline);

    auto *linkBlock = new QVBoxLayout;
    linkBlock->setContentsMargins(0, linksTopPadding, 0, 0);
    linkBlock->setSpacing(linkRowSpacing);
    const QFont caption = Fonts::style(TextStyle::Caption);
    const QList<LinkTarget> targets = linkTargets();
    QHBoxLayout *row = nullptr;
    for (qsizetype index = 0; index < targets.size(); ++index) {
        // A new row starts at index 0 and at index 2, so five links split into 0 and 1, then 2, 3
        // and 4. A stretch at both ends centres a row.
        if (index == 0 || index == firstRowLinks) {
            // Closes the row before it; the last row has no successor and gets its closing stretch
            // after the loop.
            if (row)
                row->addStretch(1);
            row = new QHBoxLayout;
            row->setSpacing(linkSpacing);
            row->addStretch(1);
            linkBlock->addLayout(row);
        }
        auto *link = new QLabel(this);
        link->setTextFormat(Qt::RichText);
        link->setFont(index < firstRowLinks ? callout : caption);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // The address is captured by value because the list is gone once the constructor returns.
        // The text that the signal carries is ignored.
        connect(link, &QLabel::linkActivated, this, [this, link, url = targets[index].url] {
            if (!m_desktop.openUrl(url))
                ClickNotice::show(link, Desktop::cannotOpenMessage(url));
        });
        row->addWidget(link);
        m_links << link;
    }
    row->addStretch(1);
    column->addLayout(linkBlock);

    m_copyright = centred(Labels::plain(copyrightLine(), this), caption);
    m_copyright->setWordWrap(true);
    column->addWidget(m_copyright);
    // Has to come after the labels are created, since it uses them without a null test, and it is
    // what first gives the links their text.
    applyColours();
}

QSize AboutView::sizeHint() const
{
    // The tagline and copyright wrap within the fixed width; the height follows them.
    return QSize(fixedWidth, layout()->totalHeightForWidth(fixedWidth));
}

void AboutView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void AboutView::applyColours()
{
    // The cast yields null when the icon is a label with the application's own picture, which
    // keeps its colours.
    if (auto *symbol = qobject_cast<SymbolView *>(m_icon))
        symbol->setColour(Colors::accent(this));
    Labels::setColour(m_version, Colors::secondaryLabel(this));
    Labels::setColour(m_tagline, Colors::secondaryLabel(this));
    Labels::setColour(m_copyright, Colors::tertiaryLabel(this));
    const QList<LinkTarget> targets = linkTargets();
    // The colour is written into the HTML, so a new accent needs the whole text set again.
    for (qsizetype index = 0; index < m_links.size(); ++index)
        m_links[index]->setText(linkText(targets[index], Colors::accent(this)));
}

} // namespace tsn
