/*
 * Keeps the state of a terminal screen with libvterm. Program output enters through write(),
 * passes m_filter and reaches libvterm by way of FilteredOutput; libvterm then calls the static
 * callbacks, which get the object back from their user pointer and update cursor, modes,
 * scrollback and m_damage. Keys, pastes, mouse and focus reports go the other way, to the function
 * given to setOutput(). Lines have running numbers: m_screenTop is the number of the screen's
 * first row, and smaller numbers lie in m_scrollback, where lines are stored in a packed form that
 * storedCell() unpacks. takeDamage() hands over what changed since its last call.
 */
#include "app/platform/TerminalEmulator.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tsn {

namespace {

// Carries over Shift, Alt and Control only; other Qt modifiers, such as the keypad flag, are
// dropped.
VTermModifier toVTerm(Qt::KeyboardModifiers modifiers)
{
    int result = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        result |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        result |= VTERM_MOD_ALT;
#ifdef Q_OS_MACOS
    // Qt reports the Command key as Control and the Control key as Meta.
    if (modifiers & Qt::MetaModifier)
        result |= VTERM_MOD_CTRL;
#else
    if (modifiers & Qt::ControlModifier)
        result |= VTERM_MOD_CTRL;
#endif
    return VTermModifier(result);
}

// Keys that libvterm encodes itself, since their sequences depend on modes the program has set.
// Nothing for other keys, which tells sendKey() to go on with the control byte and then the text.
std::optional<VTermKey> specialKey(int key)
{
    // Qt numbers the function keys in a row, so Key_F5 gives 4 + 1 = 5, libvterm's F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return VTermKey(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VTERM_KEY_ENTER;
    // Qt reports Shift+Tab as a key of its own. Both become Tab here, and sendKey() puts the Shift
    // back.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VTERM_KEY_TAB;
    case Qt::Key_Backspace:
        return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape:
        return VTERM_KEY_ESCAPE;
    case Qt::Key_Up:
        return VTERM_KEY_UP;
    case Qt::Key_Down:
        return VTERM_KEY_DOWN;
    case Qt::Key_Left:
        return VTERM_KEY_LEFT;
    case Qt::Key_Right:
        return VTERM_KEY_RIGHT;
    case Qt::Key_Insert:
        return VTERM_KEY_INS;
    case Qt::Key_Delete:
        return VTERM_KEY_DEL;
    case Qt::Key_Home:
        return VTERM_KEY_HOME;
    case Qt::Key_End:
        return VTERM_KEY_END;
    case Qt::Key_PageUp:
        return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown:
        return VTERM_KEY_PAGEDOWN;
    default:
        return std::nullopt;
    }
}

// The byte that Control with `key` types, as terminals have always sent it. libvterm
// would encode some of these (Control-I, -J, -M, -[) as sequences few programs know.
std::optional<char> controlByte(int key)
{
    // The letter's place in the alphabet: Control-C is 'C' - 'A' + 1 = 3, Control-Z is 26.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return char(key - Qt::Key_A + 1);
    switch (key) {
    case Qt::Key_At:
    case Qt::Key_Space:
    case Qt::Key_2:
        return '\0';
    case Qt::Key_BracketLeft:
    case Qt::Key_3:
        return '\x1b';
    case Qt::Key_Backslash:
    case Qt::Key_4:
        return '\x1c';
    case Qt::Key_BracketRight:
    case Qt::Key_5:
        return '\x1d';
    case Qt::Key_AsciiCircum:
    case Qt::Key_6:
        return '\x1e';
    case Qt::Key_Underscore:
    case Qt::Key_Minus:
    case Qt::Key_7:
        return '\x1f';
    case Qt::Key_Question:
    case Qt::Key_8:
        return '\x7f';
    default:
        return std::nullopt;
    }
}

#ifndef Q_OS_MACOS
// Whether the text is free of control characters. sendKey() adds the Alt prefix only to such text.
bool isPrintable(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7f; });
}
#endif

// Whether pushLine() may drop the cell from a line's end. storedCell() later puts a plain blank in
// its place, so everything that would show on an empty cell counts here: a background of its own,
// reverse, underline and strike. The second half of a wide character is not blank, so a wide
// character at the end keeps both halves.
bool isBlank(const VTermScreenCell &cell)
{
    return (cell.chars[0] == 0 || cell.chars[0] == ' ') && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)
        && !cell.attrs.reverse && !cell.attrs.underline && !cell.attrs.strike;
}

