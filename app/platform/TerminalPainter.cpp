/*
 * Turns the emulator's cells into paint calls: setFont() derives the cell metrics and the font
 * variants, paintRows() fills backgrounds and draws text, and paintCursor() adds the cursor or the
 * composed text on top. Both painting calls resolve a cell's colours through style(). Text takes
 * one of two paths: a narrow character without combining marks whose glyph the font has joins a
 * glyph batch, while other text is drawn from a cached picture. The glyph and picture caches
 * belong to the font last set, so setFont() must run before the first paint, and paintCursor()
 * after paintRows(), whose row fill would otherwise cover it.
 */
#include "app/platform/TerminalPainter.h"
#include "app/platform/TerminalEmulator.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tsn {

namespace {

// Zero can't mark an empty slot, because 0 is itself a result worth keeping: the font lacks the
// character.
constexpr quint32 unknownGlyph = 0xFFFFFFFF; // not looked up yet
// Pictures of cell texts kept; a screen rarely shows more different ones.
constexpr qsizetype maxPictures = 2048;

// The glyphs of one font variant and colour, gathered over all rows painted.
struct GlyphBatch {
    int variant;
    QColor color;
    // Parallel to positions: entry i of one belongs to entry i of the other, so append to both
    // together.
    QList<quint32> glyphs;
    QList<QPointF> positions;
};

// A character drawn through the text engine at its cell.
struct SingleCharacter {
    QRectF rect;
    QString text;
    TerminalPainter::CellStyle style;
};

// A cell without a character (0) counts as blank like a space; neither needs a glyph.
bool isBlankCharacter(uint32_t character) { return character == 0 || character == ' '; }

} // namespace

void TerminalPainter::setFont(const QFont &font)
{
    // The loop index is the bit set itself: 0 is regular, 1 bold, 2 italic and 3 bold italic, the
    // same number style() puts into CellStyle::font.
    for (int variant = 0; variant < VariantCount; ++variant) {
        QFont styled = font;
        styled.setBold(variant & Bold);
        styled.setItalic(variant & Italic);
        m_fonts[size_t(variant)] = styled;
        m_rawFonts[size_t(variant)] = QRawFont::fromFont(styled);
        m_asciiGlyphs[size_t(variant)].fill(unknownGlyph);
        m_otherGlyphs[size_t(variant)].clear();
    }
    // The picture key holds the variant but not the font, so pictures kept across a font change
    // would show the old one.
    m_pictures.clear();
    const QFontMetricsF metrics(font);
    // The font's own advance, fractions included, so that line-drawing characters join.
    m_cellWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    // Rounded up to whole pixels so that rows meet without a seam: a height of 15.2 gives 16.
    m_cellHeight = std::max(1, int(std::ceil(metrics.height())));
    m_ascent = int(std::round(metrics.ascent()));
    m_underlinePosition = metrics.underlinePos();
    m_strikePosition = metrics.strikeOutPos();
    m_lineWidth = std::max<qreal>(1, metrics.lineWidth());
}

QRectF TerminalPainter::cellRect(int column, int viewRow, int width) const
{
    // With a cell width of 8.5, column 3 starts at 4 + 25.5 = 29.5; horizontal edges may thus be
    // fractional.
    return QRectF(margin + column * m_cellWidth, margin + viewRow * m_cellHeight, width * m_cellWidth, m_cellHeight);
}

TerminalPainter::CellStyle TerminalPainter::style(const TerminalEmulator &emulator, const VTermScreenCell &cell,
                                                  const Colors &colors, bool selected)
{
    CellStyle result;
    // Selection colours replace the cell's own, and reverse video is not applied to them.
    if (selected) {
        result.foreground = colors.highlightedText;
        result.background = colors.highlight;
    } else {
        result.foreground = emulator.color(cell.fg);
        if (!result.foreground.isValid())
            result.foreground = colors.text;
        result.background = emulator.color(cell.bg);
        if (!result.background.isValid())
            result.background = colors.base;
        // A reversed cell on a reversed screen cancels out. The swap comes after the palette
        // defaults are filled in, so cells with default colours are reversed too.
        if (bool(cell.attrs.reverse) != emulator.isReverseVideo())
            std::swap(result.foreground, result.background);
    }
    result.font = (cell.attrs.bold ? Bold : Regular) | (cell.attrs.italic ? Italic : Regular);
    result.underline = int(cell.attrs.underline);
    result.strike = cell.attrs.strike;
    return result;
}

// Looks the character up once per variant and remembers the answer, a missing glyph included. On
// 0, paintRows() falls back to picture().
quint32 TerminalPainter::glyph(char32_t character, int variant)
{
    const auto lookUp = [&] {
        const QList<quint32> glyphs =
            m_rawFonts[size_t(variant)].glyphIndexesForString(QString::fromUcs4(&character, 1));
        // Anything but exactly one glyph counts as missing, since a batch stores one index per
        // character.
        return glyphs.size() == 1 ? glyphs.first() : 0;
    };
    if (character < 128) {
        quint32 &known = m_asciiGlyphs[size_t(variant)][character];
        if (known == unknownGlyph)
            known = lookUp();
        return known;
    }
    QHash<char32_t, quint32> &others = m_otherGlyphs[size_t(variant)];
    auto found = others.constFind(character);
    if (found == others.cend())
        found = others.insert(character, lookUp());
    return *found;
}

