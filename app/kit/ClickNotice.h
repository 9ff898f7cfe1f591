#pragma once
#include <QPointer>
#include <QWidget>
#include <chrono>

class QLabel;

namespace tsn {

// A short message where the user clicked, for an action that could not be carried out
// (no program to open a file, say) or, as a confirmation, for what an action made: a
// small opaque bubble inside the window, just below the clicked control, that goes away by
// itself when it has been there long enough to be read, or when clicked. Without room below
// for all its wrapped lines it ends above the control, never over it, and takes the
// window's width when its lines need it there. It keeps so while the control moves (the
// page around it changes, is scrolled or resized) and goes when the control is hidden. The text is shown as plain text, a long
// token or path broken where the bubble ends. A window shows one at a time: a new notice
// replaces the one before. GUI thread only.
class ClickNotice : public QWidget {
    Q_OBJECT
public:
    // The least time a notice stays; a longer text stays longer (duration()).
    static constexpr std::chrono::milliseconds shownFor{6000};
    static constexpr int maximumWidth = 360;

    enum class Kind { Warning, Confirmation };

    // Shows `text` at `anchor`; returns the bubble, which deletes itself when it goes.
    static ClickNotice *show(QWidget *anchor, const QString &text, Kind kind = Kind::Warning);
    // How long `text` stays: shownFor, and more for a text that takes longer to read.
    static std::chrono::milliseconds duration(const QString &text);

    // The text as shown (Labels::boundedMessage).
    QString text() const;
    QWidget *anchor() const { return m_anchor; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ClickNotice(QWidget *anchor, const QString &text, Kind kind);
    void place();

    QPointer<QWidget> m_anchor;
    QLabel *m_text = nullptr;
    bool m_placing = false; // a placing after the control moved is on its way
};

} // namespace tsn