// The type is compared first because it says which member of the union is valid. It also holds the
// default flags, so a default colour differs from an explicit one with the same RGB values.
bool sameColor(const VTermColor &a, const VTermColor &b)
{
    if (a.type != b.type)
        return false;
    if (VTERM_COLOR_IS_INDEXED(&a))
        return a.indexed.idx == b.indexed.idx;
    return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// Compares field by field, as the bits between bit-fields have no defined value. Two cells that
// compare equal here share one stored style, so an attribute missing from this list would be lost
// in the scrollback.
bool sameAttributes(const VTermScreenCellAttrs &a, const VTermScreenCellAttrs &b)
{
    return a.bold == b.bold && a.underline == b.underline && a.italic == b.italic && a.blink == b.blink
        && a.reverse == b.reverse && a.strike == b.strike && a.font == b.font && a.dwl == b.dwl && a.dhl == b.dhl;
}

// A cell holds a base character and its combining marks, ended by a zero unless all places are
// taken. A character beyond U+FFFF adds two QChars, so text positions are not columns.
void appendCharacters(QString &text, const uint32_t *chars)
{
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && chars[i]; ++i) {
        const char32_t code = chars[i];
        text += QString::fromUcs4(&code, 1);
    }
}

// The text of the cells `cellAt` gives for columns [from, to), trailing blanks dropped.
template <typename CellAt>
QString textOfCells(int from, int to, CellAt cellAt)
{
    QString text;
    for (int column = from; column < to; ++column)
        text += TerminalEmulator::cellText(cellAt(column));
    // Spaces the program wrote itself go too: by now they look the same as cells never written.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

} // namespace

TerminalEmulator::TerminalEmulator(int rows, int columns)
    : m_rows(std::max(rows, 1)), m_columns(std::max(columns, minimumColumns))
{
    m_vterm = vterm_new(m_rows, m_columns);
    vterm_set_utf8(m_vterm, 1);
    vterm_output_set_callback(m_vterm, &TerminalEmulator::output, this);
    m_screen = vterm_obtain_screen(m_vterm);
    m_state = vterm_obtain_state(m_vterm);
    // libvterm keeps the pointer to this table, not a copy, so the table has to outlive the
    // terminal.
    static const VTermScreenCallbacks callbacks = {
        &TerminalEmulator::damage,
        nullptr, // moves are repainted as damage
        &TerminalEmulator::moveCursor,
        &TerminalEmulator::setTermProp,
        nullptr, // bell
        nullptr, // resizes come from us
        &TerminalEmulator::pushLine,
        &TerminalEmulator::popLine,
    };
    vterm_screen_set_callbacks(m_screen, &callbacks, this);
    // Without this call libvterm has no second buffer and ignores a program's switch to the
    // alternate screen.
    vterm_screen_enable_altscreen(m_screen, 1);
    // Scrolls are merged and reported once per write, not once per line.
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    // libvterm needs a reset before its first input. It comes after the callbacks are set, so the
    // initial cursor properties already reach setTermProp().
    vterm_screen_reset(m_screen, 1);
}

// Frees the screen and the state as well; m_screen and m_state only point into m_vterm.
TerminalEmulator::~TerminalEmulator() { vterm_free(m_vterm); }

void TerminalEmulator::setOutput(std::function<void(const char *, size_t)> output) { m_output = std::move(output); }

void TerminalEmulator::write(const char *bytes, size_t length)
{
    m_filter.write(bytes, length, m_columns, m_filteredOutput);
    // With merged damage libvterm holds back the last changes until it is flushed; without this,
    // takeDamage() would miss them.
    vterm_screen_flush_damage(m_screen);
}

void TerminalEmulator::FilteredOutput::write(const char *bytes, size_t length)
{
    // The cursor is checked after each piece the filter passes on, not once per write(), so that
    // the next piece starts with the cursor on the screen.
    vterm_input_write(m_emulator.m_vterm, bytes, length);
    m_emulator.keepCursorOnScreen();
}

// A reply goes the way of libvterm's own replies, to the output function and not onto the screen.
void TerminalEmulator::FilteredOutput::answer(const char *bytes, size_t length)
{
    output(bytes, length, &m_emulator);
}

