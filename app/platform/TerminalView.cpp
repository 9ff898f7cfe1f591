/*
 * Couples a child process in a pseudo-terminal with a terminal emulator and draws the result in a
 * widget. Child output goes through dataReceived() into the emulator, and a single-shot timer then
 * gathers the damage into one repaint. Keys, pastes and mouse reports take the other way: the
 * emulator encodes them and its output callback writes them to the child, while committed
 * input-method text is written directly. Scrolling and selection work on absolute line numbers, so
 * they stay with their text while new output arrives. The font must reach the painter before the
 * grid is computed, because the cell size decides rows and columns.
 */
#include "app/platform/TerminalView.h"
#include "app/platform/PtyProcess.h"
#include "app/platform/TerminalPainter.h"
#include "app/platform/TerminalEmulator.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tsn {

// The header states the scrollback size without including the emulator; this stops the build when
// the two numbers drift apart.
static_assert(TerminalView::scrollbackLines == TerminalEmulator::scrollbackCapacity);

namespace {

// At most this often the screen is repainted while output streams in.
constexpr int refreshMilliseconds = 16;
// Wheel angle per line of scrollback (a notch of 120 scrolls three lines).
constexpr int wheelAnglePerLine = 40;
// Wheel reports per event, however far the wheel moved.
constexpr int maxWheelReports = 3;

// Copy or paste by key: the standard keys on macOS (Command-C, Command-V); elsewhere
// Ctrl+Shift+C and Ctrl+Insert, Ctrl+Shift+V and Shift+Insert, as Ctrl+C and Ctrl+V
// belong to the program.
bool isClipboardShortcut(const QKeyEvent *event, QKeySequence::StandardKey action)
{
#ifdef Q_OS_MACOS
    return event->matches(action);
#else
    const bool copy = action == QKeySequence::Copy;
    const QKeyCombination withInsert(copy ? Qt::ControlModifier : Qt::ShiftModifier, Qt::Key_Insert);
    // Compares key and modifiers as a whole, so Ctrl+Shift+Alt+C is not a copy.
    const QKeyCombination combination = event->keyCombination();
    return combination == withInsert
        || combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, copy ? Qt::Key_C : Qt::Key_V);
#endif
}

// Keys with these modifiers stay shortcuts of the application; all others are typed.
bool isApplicationShortcut(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
#ifdef Q_OS_MACOS
    return modifiers & Qt::ControlModifier; // Command
#else
    // Both modifiers are needed: Ctrl+C alone is typed into the program, Ctrl+Shift+T stays with
    // the application.
    return (modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier);
#endif
}

// Judges by the first UTF-16 unit only, and an empty text ends a word as a separator does. Slash,
// dot and hyphen are not separators, so a path such as /usr/bin counts as one word.
bool isWordCharacter(const QString &text)
{
    static const QString separators = QStringLiteral(" \t\"'`()[]{}<>|;,");
    return !text.isEmpty() && !separators.contains(text.at(0));
}

} // namespace

// The view's whole state. Positions are kept as absolute line numbers between the emulator's
// firstLine() and the end of the screen; a widget row becomes a line by adding topLine().
struct TerminalView::Impl {
    explicit Impl(TerminalView *view) : q(view), emulator(24, 80) {}

    TerminalView *q;
    TerminalEmulator emulator;
    PtyProcess *pty = nullptr; // a child of the view; one per start()
    QScrollBar *scrollBar = nullptr;
    QTimer refreshTimer;
    // The first line shown while scrolled back; none while the view follows the screen.
    std::optional<qint64> viewTop;
    // Wheel angle that has not yet made up a whole line, from -39 to 39.
    int wheelRemainder = 0;

    // Holds the cell size, so it needs the current font before anything here divides by that size.
    TerminalPainter painter;

    // Anchor and end are set and reset together. The end cell belongs to the selection, and two
    // equal positions mean that nothing is selected.
    std::optional<TerminalCellPosition> selectionAnchor;
    std::optional<TerminalCellPosition> selectionEnd;
    // True while a drag with the left button may still move selectionEnd.
    bool selecting = false;
    // Input-method text still being composed: it is drawn at the cursor and not sent to the child
    // until it is committed.
    QString preedit;

