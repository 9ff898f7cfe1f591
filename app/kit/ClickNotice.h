#pragma once
#include <QPointer>
#include <QWidget>
#include <chrono>

class QLabel;

namespace tsn {

// A short message where the user clicked, for an action that could not be carried out
// (no program to open a file, say): a small opaque bubble inside the window, just below
// the clicked control (above it when there is no room below), that goes away by itself
// after a few seconds or when clicked. The text is shown as plain text. A window shows
// one at a time: a new notice replaces the one before. GUI thread only.
class ClickNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds shownFor{6000};
    static constexpr int maximumWidth = 360;

    // Shows `text` at `anchor`; returns the bubble, which deletes itself when it goes.
    static ClickNotice *show(QWidget *anchor, const QString &text);

    QString text() const;
    QWidget *anchor() const { return m_anchor; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ClickNotice(QWidget *anchor, const QString &text);
    void place();

    QPointer<QWidget> m_anchor;
    QLabel *m_text = nullptr;
};

} // namespace tsn