void TerminalEmulator::FilteredOutput::reset()
{
    // libvterm's reset neither leaves the alternate screen nor switches the modes off in
    // a way it reports; switched off first, each change reaches setTermProp().
    TerminalEmulator &emulator = m_emulator;
    if (emulator.m_alternateScreen)
        vterm_input_write(emulator.m_vterm, "\x1b[?1049l", 8);
    static constexpr char modesOff[] = "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l"
                                       "\x1b[?1004l\x1b[?2004l\x1b[?5l";
    // The size leaves out the literal's closing zero byte.
    vterm_input_write(emulator.m_vterm, modesOff, sizeof modesOff - 1);
    vterm_screen_reset(emulator.m_screen, 1);
    // The reset homes the cursor without reporting it.
    vterm_state_get_cursorpos(emulator.m_state, &emulator.m_cursor);
}

void TerminalEmulator::resize(int rows, int columns)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, minimumColumns);
    if (rows == m_rows && columns == m_columns)
        return;
    // The new size is set before vterm_set_size(), which calls back into pushLine(), popLine() and
    // damage() while it runs; damageRows() clamps to m_rows.
    m_rows = rows;
    m_columns = columns;
    vterm_set_size(m_vterm, rows, columns);
    // libvterm keeps the scrolling region of the old size and scrolls out of bounds with
    // one that reaches below the new last row, so, as in xterm, a resize ends the region.
    // Its end homes the cursor, which then goes back to where the resize left it.
    VTermPos position;
    vterm_state_get_cursorpos(m_state, &position);
    vterm_input_write(m_vterm, "\x1b[r", 3);
    placeCursor(position);
    vterm_screen_flush_damage(m_screen);
    // Taken from the state directly, so m_cursor is right whether or not each move of the resize
    // was reported to moveCursor().
    vterm_state_get_cursorpos(m_state, &m_cursor);
    damageRows(0, m_rows - 1);
    m_damage.scrolled = true;
}

void TerminalEmulator::keepCursorOnScreen()
{
    VTermPos position;
    vterm_state_get_cursorpos(m_state, &position);
    // A cursor off the screen is where libvterm writes out of bounds: it gets there by
    // shrinking the screen with the cursor above the last text, or by restoring a place
    // saved on a larger screen. Moved back in, it is harmless.
    if (position.row < 0 || position.row >= m_rows || position.col < 0 || position.col >= m_columns)
        placeCursor(position);
}

void TerminalEmulator::placeCursor(VTermPos position)
{
    // Absolute without a scrolling region; within it, should the program have made the
    // cursor relative to one (libvterm keeps it inside then).
    const int row = std::clamp(position.row, 0, m_rows - 1);
    const int column = std::clamp(position.col, 0, m_columns - 1);
    // The sequence counts from 1: row 0, column 0 is sent as "1;1".
    const QByteArray move = "\x1b[" + QByteArray::number(row + 1) + ';' + QByteArray::number(column + 1) + 'H';
    vterm_input_write(m_vterm, move.constData(), size_t(move.size()));
}

void TerminalEmulator::setDefaultColors(const QColor &foreground, const QColor &background)
{
    VTermColor fg;
    VTermColor bg;
    vterm_color_rgb(&fg, uint8_t(foreground.red()), uint8_t(foreground.green()), uint8_t(foreground.blue()));
    vterm_color_rgb(&bg, uint8_t(background.red()), uint8_t(background.green()), uint8_t(background.blue()));
    vterm_state_set_default_colors(m_state, &fg, &bg);
}

// Leaves an empty Damage behind, so each change is handed out once.
TerminalEmulator::Damage TerminalEmulator::takeDamage() { return std::exchange(m_damage, Damage{}); }

VTermScreenCell TerminalEmulator::cell(qint64 line, int column) const
{
    if (column < 0 || column >= m_columns)
        return blankCell();
    if (line >= m_screenTop) {
        if (line - m_screenTop >= m_rows)
            return blankCell();
        VTermScreenCell result;
        if (!vterm_screen_get_cell(m_screen, VTermPos{int(line - m_screenTop), column}, &result))
            return blankCell();
        return result;
    }
    if (line < firstLine())
        return blankCell();
    return storedCell(m_scrollback[size_t(line - firstLine())], column);
}

// Nothing for the second half of a wide character, whose first half already gave the text, and a
// space for a cell never written, so that later columns keep their distance.
QString TerminalEmulator::cellText(const VTermScreenCell &cell)
{
    if (cell.chars[0] == continuation)
        return {};
    if (cell.chars[0] == 0)
        return QStringLiteral(" ");
    QString text;
    appendCharacters(text, cell.chars);
    return text;
}