    qint64 topLine() const { return viewTop.value_or(emulator.screenTop()); }

    QRect gridRect() const { return QRect(0, 0, q->width() - scrollBar->width(), q->height()); }

    // The cell under a point of the widget, clamped to the grid.
    TerminalCellPosition cellAt(QPointF point) const
    {
        // Points outside the grid land on its edge cells, which dragging beyond the widget relies
        // on. With cells 8 wide, a point 20 to the right of the margin gives floor(2.5), column 2.
        const int column = std::clamp(int(std::floor((point.x() - TerminalPainter::margin) / painter.cellWidth())), 0,
                                      emulator.columns() - 1);
        const int row = std::clamp(int(std::floor((point.y() - TerminalPainter::margin) / painter.cellHeight())), 0,
                                   emulator.rows() - 1);
        return {topLine() + row, column};
    }

    TerminalPainter::Colors colors() const
    {
        const QPalette &palette = q->palette();
        return {palette.color(QPalette::Text), palette.color(QPalette::Base), palette.color(QPalette::Highlight),
                palette.color(QPalette::HighlightedText)};
    }

    PtyProcess::WindowSize windowSize() const
    {
        // The cell width can be fractional, so it is multiplied before truncating: 80 columns of
        // 8.4 make 672 pixels, where truncating first would give 640.
        return {emulator.columns(), emulator.rows(), int(emulator.columns() * painter.cellWidth()),
                emulator.rows() * painter.cellHeight()};
    }

