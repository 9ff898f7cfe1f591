#include "app/kit/PlaceholderPane.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int cardPadding = 28;
constexpr int cardSpacing = 16;
constexpr int lineSpacing = 6;
constexpr qreal cardRadius = 24;
// The platform's standard padding around a view.
constexpr int outerPadding = 16;
constexpr qreal iconDesignSize = 44;

// `title` with a break allowed between the letters of each word too wide for a line of
// the card (a language code of fifty letters without a hyphen), so that such a word wraps
// within the card instead of running out over both of its sides; the other words still
// wrap whole. The breaks are zero-width spaces, which show nothing.
QString breakableTitle(const QString &title, const QFont &font)
{
    const int line = PlaceholderPane::maximumCardWidth - 2 * cardPadding;
    const QFontMetrics metrics(font);
    QStringList words = title.split(QLatin1Char(' '));
    for (QString &word : words) {
        if (metrics.horizontalAdvance(word) <= line)
            continue;
        QString broken;
        QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, word);
        for (qsizetype start = 0, end = letters.toNextBoundary(); end > start; start = end, end = letters.toNextBoundary()) {
            if (start > 0)
                broken += QChar(0x200B);
            broken += word.mid(start, end - start);
        }
        word = broken;
    }
    return words.join(QLatin1Char(' '));
}

// The card asks for the width its title and lines would take unwrapped, up to the limit,
// so that long texts fill the card's width before they wrap.
class PlaceholderCard : public SurfaceWidget {
public:
    explicit PlaceholderCard(QWidget *parent) : SurfaceWidget(SurfaceStyle::glass(cardRadius), parent)
    {
        setMaximumWidth(PlaceholderPane::maximumCardWidth);
    }

    QSize sizeHint() const override
    {
        const QSize hint = SurfaceWidget::sizeHint();
        int width = hint.width();
        if (const auto *title = findChild<QLabel *>(QStringLiteral("placeholderTitle"), Qt::FindDirectChildrenOnly))
            width = std::max(width, QFontMetrics(title->font()).horizontalAdvance(title->text()) + 1 + 2 * cardPadding);
        for (const SymbolLabel *line : findChildren<SymbolLabel *>()) {
            const QLabel *text = line->textLabel();
            const int unwrapped = QFontMetrics(text->font()).horizontalAdvance(text->text()) + 1;
            const int besideText = line->sizeHint().width() - text->sizeHint().width();
            width = std::max(width, besideText + unwrapped + 2 * cardPadding);
        }
        width = std::min(width, PlaceholderPane::maximumCardWidth);
        return QSize(width, hasHeightForWidth() ? heightForWidth(width) : hint.height());
    }
};
} // namespace

PlaceholderPane::PlaceholderPane(Symbol icon, const QString &title, const QStringList &lines, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(outerPadding, outerPadding, outerPadding, outerPadding);

    m_card = new PlaceholderCard(this);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(cardSpacing);

    m_icon = new SymbolView(icon, QColor(), Symbols::sizeFor(Fonts::system(iconDesignSize)), m_card);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = Labels::plain(QString(), m_card);
    m_title->setObjectName(QStringLiteral("placeholderTitle"));
    m_title->setFont(Fonts::style(TextStyle::Title2, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignHCenter);
    // A long title (a language's full name) wraps within the card rather than spilling
    // over both of its sides.
    m_title->setWordWrap(true);
    m_title->setText(breakableTitle(title, m_title->font()));
    m_title->setAccessibleName(title);
    column->addWidget(m_title);

    if (!lines.isEmpty()) {
        auto *bullets = new QWidget(m_card);
        auto *list = new QVBoxLayout(bullets);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(lineSpacing);
        for (const QString &line : lines) {
            auto *label = new SymbolLabel("circle.fill", line, bullets);
            label->setLabelStyle(SymbolLabel::Style::Bullet);
            list->addWidget(label);
            m_lines << label;
        }
        column->addWidget(bullets);
    }
    // The card sits in a row between stretches rather than aligned in the column, so
    // that a height for a width is asked at the card's own width: in a scroll area the
    // lines would otherwise be measured unwrapped across the whole width and cut off.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_card);
    row->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    applyColours();
}

void PlaceholderPane::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && m_icon)
        applyColours();
    QWidget::changeEvent(event);
}

void PlaceholderPane::applyColours()
{
    m_icon->setColour(Colors::accent(this));
    for (SymbolLabel *line : std::as_const(m_lines))
        line->setColour(Colors::secondaryLabel(this));
}

} // namespace tsn