QString TerminalEmulator::lineText(qint64 line, int from, int to) const
{
    return textOfCells(std::max(from, 0), std::min(to, m_columns), [&](int column) { return cell(line, column); });
}

// History lines each end with a newline, screen rows are only separated by one, so the text does
// not end with an added newline. Empty rows at the bottom stay as empty lines. The alternate
// screen has no history of its own, so the scrollback is left out while it shows.
QByteArray TerminalEmulator::activeBufferText() const
{
    QByteArray text;
    if (!m_alternateScreen) {
        for (const StoredLine &line : m_scrollback) {
            text += storedText(line);
            text += '\n';
        }
    }
    for (int row = 0; row < m_rows; ++row) {
        if (row > 0)
            text += '\n';
        text += lineText(m_screenTop + row, 0, m_columns).toUtf8();
    }
    return text;
}

QColor TerminalEmulator::color(VTermColor color) const
{
    // An invalid QColor stands for a default colour, which leaves the choice to the caller. This
    // is asked before the conversion, which clears the default flags. The colour is a copy, so the
    // caller's cell stays as it is.
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color))
        return {};
    vterm_screen_convert_color_to_rgb(m_screen, &color);
    return QColor(color.rgb.red, color.rgb.green, color.rgb.blue);
}

// Tries three ways in order: a special key, a control byte, then the typed text. The order
// matters, because Qt also gives text for keys such as Return and for Control with a letter. False
// means that nothing was sent, as for a modifier pressed alone.
bool TerminalEmulator::sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    VTermModifier mods = toVTerm(modifiers);
    if (const auto special = specialKey(key)) {
        if (key == Qt::Key_Backtab)
            mods = VTermModifier(mods | VTERM_MOD_SHIFT);
        vterm_keyboard_key(m_vterm, *special, mods);
        return true;
    }
    if (mods & VTERM_MOD_CTRL) {
        if (const auto byte = controlByte(key)) {
            QByteArray bytes;
            // Alt puts Escape before the control byte: Control-Alt-C sends 1b 03. Control with a
            // key that has no control byte, such as 1, falls through to the text below.
            if (mods & VTERM_MOD_ALT)
                bytes += '\x1b';
            bytes += *byte;
            emitBytes(bytes);
            return true;
        }
    }
    if (text.isEmpty())
        return false;
#ifdef Q_OS_MACOS
    // The Option key composes characters; the text is what it composed.
    const bool meta = false;
#else
    // Alt types Escape first, as meta.
    const bool meta = (mods & VTERM_MOD_ALT) && isPrintable(text);
#endif
    for (const char32_t character : text.toUcs4()) {
        // libvterm cuts a character after Escape to one byte; it gets only ASCII with Alt.
        if (meta && character >= 0x80)
            emitBytes("\x1b" + QString::fromUcs4(&character, 1).toUtf8());
        else
            vterm_keyboard_unichar(m_vterm, character, meta ? VTERM_MOD_ALT : VTERM_MOD_NONE);
    }
    return true;
}

void TerminalEmulator::sendPaste(const QString &text)
{
    QString normalized = text;
    // The pairs go first; the other way round, "\r\n" would become two carriage returns, and so
    // two presses of Return.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    normalized.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QByteArray bytes = normalized.toUtf8();
    static const QByteArray bracketEnd("\x1b[201~");
    // The end marker inside the text would end a bracketed paste early. One pass is not enough, as
    // removing a marker can join the pieces around it into a new one: "\x1b[20", a whole marker
    // and "1~" leave a marker behind.
    while (bytes.contains(bracketEnd))
        bytes.replace(bracketEnd, QByteArray());
    // libvterm sends the start and end markers only if the program has asked for bracketed paste.
    // They take the same output function as the text, so the three arrive in order.
    vterm_keyboard_start_paste(m_vterm);
    emitBytes(bytes);
    vterm_keyboard_end_paste(m_vterm);
}

void TerminalEmulator::reportMouseButton(int button, bool pressed, Qt::KeyboardModifiers modifiers, int column,
                                         int row)
{
    // libvterm 0.1.4 reports wheel buttons even with reporting off, which would type
    // escape sequences into a shell prompt.
    if (m_mouseMode == VTERM_PROP_MOUSE_NONE)
        return;
    const VTermModifier mods = toVTerm(modifiers);
    // A button event carries no position: libvterm reports it at the place of the last move, so
    // the move comes first. libvterm takes the row before the column.
    vterm_mouse_move(m_vterm, row, column, mods);
    vterm_mouse_button(m_vterm, button, pressed, mods);
}