    // Fits the grid to the widget and tells the emulator and the child. It needs the scroll bar
    // and the painter's font, and runs after a change of either the widget size or the font.
    void updateGrid()
    {
        const int scrollBarWidth = q->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar);
        scrollBar->setGeometry(q->width() - scrollBarWidth, 0, scrollBarWidth, q->height());
        // Only whole cells count: 800 pixels left for text with cells 8.4 wide give 95 columns.
        // The minimum of one keeps the upper bounds in cellAt() from going below zero in a tiny
        // widget.
        const int columns =
            std::max(1, int((q->width() - scrollBarWidth - 2 * TerminalPainter::margin) / painter.cellWidth()));
        const int rows = std::max(1, (q->height() - 2 * TerminalPainter::margin) / painter.cellHeight());
        // The scroll bar has already been placed, so an unchanged grid needs no further work and
        // the child gets no needless size change.
        if (columns == emulator.columns() && rows == emulator.rows())
            return;
        // The emulator comes first, since windowSize() reads the new columns and rows from it.
        emulator.resize(rows, columns);
        if (pty)
            pty->setWindowSize(windowSize());
        refresh();
    }

    void updateColors()
    {
        const QPalette palette = q->palette();
        // The emulator gets its own copy of the default colours to work with; painting reads the
        // palette afresh through colors().
        emulator.setDefaultColors(palette.color(QPalette::Text), palette.color(QPalette::Base));
        q->update(gridRect());
    }

    // Settles the view after new output. A reader who has scrolled back keeps the same lines until
    // these drop out: with viewTop at 500 and firstLine() grown to 620, the view moves to 620.
    void followOutput()
    {
        if (emulator.isAlternateScreen())
            viewTop.reset(); // it has no scrollback
        else if (viewTop && *viewTop < emulator.firstLine())
            viewTop = emulator.firstLine(); // the lines shown left the scrollback
        scheduleRefresh();
    }

    void scheduleRefresh()
    {
        // A running timer is left alone. Restarting it with each chunk would put the repaint off
        // for as long as output keeps coming.
        if (!refreshTimer.isActive())
            refreshTimer.start();
    }

    void refresh()
    {
        // updateGrid() calls this directly, so a pending timeout is cancelled to avoid a second
        // pass.
        refreshTimer.stop();
        const TerminalEmulator::Damage damage = emulator.takeDamage();
        // Comes before the early return, so the bar is brought up to date even when no cell
        // changed.
        syncScrollBar();
        if (damage.isEmpty())
            return;
        // Damage is counted in screen rows. These match the widget's rows only while the view
        // follows the screen, and after a scroll every row shows another line, so both cases
        // repaint the whole grid.
        if (viewTop || damage.scrolled) {
            q->update(gridRect());
            return;
        }
        const QRectF first = painter.cellRect(0, damage.firstRow);
        const QRectF last = painter.cellRect(0, damage.lastRow);
        q->update(QRect(0, int(first.top()), gridRect().width(), int(std::ceil(last.bottom() - first.top()))));
    }

    void syncScrollBar()
    {
        // Without the blocker, setRange() and setValue() could emit valueChanged, which leads to
        // scrollTo() with a half-updated bar and could move the view.
        const QSignalBlocker blocker(scrollBar);
        const int lines = emulator.isAlternateScreen() ? 0 : emulator.scrollbackSize();
        scrollBar->setRange(0, lines);
        scrollBar->setPageStep(emulator.rows());
        // The bar counts from the oldest line kept: with firstLine() at 200 and topLine() at 450
        // its value is 250. The connection in the constructor adds firstLine() back.
        scrollBar->setValue(int(topLine() - emulator.firstLine()));
        scrollBar->setEnabled(lines > 0);
    }

    // Wheel, page keys, scroll bar and dragging all move the view through here. Reaching the
    // screen clears viewTop, which resumes following: with screenTop() at 300, a request for 314
    // is clamped to 300 and stored as none. The alternate screen is pinned to its top.
    void scrollTo(qint64 line)
    {
        if (emulator.isAlternateScreen())
            line = emulator.screenTop();
        line = std::clamp(line, emulator.firstLine(), emulator.screenTop());
        viewTop = line == emulator.screenTop() ? std::nullopt : std::optional<qint64>(line);
        syncScrollBar();
        q->update(gridRect());
    }

    void scrollToBottom()
    {
        if (viewTop)
            scrollTo(emulator.screenTop());
    }

    // The selection in reading order, when there is one.
    TerminalSelection selection() const
    {
        if (!selectionAnchor || !selectionEnd || *selectionAnchor == *selectionEnd)
            return std::nullopt;
        return std::minmax(*selectionAnchor, *selectionEnd);
    }

    void clearSelection()
    {
        // Asked before the reset, because afterwards there would be no selection left to tell that
        // a repaint is due.
        if (selection())
            q->update(gridRect());
        selectionAnchor.reset();
        selectionEnd.reset();
        selecting = false;
    }

    // Where the program gets mouse events: only on the screen, not in the scrollback.
    std::optional<VTermPos> screenCell(QPointF point) const
    {
        const TerminalCellPosition position = cellAt(point);
        const qint64 row = position.line - emulator.screenTop();
        if (row < 0 || row >= emulator.rows())
            return std::nullopt;
        return VTermPos{int(row), position.column};
    }

    // Decides for each press, move and release whether it goes to the program. Holding Shift keeps
    // the event for selecting text, and without a running child the mouse belongs to the view.
    bool programTakesMouse(const QMouseEvent *event) const
    {
        return emulator.mouseMode() != VTERM_PROP_MOUSE_NONE && !(event->modifiers() & Qt::ShiftModifier)
            && pty && pty->isRunning();
    }

    // Button numbers as terminals report them. Zero stands for a button without a number, which
    // the callers drop; 4 and 5 are the wheel directions, sent by wheelEvent().
    static int buttonNumber(Qt::MouseButton button)
    {
        switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::MiddleButton:
            return 2;
        case Qt::RightButton:
            return 3;
        default:
            return 0;
        }
    }

    // Grows the selection from the clicked cell to both sides, within one line. In "ls /usr/bin" a
    // click on column 5 selects columns 3 to 10. A click on a separator changes nothing.
    void selectWord(TerminalCellPosition position)
    {
        const auto isWord = [&](int column) {
            return isWordCharacter(TerminalEmulator::cellText(emulator.cell(position.line, column)));
        };
        if (!isWord(position.column))
            return;
        int first = position.column;
        int last = position.column;
        while (first > 0 && isWord(first - 1))
            --first;
        // The bound is tested first, so no cell beyond the last column is read.
        while (last + 1 < emulator.columns() && isWord(last + 1))
            ++last;
        selectionAnchor = TerminalCellPosition{position.line, first};
        selectionEnd = TerminalCellPosition{position.line, last};
        q->update(gridRect());
    }
};

