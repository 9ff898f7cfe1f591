#pragma once
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QRawFont>
#include <QRectF>

#include <array>
#include <optional>
#include <utility>
#include <vterm.h>

class QPainter;

namespace tsn {

class TerminalEmulator;

// A cell by its absolute line (see TerminalEmulator) and column.
struct TerminalCellPosition {
    qint64 line = 0;
    int column = 0;
    auto operator<=>(const TerminalCellPosition &) const = default;
};

// First and last selected cell, in reading order.
using TerminalSelection = std::optional<std::pair<TerminalCellPosition, TerminalCellPosition>>;

// Draws the terminal's grid: cell metrics from the font, backgrounds, glyphs placed on
// the grid, decorations, the selection and the cursor. Glyphs of the font are drawn as
// glyph runs without text shaping, one run per font and colour, which keeps a full
// repaint cheap while output streams in; characters the font lacks, wide characters
// and combining marks go through the text engine one by one. Included by the terminal's
// sources only; GUI thread only.
class TerminalPainter {
public:
    // Room around the grid, in pixels.
    static constexpr int margin = 4;

    // The palette's colours that the terminal uses.
    struct Colors {
        QColor text;
        QColor base;
        QColor highlight;
        QColor highlightedText;
    };

    // How a cell is drawn.
    struct CellStyle {
        QColor foreground;
        QColor background;
        int font = 0; // bold | italic variant
        int underline = VTERM_UNDERLINE_OFF;
        bool strike = false;
        bool operator==(const CellStyle &) const = default;
    };

    void setFont(const QFont &font);
    qreal cellWidth() const { return m_cellWidth; }
    int cellHeight() const { return m_cellHeight; }
    QRectF cellRect(int column, int viewRow, int width = 1) const;

    static CellStyle style(const TerminalEmulator &emulator, const VTermScreenCell &cell, const Colors &colors,
                           bool selected);

    // Rows firstRow … lastRow of a view whose first row shows line `topLine`, each
    // filled across `width` pixels first.
    void paintRows(QPainter &painter, const TerminalEmulator &emulator, qint64 topLine, int firstRow, int lastRow,
                   qreal width, const Colors &colors, const TerminalSelection &selection);
    // The cursor (block, underline or bar; hollow without focus), or the input method's
    // text being composed at its place.
    void paintCursor(QPainter &painter, const TerminalEmulator &emulator, const Colors &colors, bool focused,
                     const QString &preedit);

private:
    enum Variant { Regular = 0, Bold = 1, Italic = 2, VariantCount = 4 };

    // The glyph of one character in a font variant; 0 when the font lacks it.
    quint32 glyph(char32_t character, int variant);

    // A cell's text drawn by the text engine (fallback fonts, combining marks) into a
    // picture, kept: shaping it, and decoding and scaling colour glyphs, anew for every
    // frame would cost more than all other drawing.
    const QPixmap &picture(const QString &text, int variant, const QColor &color, qreal pixelRatio);
    void paintDecorations(QPainter &painter, const CellStyle &style, const QRectF &rect) const;

    std::array<QFont, VariantCount> m_fonts;
    std::array<QRawFont, VariantCount> m_rawFonts;
    std::array<std::array<quint32, 128>, VariantCount> m_asciiGlyphs{};
    std::array<QHash<char32_t, quint32>, VariantCount> m_otherGlyphs;
    QHash<QString, QPixmap> m_pictures;
    qreal m_cellWidth = 8;
    int m_cellHeight = 16;
    int m_ascent = 12;
    qreal m_underlinePosition = 2;
    qreal m_strikePosition = 4;
    qreal m_lineWidth = 1;
};

} // namespace tsn