void TerminalEmulator::reportMouseMove(int column, int row, Qt::KeyboardModifiers modifiers)
{
    // Needs no check of the mode: libvterm remembers the position and reports a move only if the
    // program has asked for moves or drags.
    vterm_mouse_move(m_vterm, row, column, toVTerm(modifiers));
}

// libvterm sends a report only if the program has switched focus reporting on.
void TerminalEmulator::setFocused(bool focused)
{
    if (focused)
        vterm_state_focus_in(m_state);
    else
        vterm_state_focus_out(m_state);
}

int TerminalEmulator::damage(VTermRect rect, void *user)
{
    // libvterm's end row is exclusive, the range of damageRows() inclusive.
    static_cast<TerminalEmulator *>(user)->damageRows(rect.start_row, rect.end_row - 1);
    return 1;
}

int TerminalEmulator::moveCursor(VTermPos position, VTermPos old, int, void *user)
{
    auto *self = static_cast<TerminalEmulator *>(user);
    self->m_cursor = position;
    // The old row needs a repaint too, or the cursor would stay visible there.
    self->damageRows(old.row, old.row);
    self->damageRows(position.row, position.row);
    return 1;
}

int TerminalEmulator::setTermProp(VTermProp property, VTermValue *value, void *user)
{
    auto *self = static_cast<TerminalEmulator *>(user);
    switch (property) {
    case VTERM_PROP_ALTSCREEN:
        self->m_alternateScreen = value->boolean;
        self->damageRows(0, self->m_rows - 1);
        break;
    case VTERM_PROP_MOUSE:
        self->m_mouseMode = value->number;
        break;
    case VTERM_PROP_CURSORVISIBLE:
        self->m_cursorVisible = value->boolean;
        self->damageRows(self->m_cursor.row, self->m_cursor.row);
        break;
    case VTERM_PROP_CURSORSHAPE:
        self->m_cursorShape = value->number;
        self->damageRows(self->m_cursor.row, self->m_cursor.row);
        break;
    case VTERM_PROP_REVERSE:
        self->m_reverseVideo = value->boolean;
        self->damageRows(0, self->m_rows - 1);
        break;
    default:
        break;
    }
    return 1;
}

int TerminalEmulator::pushLine(int columns, const VTermScreenCell *cells, void *user)
{
    auto *self = static_cast<TerminalEmulator *>(user);
    int end = columns;
    while (end > 0 && isBlank(cells[end - 1]))
        --end;
    StoredLine line;
    if (self->m_scrollback.size() >= size_t(scrollbackCapacity)) {
        // The oldest line goes; its storage serves the new one.
        line = std::move(self->m_scrollback.front());
        self->m_scrollback.pop_front();
        line.styles.clear();
        line.marks.clear();
        line.text.clear();
        // Otherwise storedText() would return the text of the line that had this storage before.
        line.hasText = false;
    }
    line.characters.resize(size_t(end));
    for (int column = 0; column < end; ++column) {
        const VTermScreenCell &cell = cells[column];
        line.characters[size_t(column)] = cell.chars[0];
        // A run starts only where the style changes, so a line in one style has a single run. The
        // first cell always starts one, so a line with characters has a run at column 0;
        // storedCell() relies on that.
        const StoredStyle *last = line.styles.empty() ? nullptr : &line.styles.back();
        if (!last || !sameColor(last->foreground, cell.fg) || !sameColor(last->background, cell.bg)
            || !sameAttributes(last->attributes, cell.attrs))
            line.styles.push_back({column, cell.fg, cell.bg, cell.attrs});
        if (cell.chars[0] != 0 && cell.chars[0] != continuation && cell.chars[1] != 0) {
            std::u32string marks;
            for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
                marks += char32_t(cell.chars[i]);
            line.marks.emplace_back(column, std::move(marks));
        }
    }
    self->m_scrollback.push_back(std::move(line));
    ++self->m_screenTop;
    self->m_damage.scrolled = true;
    return 1;
}