TerminalView::TerminalView(QWidget *parent) : QWidget(parent), m_impl(std::make_unique<Impl>(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt does not clear the background of an opaque widget, so paintEvent() has to fill the
    // margins itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);

    m_impl->scrollBar = new QScrollBar(Qt::Vertical, this);
    // A click on the bar must not take the keyboard away from the terminal.
    m_impl->scrollBar->setFocusPolicy(Qt::NoFocus);
    m_impl->scrollBar->setCursor(Qt::ArrowCursor);
    connect(m_impl->scrollBar, &QScrollBar::valueChanged, this,
            [this](int value) { m_impl->scrollTo(m_impl->emulator.firstLine() + value); });

    m_impl->refreshTimer.setSingleShot(true);
    m_impl->refreshTimer.setInterval(refreshMilliseconds);
    connect(&m_impl->refreshTimer, &QTimer::timeout, this, [this] { m_impl->refresh(); });

    // Whatever the emulator produces for the child comes through here. The QByteArray copies the
    // bytes, so the emulator's buffer need not outlive the call.
    m_impl->emulator.setOutput([this](const char *bytes, size_t length) {
        if (m_impl->pty)
            m_impl->pty->write(QByteArray(bytes, qsizetype(length)));
    });

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(fontPointSize);
    // This can enter changeEvent() at once, which uses the scroll bar, so the bar has to exist by
    // now.
    setFont(font);
    m_impl->painter.setFont(font);
    m_impl->updateColors();
    m_impl->updateGrid();
    // updateGrid() returns early when the widget happens to fit the initial 24 by 80 grid, so the
    // bar is set up here in any case.
    m_impl->syncScrollBar();
}

TerminalView::~TerminalView()
{
    if (m_impl->pty) {
        // Cut before the deletion, so that a signal sent while the process object goes away cannot
        // run the hooks of a view under destruction. Left to QWidget, the child object would be
        // deleted only after m_impl is gone.
        disconnect(m_impl->pty, nullptr, this, nullptr);
        delete m_impl->pty; // terminates a running child
        m_impl->pty = nullptr;
    }
}

void TerminalView::start(const QString &executable, const QStringList &arguments,
                         const std::optional<QProcessEnvironment> &environment, const QString &workingFolder)
{
    if (isRunning())
        return;
    // Removes the object of an earlier child that has ended; on the first start the pointer is
    // null and nothing happens.
    delete m_impl->pty;
    m_impl->pty = new PtyProcess(this);
    // The lambdas call the virtual hooks, so overrides in subclasses receive the output and the
    // end.
    connect(m_impl->pty, &PtyProcess::dataReceived, this, [this](const QByteArray &data) { dataReceived(data); });
    connect(m_impl->pty, &PtyProcess::finished, this,
            [this](std::optional<int> exitCode) { processEnded(exitCode); });
    if (m_impl->pty->start(executable, arguments, environment, workingFolder, m_impl->windowSize()))
        return;
    // The text goes to the emulator without a terminal driver in between, so it carries its own
    // carriage return to bring the cursor back to the first column.
    const QByteArray message = (m_impl->pty->errorString() + QStringLiteral("\r\n")).toUtf8();
    // Queued, so the hooks run only after start() has returned, and not at all if the view is
    // destroyed before then.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            dataReceived(message);
            processEnded(PtyProcess::launchFailureCode);
        },
        Qt::QueuedConnection);
}

bool TerminalView::isRunning() const { return m_impl->pty && m_impl->pty->isRunning(); }

void TerminalView::terminate()
{
    if (m_impl->pty)
        m_impl->pty->terminate();
}

qint64 TerminalView::processId() const { return m_impl->pty ? m_impl->pty->processId() : 0; }

void TerminalView::sendText(const QString &text) { sendBytes(text.toUtf8()); }

void TerminalView::sendBytes(const QByteArray &bytes)
{
    if (isRunning())
        m_impl->pty->write(bytes);
}

