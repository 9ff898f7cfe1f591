#pragma once
#include <QByteArray>
#include <QColor>
#include <QString>

#include "app/platform/TerminalInputFilter.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <vterm.h>

namespace tsn {

// The emulator behind TerminalView: libvterm's screen with a scrollback ring of our own,
// the modes that programs switch (alternate screen, mouse reporting, cursor), and the
// encodings of keys, pastes and mouse events. Included by the terminal's sources only.
//
// Lines are numbered absolutely: screenTop() is the number of the screen's first row,
// and the scrollback holds the lines firstLine() … screenTop() − 1, oldest first. A line
// keeps its number while newer lines push it up, so a selection or a scrolled-back view
// stays on its text. The alternate screen has no scrollback; its rows are numbered from
// screenTop() as well. Not thread-safe; the view uses it on the GUI thread.
class TerminalEmulator {
public:
    // Lines kept above the screen; the oldest go first.
    static constexpr int scrollbackCapacity = 10000;
    // libvterm crashes on a wide character in a narrower row, so the screen is never
    // narrower than this, however small the view.
    static constexpr int minimumColumns = 2;

    // Which rows changed since takeDamage() last ran, in screen rows.
    struct Damage {
        int firstRow = -1; // -1: nothing changed
        int lastRow = -1;
        bool scrolled = false; // lines went into or came out of the scrollback
        bool isEmpty() const { return firstRow < 0 && !scrolled; }
    };

    // At least one row and minimumColumns columns, here and in resize().
    TerminalEmulator(int rows, int columns);
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator &) = delete;
    TerminalEmulator &operator=(const TerminalEmulator &) = delete;

    // Where the bytes for the program go: typed keys, pastes, mouse reports and the
    // answers to the program's queries (device attributes, cursor position).
    void setOutput(std::function<void(const char *, size_t)> output);

    // The program's output, any bytes at all: they pass TerminalInputFilter on their way
    // to libvterm, so that no stream can crash or hang the terminal.
    void write(const char *bytes, size_t length);
    // No reflow: rows that no longer fit go into the scrollback, and come back from it
    // when the screen grows. A scrolling region ends; the cursor stays where it is.
    void resize(int rows, int columns);
    void setDefaultColors(const QColor &foreground, const QColor &background);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    bool isAlternateScreen() const { return m_alternateScreen; }
    int mouseMode() const { return m_mouseMode; } // VTERM_PROP_MOUSE_*
    bool isCursorVisible() const { return m_cursorVisible; }
    int cursorShape() const { return m_cursorShape; } // VTERM_PROP_CURSORSHAPE_*
    bool isReverseVideo() const { return m_reverseVideo; }
    VTermPos cursor() const { return m_cursor; }
    Damage takeDamage();

    qint64 screenTop() const { return m_screenTop; }
    qint64 firstLine() const { return m_screenTop - qint64(m_scrollback.size()); }
    int scrollbackSize() const { return int(m_scrollback.size()); }

    // The cell of `column` in `line` (absolute); a blank cell outside the buffer. The
    // right half of a wide character has chars[0] == continuation.
    VTermScreenCell cell(qint64 line, int column) const;
    static constexpr uint32_t continuation = 0xFFFFFFFF;
    // The cell's characters: its base character and combining marks; a space for a blank.
    static QString cellText(const VTermScreenCell &cell);
    // The text of columns [from, to) of `line`, trailing blanks dropped.
    QString lineText(qint64 line, int from, int to) const;
    // The alternate screen, or the scrollback and the normal screen, as UTF-8: each line
    // without trailing blanks, one line feed between lines, every screen row included.
    QByteArray activeBufferText() const;
    // The colour of a cell; an invalid colour for the default foreground or background,
    // which the view takes from its palette.
    QColor color(VTermColor color) const;

    // Keyboard input. False when the key means nothing to a terminal (a lone modifier).
    bool sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    // Pasted text: line ends as Return, within the brackets when the program asked for
    // bracketed paste. A bracket end inside the text is dropped, so that a pasted text
    // cannot end the paste early and run the rest as typed commands.
    void sendPaste(const QString &text);
    // Mouse reports in the format the program switched on; nothing while reporting is off.
    void reportMouseButton(int button, bool pressed, Qt::KeyboardModifiers modifiers, int column, int row);
    void reportMouseMove(int column, int row, Qt::KeyboardModifiers modifiers);
    void setFocused(bool focused);

private:
    // A line of the scrollback: its characters, and its styles as runs, which takes a
    // fraction of the memory of whole cells (lines rarely change style often).
    struct StoredStyle {
        int column; // from here to the next style's column
        VTermColor foreground;
        VTermColor background;
        VTermScreenCellAttrs attributes;
    };
    struct StoredLine {
        std::u32string characters; // one per cell, 0 for a blank; trailing blanks dropped
        std::vector<StoredStyle> styles;
        std::vector<std::pair<int, std::u32string>> marks; // combining marks by column
        mutable QByteArray text;                             // built at first use
        mutable bool hasText = false;
    };

    static int damage(VTermRect rect, void *user);
    static int moveCursor(VTermPos position, VTermPos old, int visible, void *user);
    static int setTermProp(VTermProp property, VTermValue *value, void *user);
    static int pushLine(int columns, const VTermScreenCell *cells, void *user);
    static int popLine(int columns, VTermScreenCell *cells, void *user);
    static void output(const char *bytes, size_t length, void *user);

    // Where the filter hands the program's output: libvterm, the reset, and the answers it
    // gives itself, which go to the program as libvterm's do.
    class FilteredOutput : public TerminalInputFilter::Sink {
    public:
        explicit FilteredOutput(TerminalEmulator &emulator) : m_emulator(emulator) {}
        void write(const char *bytes, size_t length) override;
        void reset() override;
        void answer(const char *bytes, size_t length) override;

    private:
        TerminalEmulator &m_emulator;
    };

    // Moves a cursor that libvterm left off the screen back onto it.
    void keepCursorOnScreen();
    // Moves the cursor to `position`, or the nearest cell of the screen.
    void placeCursor(VTermPos position);
    void damageRows(int first, int last);
    VTermScreenCell blankCell() const;
    VTermScreenCell storedCell(const StoredLine &line, int column) const;
    const QByteArray &storedText(const StoredLine &line) const;
    void emitBytes(const QByteArray &bytes);

    VTerm *m_vterm = nullptr;
    VTermScreen *m_screen = nullptr;
    VTermState *m_state = nullptr;
    std::function<void(const char *, size_t)> m_output;
    int m_rows;
    int m_columns;
    bool m_alternateScreen = false;
    int m_mouseMode = VTERM_PROP_MOUSE_NONE;
    bool m_cursorVisible = true;
    int m_cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool m_reverseVideo = false;
    VTermPos m_cursor{0, 0};
    Damage m_damage;
    TerminalInputFilter m_filter;
    FilteredOutput m_filteredOutput{*this};
    std::deque<StoredLine> m_scrollback;
    qint64 m_screenTop = 0;
};

} // namespace tsn