// The returned reference points into the hash, and a later call may insert or clear; use it before
// calling again.
const QPixmap &TerminalPainter::picture(const QString &text, int variant, const QColor &color, qreal pixelRatio)
{
    const QString key = text + QLatin1Char('\0') + QString::number(variant) + QLatin1Char('\0')
        + QString::number(color.rgba()) + QLatin1Char('\0') + QString::number(pixelRatio);
    if (const auto found = m_pictures.constFind(key); found != m_pictures.cend())
        return *found;
    // Emptied as a whole rather than entry by entry: with 2048 pictures held, the next new one
    // starts the cache afresh.
    if (m_pictures.size() >= maxPictures)
        m_pictures.clear();
    QTextLayout layout(text, m_fonts[size_t(variant)]);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal width = std::max(line.isValid() ? line.naturalTextWidth() : 0, m_cellWidth);
    // The size is in device pixels, rounded up so that no edge is cut: 9.6 wide at a ratio of 1.5
    // is 14.4, so 15. Once the ratio is set, painting uses logical coordinates again.
    QPixmap pixmap(QSize(int(std::ceil(width * pixelRatio)), int(std::ceil(m_cellHeight * pixelRatio))));
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    if (line.isValid()) {
        QPainter painter(&pixmap);
        painter.setPen(color);
        // Puts the line's baseline at m_ascent, where the batched glyphs have theirs. A fallback
        // font with an ascent of 15 against 12 is moved up by 3.
        const QPointF origin(0, m_ascent - line.ascent());
        for (const QGlyphRun &run : layout.glyphRuns())
            painter.drawGlyphRun(origin, run);
    }
    return *m_pictures.insert(key, pixmap);
}

void TerminalPainter::paintDecorations(QPainter &painter, const CellStyle &style, const QRectF &rect) const
{
    const qreal baseline = rect.top() + m_ascent;
    if (style.underline != VTERM_UNDERLINE_OFF) {
        // Kept inside the cell, as the next row's fill would paint over anything lower. With
        // height 16, ascent 12, underline position 5 and line width 1, the line goes to 15 instead
        // of 17.
        const qreal y = std::min(baseline + m_underlinePosition, rect.bottom() - m_lineWidth);
        painter.fillRect(QRectF(rect.left(), y, rect.width(), m_lineWidth), style.foreground);
        // The second line lies above the first with a gap of one line width; underline styles
        // other than double get the single line.
        if (style.underline == VTERM_UNDERLINE_DOUBLE)
            painter.fillRect(QRectF(rect.left(), y - 2 * m_lineWidth, rect.width(), m_lineWidth), style.foreground);
    }
    if (style.strike)
        painter.fillRect(QRectF(rect.left(), baseline - m_strikePosition, rect.width(), m_lineWidth), style.foreground);
}

