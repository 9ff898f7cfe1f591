#pragma once
#include <QByteArray>
#include <QColor>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace tsn {

// A terminal: runs a child in a pseudo-terminal, shows its screen (colours, attributes,
// wide characters, combining marks, the cursor), types keys, input-method text and
// pastes into it, keeps 10,000 lines of scrollback and gives the child its size. Text is
// selected with the mouse (Shift while the program takes the mouse) and copied with
// Ctrl+Shift+C (Command-C on macOS) or the context menu.
//
// Subclasses see the child's output and end through two hooks, both called on the GUI
// thread: dataReceived() with each chunk read (the base feeds the emulator) and
// processEnded() with the exit status (the base emits processFinished()). The screen
// repaints at most about 60 times a second however fast output arrives.
// GUI thread only.
class TerminalView : public QWidget {
    Q_OBJECT
public:
    // What mouse events the program asked for.
    enum class MouseMode { Off, Click, Drag, Move };

    // One cell of the screen as shown: default colours resolved from the palette,
    // reverse video applied.
    struct Cell {
        QString text; // empty for the right half of a wide character
        QColor foreground;
        QColor background;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int width = 1;
    };

    static constexpr int fontPointSize = 13;
    static constexpr int scrollbackLines = 10000;

    explicit TerminalView(QWidget *parent = nullptr);
    // A running child is terminated as by terminate().
    ~TerminalView() override;

    // Starts `executable` with `arguments` in a new pseudo-terminal of the view's size,
    // in `workingFolder`, as the leader of its own session. The environment is
    // `environment`, else the application's, with TERM=xterm-256color,
    // COLORTERM=truecolor and a UTF-8 LANG when it has none. Does nothing while a child
    // runs. A child that cannot be started shows why and ends with status 127.
    void start(const QString &executable, const QStringList &arguments,
               const std::optional<QProcessEnvironment> &environment, const QString &workingFolder);
    // True from start() until the child has ended.
    bool isRunning() const;
    // Closes the pseudo-terminal, sends SIGHUP and SIGTERM to the child's process group
    // and SIGKILL after a grace period; returns at once. The group is reaped in the
    // background; processEnded() follows when the child ends while the view lives.
    void terminate();
    // The child's process id (also its process group), 0 before start().
    qint64 processId() const;

    // Typed input: the text as UTF-8, or the bytes as they are. Dropped while no child runs.
    void sendText(const QString &text);
    void sendBytes(const QByteArray &bytes);
    // The Return key: a carriage return.
    void insertNewline();
    // Pastes `text` with Return for its line ends, bracketed when the program asked.
    void pasteText(const QString &text);
    void paste();
    void copy();
    // The selected text, lines joined by line feeds; empty without a selection.
    QString selectedText() const;

    bool isAlternateScreen() const;
    MouseMode mouseMode() const;
    int columns() const;
    int rows() const;
    // The alternate screen while a program shows it, else the scrollback and the normal
    // screen: UTF-8, one line feed between lines, trailing blanks of each line dropped,
    // every screen row included.
    QByteArray activeBufferText() const;
    // A cell of the screen (not of the scrollback): column 0 … columns() − 1, row 0 … rows() − 1.
    Cell cellAt(int column, int row) const;
    // Reports a press of mouse `button` (4 wheel up, 5 wheel down) with the modifiers
    // Shift, Alt (meta) and Control at a cell, in the reporting format the program
    // switched on; nothing while mouse reporting is off.
    void reportMouseWheel(int button, Qt::KeyboardModifiers modifiers, int column, int row);

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

Q_SIGNALS:
    // The child ended: its exit status, or none when a signal ended it.
    void processFinished(std::optional<int> exitCode);

protected:
    virtual void dataReceived(const QByteArray &data);
    virtual void processEnded(std::optional<int> exitCode);

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tsn
