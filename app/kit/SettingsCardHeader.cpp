/*
 * Lays out a card's header as a row of optional icon, title, stretch and optional chevron, and
 * takes its look from the theme. The constructor creates the parts with placeholder looks;
 * applyTheme() gives them their real sizes, fonts and colours. The optional parts stay null when
 * not asked for, so the methods that change them test the pointer first.
 */
#include "app/kit/SettingsCardHeader.h"

#include "app/kit/Labels.h"
#include "app/kit/SettingsCardParts.h"
#include "app/kit/SettingsFonts.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/kit/ThemeFollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace tsn {

// The accordion's chevron: "chevron.up", turned about its centre.
class SettingsCardChevron : public QWidget {
public:
    explicit SettingsCardChevron(QWidget *parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

    void setLook(int size, const QColor &colour)
    {
        m_size = size;
        m_colour = colour;
        setFixedSize(size, size);
        // Needed when only the colour changes, which leaves the widget's size as it was.
        update();
    }
    qreal angle() const { return m_angle; }
    void setAngle(qreal radians)
    {
        m_angle = radians;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // QRectF keeps the centre exact: a 12 × 12 widget turns about (6, 6), where
        // QRect::center() would round to (5, 5) and the chevron would shift as it turns.
        painter.translate(QRectF(rect()).center());
        painter.rotate(m_angle * 180 / std::numbers::pi);
        Symbols::paint(painter, QRectF(-m_size / 2.0, -m_size / 2.0, m_size, m_size), "chevron.up", m_colour);
    }

private:
    int m_size = 12;
    QColor m_colour;
    qreal m_angle = 0;
};

SettingsCardHeader::SettingsCardHeader(const QString &title, std::optional<Symbol> icon, bool chevron, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    if (icon) {
        m_iconFrame = new QWidget(this);
        auto *frame = new QHBoxLayout(m_iconFrame);
        frame->setContentsMargins(0, 0, 0, 0);
        m_icon = new SymbolView(*icon, QColor(), 16, m_iconFrame);
        frame->addWidget(m_icon, 0, Qt::AlignCenter);
        row->addWidget(m_iconFrame);
    }
    m_title = Labels::plain(title, this);
    row->addWidget(m_title);
    row->addStretch(1);
    if (chevron) {
        m_chevron = new SettingsCardChevron(this);
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    }
    followTheme(this, [this](const SettingsTheme &theme) { applyTheme(theme); });
}

void SettingsCardHeader::setChevronAngle(qreal radians)
{
    if (m_chevron)
        m_chevron->setAngle(radians);
}

// Defined here because converting to a QWidget pointer needs the full class, which the header only
// declares.
QWidget *SettingsCardHeader::chevron() const { return m_chevron; }

qreal SettingsCardHeader::chevronAngle() const { return m_chevron ? m_chevron->angle() : 0; }

void SettingsCardHeader::applyTheme(const SettingsTheme &theme)
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->setSpacing(cardparts::points(theme.scaled(12)));
    const int horizontal = cardparts::points(theme.scaled(20));
    const int vertical = cardparts::points(theme.scaled(16));
    row->setContentsMargins(horizontal, vertical, horizontal, vertical);
    // m_icon exists exactly when m_iconFrame does, so one test covers both. The fixed width makes
    // the title start at the same place whatever the symbol's own width.
    if (m_iconFrame) {
        m_iconFrame->setFixedWidth(cardparts::points(theme.scaled(24)));
        m_icon->setSymbolSize(Symbols::sizeFor(SettingsFonts::cardIcon(theme)));
        m_icon->setColour(theme.accent);
    }
    Labels::setStyle(m_title, SettingsFonts::cardTitle(theme), theme.textPrimary);
    if (m_chevron)
        m_chevron->setLook(Symbols::sizeFor(SettingsFonts::cardChevron(theme)), theme.textSecondary);
}

} // namespace tsn