void TerminalView::insertNewline() { sendBytes(QByteArrayLiteral("\r")); }

void TerminalView::pasteText(const QString &text)
{
    if (!isRunning() || text.isEmpty())
        return;
    m_impl->scrollToBottom();
    // The encoded paste comes back through the output callback set in the constructor, which
    // writes it to the child.
    m_impl->emulator.sendPaste(text);
}

void TerminalView::paste() { pasteText(QApplication::clipboard()->text()); }

void TerminalView::copy()
{
    const QString text = selectedText();
    // Without a selection the clipboard keeps what it holds.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

QString TerminalView::selectedText() const
{
    const auto selection = m_impl->selection();
    if (!selection)
        return {};
    const auto &[first, last] = *selection;
    QStringList lines;
    for (qint64 line = first.line; line <= last.line; ++line) {
        const int from = line == first.line ? first.column : 0;
        const int to = line == last.line ? last.column + 1 : m_impl->emulator.columns();
        lines.append(m_impl->emulator.lineText(line, from, to));
    }
    return lines.join(QLatin1Char('\n'));
}

bool TerminalView::isAlternateScreen() const { return m_impl->emulator.isAlternateScreen(); }

TerminalView::MouseMode TerminalView::mouseMode() const
{
    switch (m_impl->emulator.mouseMode()) {
    case VTERM_PROP_MOUSE_CLICK:
        return MouseMode::Click;
    case VTERM_PROP_MOUSE_DRAG:
        return MouseMode::Drag;
    case VTERM_PROP_MOUSE_MOVE:
        return MouseMode::Move;
    default:
        return MouseMode::Off;
    }
}

int TerminalView::columns() const { return m_impl->emulator.columns(); }

int TerminalView::rows() const { return m_impl->emulator.rows(); }

QByteArray TerminalView::activeBufferText() const { return m_impl->emulator.activeBufferText(); }

TerminalView::Cell TerminalView::cellAt(int column, int row) const
{
    // Counts from the screen's top, so the result does not depend on how far the view is scrolled
    // back.
    const VTermScreenCell cell = m_impl->emulator.cell(m_impl->emulator.screenTop() + row, column);
    const TerminalPainter::CellStyle style = TerminalPainter::style(m_impl->emulator, cell, m_impl->colors(), false);
    Cell result;
    result.text = TerminalEmulator::cellText(cell);
    result.foreground = style.foreground;
    result.background = style.background;
    result.bold = cell.attrs.bold;
    result.italic = cell.attrs.italic;
    result.underline = cell.attrs.underline != VTERM_UNDERLINE_OFF;
    result.width = std::max(1, int(cell.width));
    return result;
}

void TerminalView::reportMouseWheel(int button, Qt::KeyboardModifiers modifiers, int column, int row)
{
    column = std::clamp(column, 0, columns() - 1);
    row = std::clamp(row, 0, rows() - 1);
    // Sends the press only, as wheel buttons have no release.
    m_impl->emulator.reportMouseButton(button, true, modifiers, column, row);
}

QSize TerminalView::sizeHint() const
{
    // The reverse of the sum in updateGrid(). Rounding up keeps the last column: 80 cells of 8.43
    // need 674.4 pixels, and 674 would hold only 79.
    return QSize(int(std::ceil(80 * m_impl->painter.cellWidth())) + 2 * TerminalPainter::margin
                     + m_impl->scrollBar->sizeHint().width(),
                 24 * m_impl->painter.cellHeight() + 2 * TerminalPainter::margin);
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return isRunning();
    case Qt::ImCursorRectangle: {
        const VTermPos cursor = m_impl->emulator.cursor();
        // Tells the input method where the cursor cell is, so it can place its candidate window
        // there.
        return m_impl->painter.cellRect(cursor.col, cursor.row).toAlignedRect();
    }
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // The screen is not editable text, so input methods are given an empty context with both
    // positions at zero.
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
        return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void TerminalView::dataReceived(const QByteArray &data)
{
    // An override that leaves out the base call keeps the output off the screen. Painting is not
    // done here but left to the refresh timer.
    m_impl->emulator.write(data.constData(), size_t(data.size()));
    m_impl->followOutput();
}

void TerminalView::processEnded(std::optional<int> exitCode)
{
    update(m_impl->gridRect());
    Q_EMIT processFinished(exitCode);
}

bool TerminalView::event(QEvent *event)
{
    // Qt offers a key this way before it looks for shortcuts; accepting it makes the key arrive in
    // keyPressEvent() instead. The clipboard keys are claimed even without a child, so the output
    // of an ended program can still be copied.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isClipboardShortcut(key, QKeySequence::Copy) || isClipboardShortcut(key, QKeySequence::Paste)
            || (isRunning() && !isApplicationShortcut(key))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TerminalView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    const int cellHeight = m_impl->painter.cellHeight();
    // Only rows touched by the exposed area are painted. With cells 16 high, an area from 40 to 70
    // below the margin covers rows 2 to 4.
    const int firstRow = std::max(0, (area.top() - TerminalPainter::margin) / cellHeight);
    const int lastRow = std::min(rows() - 1, (area.bottom() - TerminalPainter::margin) / cellHeight);
    const TerminalPainter::Colors colors = m_impl->colors();
    // The margins above and below the rows; the rows fill themselves.
    const int rowsTop = int(m_impl->painter.cellRect(0, firstRow).top());
    const int rowsBottom = int(m_impl->painter.cellRect(0, lastRow).bottom());
    painter.fillRect(QRect(area.left(), area.top(), area.width(), rowsTop - area.top()), colors.base);
    // QRect::bottom() is the last pixel inside, hence the added one: for an area ending at pixel
    // 149 and rows ending at 140, ten pixels remain.
    painter.fillRect(QRect(area.left(), rowsBottom, area.width(), area.bottom() + 1 - rowsBottom), colors.base);
    m_impl->painter.paintRows(painter, m_impl->emulator, m_impl->topLine(), firstRow, lastRow,
                              m_impl->gridRect().width(), colors, m_impl->selection());
    // The cursor's position is a screen row, which would point at the wrong line while scrolled
    // back.
    if (!m_impl->viewTop)
        m_impl->painter.paintCursor(painter, m_impl->emulator, colors, hasFocus(), m_impl->preedit);
}

void TerminalView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_impl->updateGrid();
}

void TerminalView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The painter must know the new font first, as updateGrid() divides by its cell size.
        m_impl->painter.setFont(font());
        m_impl->updateGrid();
        // Needed even when rows and columns stay the same, because updateGrid() then returns
        // without a repaint.
        update(m_impl->gridRect());
    } else if (event->type() == QEvent::PaletteChange) {
        m_impl->updateColors();
    }
}

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    if (isClipboardShortcut(event, QKeySequence::Copy)) {
        copy();
        return;
    }
    if (isClipboardShortcut(event, QKeySequence::Paste)) {
        paste();
        return;
    }
    const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    // The alternate screen has no scrollback, so there Shift with a page key goes on to the
    // program.
    if (page && event->modifiers() == Qt::ShiftModifier && !isAlternateScreen()) {
        const int step = event->key() == Qt::Key_PageUp ? -rows() : rows();
        m_impl->scrollTo(m_impl->topLine() + step);
        return;
    }
    // A key the emulator does not take falls through to QWidget, which lets the parent handle it.
    if (isRunning() && m_impl->emulator.sendKey(event->key(), event->modifiers(), event->text())) {
        m_impl->scrollToBottom();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty()) {
        sendText(event->commitString());
        m_impl->scrollToBottom();
    }
    // One event can commit text and begin a new composition, so this is set whether or not
    // something was committed; an empty string ends the composition.
    m_impl->preedit = event->preeditString();
    update(m_impl->gridRect());
    event->accept();
}

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    if (m_impl->programTakesMouse(event)) {
        const int button = Impl::buttonNumber(event->button());
        if (const auto cell = m_impl->screenCell(event->position()); cell && button > 0)
            m_impl->emulator.reportMouseButton(button, true, event->modifiers(), cell->col, cell->row);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_impl->clearSelection();
        m_impl->selectionAnchor = m_impl->cellAt(event->position());
        // Both ends on one cell select nothing, so a plain click just removes the old selection.
        m_impl->selectionEnd = m_impl->selectionAnchor;
        m_impl->selecting = true;
        return;
    }
    // Middle click pastes the separate mouse selection on platforms that have one, such as X11.
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection())
        pasteText(QApplication::clipboard()->text(QClipboard::Selection));
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_impl->programTakesMouse(event)) {
        if (const auto cell = m_impl->screenCell(event->position()))
            m_impl->emulator.reportMouseMove(cell->col, cell->row, event->modifiers());
        return;
    }
    if (!m_impl->selecting)
        return;
    // Dragging past the top or bottom edge scrolls.
    if (event->position().y() < 0)
        m_impl->scrollTo(m_impl->topLine() - 1);
    else if (event->position().y() > height())
        m_impl->scrollTo(m_impl->topLine() + 1);
    m_impl->selectionEnd = m_impl->cellAt(event->position());
    update(m_impl->gridRect());
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_impl->programTakesMouse(event)) {
        const int button = Impl::buttonNumber(event->button());
        if (const auto cell = m_impl->screenCell(event->position()); cell && button > 0)
            m_impl->emulator.reportMouseButton(button, false, event->modifiers(), cell->col, cell->row);
        return;
    }
    if (event->button() != Qt::LeftButton || !m_impl->selecting)
        return;
    m_impl->selecting = false;
    // Offers the selected text for middle-click pasting and leaves the ordinary clipboard
    // untouched.
    if (const QString text = selectedText(); !text.isEmpty() && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(text, QClipboard::Selection);
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_impl->programTakesMouse(event) || event->button() != Qt::LeftButton) {
        // Qt sends a double click in place of the second press, so a program that takes the mouse
        // still has to get it as a press.
        mousePressEvent(event);
        return;
    }
    // Keeps small movements before the release from changing the word's end.
    m_impl->selecting = false;
    m_impl->selectWord(m_impl->cellAt(event->position()));
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    if (isAlternateScreen()) {
        const auto cell = m_impl->screenCell(event->position());
        if (mouseMode() == MouseMode::Off || !isRunning() || !cell) {
            event->ignore();
            return;
        }
        // One report per notch, within limits: a delta of 40 still gives one, 360 gives three, and
        // 600 gives three instead of five.
        const int reports = std::clamp(std::abs(delta) / 120, 1, maxWheelReports);
        for (int i = 0; i < reports; ++i)
            reportMouseWheel(delta > 0 ? 4 : 5, event->modifiers(), cell->col, cell->row);
        event->accept();
        return;
    }
    // Small steps from touchpads add up: two deltas of 30 give no line at first, then 60 / 40 = 1
    // line with 20 kept. This branch scrolls the view even if a program on the normal screen asked
    // for the mouse.
    m_impl->wheelRemainder += delta;
    const int lines = m_impl->wheelRemainder / wheelAnglePerLine;
    m_impl->wheelRemainder %= wheelAnglePerLine;
    if (lines != 0)
        m_impl->scrollTo(m_impl->topLine() - lines);
    event->accept();
}

void TerminalView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_impl->emulator.setFocused(true);
    // The cursor is painted according to hasFocus(), so gaining or losing focus needs a repaint.
    update(m_impl->gridRect());
}

void TerminalView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_impl->emulator.setFocused(false);
    update(m_impl->gridRect());
}

void TerminalView::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu asked for by keyboard opens even while the program takes the mouse.
    if (event->reason() == QContextMenuEvent::Mouse && mouseMode() != MouseMode::Off
        && !(event->modifiers() & Qt::ShiftModifier) && isRunning())
        return; // the program got the click
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this call and frees itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Kopieren"), this, &TerminalView::copy)->setEnabled(!selectedText().isEmpty());
    menu->addAction(QStringLiteral("Einfügen"), this, &TerminalView::paste)
        ->setEnabled(isRunning() && !QApplication::clipboard()->text().isEmpty());
    menu->popup(event->globalPos());
}

// QWidget asks this for Tab and Shift+Tab before it passes them on as key presses.
bool TerminalView::focusNextPrevChild(bool)
{
    return false; // Tab is typed into the terminal
}

} // namespace tsn