void TerminalPainter::paintRows(QPainter &painter, const TerminalEmulator &emulator, qint64 topLine, int firstRow,
                                int lastRow, qreal width, const Colors &colors, const TerminalSelection &selection)
{
    std::vector<GlyphBatch> batches;
    std::vector<SingleCharacter> singles;
    // The reference holds only until the next batch is added, which may move the vector's
    // elements.
    const auto batchFor = [&batches](int variant, const QColor &color) -> GlyphBatch & {
        for (GlyphBatch &batch : batches) {
            if (batch.variant == variant && batch.color == color)
                return batch;
        }
        return batches.emplace_back(GlyphBatch{variant, color, {}, {}});
    };

    for (int row = firstRow; row <= lastRow; ++row) {
        const qint64 line = topLine + row;
        // Row by row: the raster engine fills a tall rectangle with helper threads, whose
        // hand-over costs more than the fill when frames come 60 times a second.
        painter.fillRect(QRectF(0, cellRect(0, row).top(), width, m_cellHeight), colors.base);
        // Neighbouring cells of one background colour are filled as one rectangle.
        QRectF background;
        QColor backgroundColor;
        // Paints the pending background and leaves a null rectangle, which means that none is
        // pending.
        const auto fillBackground = [&] {
            if (!background.isNull())
                painter.fillRect(background, backgroundColor);
            background = QRectF();
        };
        std::vector<std::pair<CellStyle, QRectF>> decorated;

        // The body advances the column, by the cell's width, so a wide character's second column
        // is stepped over.
        for (int column = 0; column < emulator.columns();) {
            const VTermScreenCell cell = emulator.cell(line, column);
            if (cell.chars[0] == TerminalEmulator::continuation) {
                ++column;
                continue;
            }
            // At least 1, or a cell of width 0 would keep the loop in place. Within the loop this
            // hides the parameter of the same name, the pixel width of the row fill.
            const int width = std::max(1, int(cell.width));
            const TerminalCellPosition position{line, column};
            const bool selected = selection && position >= selection->first && position <= selection->second;
            const CellStyle style = TerminalPainter::style(emulator, cell, colors, selected);
            const QRectF rect = cellRect(column, row, width);
            column += width;

            // The row is already filled with the base colour, so such a cell just ends the pending
            // rectangle.
            if (style.background == colors.base) {
                fillBackground();
            } else if (!background.isNull() && style.background == backgroundColor
                       && qFuzzyCompare(background.right(), rect.left())) {
                // The edges are compared loosely above because fractional cell widths leave
                // rounding differences between one cell's right and the next one's left.
                background.setRight(rect.right());
            } else {
                fillBackground();
                background = rect;
                backgroundColor = style.background;
            }
            // Noted before blanks are skipped, so that underlined spaces keep their line.
            if (style.underline != VTERM_UNDERLINE_OFF || style.strike)
                decorated.emplace_back(style, rect);
            if (isBlankCharacter(cell.chars[0]))
                continue;
            if (width == 1 && cell.chars[1] == 0) {
                if (const quint32 index = glyph(cell.chars[0], style.font)) {
                    GlyphBatch &batch = batchFor(style.font, style.foreground);
                    batch.glyphs.append(index);
                    batch.positions.append(QPointF(rect.left(), rect.top() + m_ascent));
                    continue;
                }
            }
            singles.push_back({rect, TerminalEmulator::cellText(cell), style});
        }
        // The last rectangle of the row is still pending here, and must be painted before the
        // decorations or it would cover them.
        fillBackground();
        for (const auto &[style, rect] : decorated)
            paintDecorations(painter, style, rect);
    }

    // Text waits until the backgrounds of all rows are down, so a glyph reaching beyond its cell
    // isn't cut by a neighbour's fill.
    for (const GlyphBatch &batch : batches) {
        QGlyphRun run;
        run.setRawFont(m_rawFonts[size_t(batch.variant)]);
        run.setGlyphIndexes(batch.glyphs);
        run.setPositions(batch.positions);
        painter.setPen(batch.color);
        // The positions are already baseline points in the painter's coordinates, hence the zero
        // origin.
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    const qreal pixelRatio = painter.device()->devicePixelRatioF();
    for (const SingleCharacter &single : singles)
        painter.drawPixmap(single.rect.topLeft(),
                           picture(single.text, single.style.font, single.style.foreground, pixelRatio));
}

void TerminalPainter::paintCursor(QPainter &painter, const TerminalEmulator &emulator, const Colors &colors,
                                  bool focused, const QString &preedit)
{
    const VTermPos cursor = emulator.cursor();
    // The cell is read relative to screenTop() but drawn at the same row of the view, so the two
    // agree only while the view's first row shows screenTop().
    const VTermScreenCell cell = emulator.cell(emulator.screenTop() + cursor.row, cursor.col);
    const QRectF rect = cellRect(cursor.col, cursor.row, cell.width == 2 ? 2 : 1);
    const CellStyle shown = style(emulator, cell, colors, false);
    // Checked before visibility and focus, so composed text appears even when the program has
    // hidden the cursor.
    if (!preedit.isEmpty()) {
        const QFontMetricsF metrics(m_fonts[Regular]);
        // At least as wide as the cursor's cell, and wider when the text needs it, covering the
        // cells to the right.
        const QRectF area(rect.topLeft(),
                          QSizeF(std::max(metrics.horizontalAdvance(preedit), rect.width()), rect.height()));
        painter.fillRect(area, shown.background);
        painter.setFont(m_fonts[Regular]);
        painter.setPen(shown.foreground);
        painter.drawText(QPointF(area.left(), area.top() + m_ascent), preedit);
        painter.fillRect(QRectF(area.left(), area.bottom() - m_lineWidth, area.width(), m_lineWidth), shown.foreground);
        return;
    }
    if (!emulator.isCursorVisible())
        return;
    if (!focused) {
        painter.setPen(shown.foreground);
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards keeps the one-pixel outline, which is centred on its path, within
        // the cell.
        painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    switch (emulator.cursorShape()) {
    case VTERM_PROP_CURSORSHAPE_UNDERLINE:
        painter.fillRect(QRectF(rect.left(), rect.bottom() - 2, rect.width(), 2), shown.foreground);
        return;
    case VTERM_PROP_CURSORSHAPE_BAR_LEFT:
        painter.fillRect(QRectF(rect.left(), rect.top(), 2, rect.height()), shown.foreground);
        return;
    default:
        // A block in the text colour with the character in the background colour.
        painter.fillRect(rect, shown.foreground);
        if (isBlankCharacter(cell.chars[0]))
            return;
        // paintRows() has drawn this character in the text colour and the block now hides it, so
        // it is drawn again.
        painter.setFont(m_fonts[size_t(shown.font)]);
        painter.setPen(shown.background);
        painter.drawText(QPointF(rect.left(), rect.top() + m_ascent), TerminalEmulator::cellText(cell));
    }
}

} // namespace tsn