// The reverse of pushLine(): gives the newest stored line back when the screen grows. 0 tells
// libvterm that there is none. All `columns` cells are filled, with blanks past the stored end.
int TerminalEmulator::popLine(int columns, VTermScreenCell *cells, void *user)
{
    auto *self = static_cast<TerminalEmulator *>(user);
    if (self->m_scrollback.empty())
        return 0;
    const StoredLine &line = self->m_scrollback.back();
    for (int column = 0; column < columns; ++column) {
        VTermScreenCell cell = self->storedCell(line, column);
        // libvterm writes both halves of a wide character, also past the row's end: one
        // that a narrower screen cuts in two goes.
        if (cell.width == 2 && column == columns - 1)
            cell = self->blankCell();
        cells[column] = cell;
    }
    // Only now, as `line` refers to the element that goes.
    self->m_scrollback.pop_back();
    --self->m_screenTop;
    self->m_damage.scrolled = true;
    return 1;
}

void TerminalEmulator::output(const char *bytes, size_t length, void *user)
{
    auto *self = static_cast<TerminalEmulator *>(user);
    if (self->m_output)
        self->m_output(bytes, length);
}

// Widens the one damaged range to take in the rows given, and does not keep separate ranges: rows
// 2 and 20 make 2 to 20. A negative firstRow means no damage yet. Rows off the screen are moved to
// its nearest edge.
void TerminalEmulator::damageRows(int first, int last)
{
    first = std::clamp(first, 0, m_rows - 1);
    last = std::clamp(last, 0, m_rows - 1);
    if (first > last)
        return;
    m_damage.firstRow = m_damage.firstRow < 0 ? first : std::min(m_damage.firstRow, first);
    m_damage.lastRow = std::max(m_damage.lastRow, last);
}

VTermScreenCell TerminalEmulator::blankCell() const
{
    VTermScreenCell cell;
    // Zero means no character and no attributes, which cellText() shows as a space.
    std::memset(&cell, 0, sizeof cell);
    cell.width = 1;
    vterm_state_get_default_colors(m_state, &cell.fg, &cell.bg);
    // The flags mark both colours as defaults, so that color() and isBlank() treat this cell like
    // one the program never coloured.
    cell.fg.type = uint8_t((cell.fg.type & ~VTERM_COLOR_DEFAULT_MASK) | VTERM_COLOR_DEFAULT_FG);
    cell.bg.type = uint8_t((cell.bg.type & ~VTERM_COLOR_DEFAULT_MASK) | VTERM_COLOR_DEFAULT_BG);
    return cell;
}

// Rebuilds a cell from the packed line. Columns past the stored end are the blanks that pushLine()
// dropped.
VTermScreenCell TerminalEmulator::storedCell(const StoredLine &line, int column) const
{
    if (column < 0 || size_t(column) >= line.characters.size())
        return blankCell();
    VTermScreenCell cell;
    std::memset(&cell, 0, sizeof cell);
    cell.chars[0] = line.characters[size_t(column)];
    for (const auto &[markColumn, marks] : line.marks) {
        if (markColumn != column)
            continue;
        // Marks start at index 1, after the base character, and stop at the size of the cell's
        // array.
        for (size_t i = 0; i < marks.size() && i + 1 < VTERM_MAX_CHARS_PER_CELL; ++i)
            cell.chars[i + 1] = marks[i];
    }
    const size_t next = size_t(column) + 1;
    // The width is not stored but read off the next column: a continuation there means that this
    // character covers two.
    cell.width = next < line.characters.size() && line.characters[next] == continuation ? 2 : 1;
    // The last style that starts at or before the column.
    const auto after = std::upper_bound(line.styles.cbegin(), line.styles.cend(), column,
                                        [](int wanted, const StoredStyle &style) { return wanted < style.column; });
    // With runs at 0 and 10, column 9 finds the run at 10 and steps back to 0, while column 10
    // finds the end and steps back to 10. Stepping back is always possible, because the first run
    // starts at column 0.
    const StoredStyle &style = *std::prev(after);
    cell.attrs = style.attributes;
    cell.fg = style.foreground;
    cell.bg = style.background;
    return cell;
}

// Builds the text at the first call and keeps it, so that repeated calls of activeBufferText()
// convert only the screen and lines new to the scrollback. This holds because a stored line does
// not change until pushLine() reuses its storage.
const QByteArray &TerminalEmulator::storedText(const StoredLine &line) const
{
    if (!line.hasText) {
        line.text = textOfCells(0, int(line.characters.size()), [&](int column) { return storedCell(line, column); })
                        .toUtf8();
        line.hasText = true;
    }
    return line.text;
}

void TerminalEmulator::emitBytes(const QByteArray &bytes)
{
    // Until setOutput() has been given a function, the bytes are dropped, as in output().
    if (m_output && !bytes.isEmpty())
        m_output(bytes.constData(), size_t(bytes.size()));
}

} // namespace tsn
