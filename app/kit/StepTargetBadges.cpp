/*
 * Shows up to two capsule chips in a row, one for a label and one for a position, or a short note
 * when there is neither. Which of them exist is settled in the constructor and does not change
 * afterwards. applyColours() then hands the accent to the chips, at construction and on each
 * palette change, and every chip derives its translucent fill from it.
 */
#include "app/kit/StepTargetBadges.h"

#include "app/kit/Colors.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Surface.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "core/support/NumberText.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

namespace tsn {

namespace {
constexpr int targetBadgeSpacing = 8;
constexpr int chipSymbolSpacing = 6;
constexpr QMargins chipPadding(9, 4, 9, 4);
constexpr qreal chipFillOpacity = 0.12;

QFont chipFont() { return Fonts::style(TextStyle::Callout, QFont::DemiBold); }

// The font with digits of one width, so that changing figures do not jitter. Qt 6.4
// cannot ask a font for its tabular figures; the common interface fonts have them by
// default, and otherwise the fixed-pitch font steps in.
QFont withMonospacedDigits(const QFont &font)
{
    const QFontMetricsF metrics(font);
    // The digit 0 is the yardstick: one other digit of a different advance is enough to switch
    // fonts. The comparison is fuzzy because advances are floating-point numbers.
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(digit)), zero)) {
            QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            // Size and weight are carried over so that the fixed-pitch text still matches the chip
            // beside it.
            fixed.setPointSizeF(font.pointSizeF());
            fixed.setWeight(font.weight());
            return fixed;
        }
    }
    return font;
}

// A symbol and a text on a capsule of the accent at low opacity. Its height stays that
// of one line; its width may shrink, eliding the text.
class Chip : public QWidget {
public:
    Chip(Symbol symbol, const QString &text, const QFont &font, QWidget *parent) : QWidget(parent)
    {
        // Assistive tools get the whole text here, even when the label shows it elided.
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(chipPadding);
        row->setSpacing(chipSymbolSpacing);
        // The symbol is sized from the text's font; its colour stays invalid until setColour() is
        // called.
        m_symbol = new SymbolView(symbol, QColor(), Symbols::sizeFor(font), this);
        m_text = new ElidedLabel(text, Qt::ElideRight, this);
        m_text->setFont(font);
        row->addWidget(m_symbol, 0, Qt::AlignVCenter);
        row->addWidget(m_text, 1);
    }

    void setColour(const QColor &colour)
    {
        m_symbol->setColour(colour);
        Labels::setColour(m_text, colour);
        m_fill = colour;
        // Scales the colour's own alpha: an opaque accent gives a fill of 0.12, a half-transparent
        // one 0.06.
        m_fill.setAlphaF(float(colour.alphaF() * chipFillOpacity));
        // The fill is drawn by paintEvent(), so a new colour has to ask for a repaint itself.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        // Half the height as radius turns the ends into semicircles.
        painter.fillPath(Surface::shape(area, area.height() / 2), m_fill);
    }

private:
    SymbolView *m_symbol;
    ElidedLabel *m_text;
    QColor m_fill;
};
} // namespace

StepTargetBadges::StepTargetBadges(const QString &label, std::optional<NormPoint> point, QWidget *parent)
    : QWidget(parent)
{
    // The size hint is the upper limit in width: the row can shrink, which elides the label, but
    // does not grow past its content.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(targetBadgeSpacing);
    if (!label.isEmpty()) {
        m_labelChip = new Chip("text.alignleft", label, chipFont(), this);
        row->addWidget(m_labelChip, 0, Qt::AlignVCenter);
    }
    // Tests whether a point was given, not its value, so a target at 0, 0 still gets a chip.
    if (point) {
        m_positionChip = new Chip("scope", positionText(*point), withMonospacedDigits(chipFont()), this);
        // Short and always readable: a long label gives way, never the position.
        m_positionChip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(m_positionChip, 0, Qt::AlignVCenter);
    }
    // Reached with an empty label and no point; otherwise m_empty stays null.
    if (!m_labelChip && !m_positionChip) {
        m_empty = Labels::plain(QStringLiteral("kein Ziel erfasst"), this);
        m_empty->setFont(Fonts::style(TextStyle::Caption));
        row->addWidget(m_empty, 0, Qt::AlignVCenter);
    }
    // Takes any surplus width, keeping the chips at their natural size at the leading edge.
    row->addStretch(1);
    applyColours();
}

// Coordinates are fractions of the window and are not clamped. For x 0.125 and y 0.5 the products
// are 12.5 and 50, giving "12% · 50%".
QString StepTargetBadges::positionText(NormPoint point)
{
    return wholeNumberText(point.x * 100) + QStringLiteral("% \u00b7 ") + wholeNumberText(point.y * 100)
           + QLatin1Char('%');
}

void StepTargetBadges::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void StepTargetBadges::applyColours()
{
    const QColor accent = Colors::accent(this);
    // The header stores the chips as plain QWidget pointers because Chip is local to this source
    // file. The cast holds as long as only Chip objects are assigned to these two members.
    for (QWidget *chip : {m_labelChip, m_positionChip}) {
        if (chip)
            static_cast<Chip *>(chip)->setColour(accent);
    }
    if (m_empty)
        Labels::setColour(m_empty, Colors::secondaryLabel(this));
}

} // namespace tsn
