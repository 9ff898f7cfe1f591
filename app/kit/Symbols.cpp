#include "app/kit/Symbols.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QtMath>

namespace tsn {

namespace {

const QString symbolFontResource = QStringLiteral(":/kit/MaterialIcons-Regular.ttf");

class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(Symbol symbol, QColor colour, int size) : m_symbol(symbol), m_colour(colour), m_size(size) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor colour = m_colour;
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.4f);
        Symbols::paint(*painter, rect, m_symbol, colour);
    }

    // Asked for in device pixels; QIcon sets the device pixel ratio on the result.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        if (pixmap.isNull()) // a squeezed button's empty size: nothing to paint into
            return pixmap;
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(m_size, m_size)}; }

    QIconEngine *clone() const override { return new SymbolIconEngine(*this); }

    QString iconName() override { return m_symbol.name(); }

private:
    Symbol m_symbol;
    QColor m_colour;
    int m_size;
};

} // namespace

QString Symbols::fontFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(symbolFontResource);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qWarning("Symbol font %s could not be loaded", qPrintable(symbolFontResource));
            return QString();
        }
        return families.first();
    }();
    return family;
}

QFont Symbols::font(int pixelSize)
{
    QFont font(fontFamily());
    font.setPixelSize(std::max(1, pixelSize));
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void Symbols::paint(QPainter &painter, const QRectF &rect, Symbol symbol, const QColor &colour)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    // The font's em square is exactly its ascent (no descent): the glyph box is the
    // square from the top of the line to the baseline.
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(colour);
    painter.setFont(font(qRound(side)));
    painter.drawText(box, Qt::AlignCenter, QString(symbol.glyph()));
    painter.restore();
}

QPixmap Symbols::pixmap(Symbol symbol, const QColor &colour, int size, qreal devicePixelRatio)
{
    return icon(symbol, colour, size).pixmap(QSize(size, size), devicePixelRatio);
}

QIcon Symbols::icon(Symbol symbol, const QColor &colour, int size)
{
    return QIcon(new SymbolIconEngine(symbol, colour, size));
}

int Symbols::sizeFor(const QFont &font)
{
    // A symbol a little taller than the font's capitals, as the platform draws them.
    return std::max(8, qCeil(QFontMetricsF(font).height() * 1.1));
}

} // namespace tsn
