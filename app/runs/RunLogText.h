#pragma once
#include <QPlainTextEdit>
#include <QStringList>

namespace tsn {

// The log of a run: its recent lines, read-only and selectable for copying, without a
// frame. New lines are appended (the oldest beyond the run's line cap drop off), so that
// a selection and the reader's place survive; the view keeps to the last line while
// lines arrive or it is resized, unless the reader scrolled away from the end. GUI
// thread only.
class RunLogText : public QPlainTextEdit {
    Q_OBJECT
public:
    // `padding` points around the text.
    explicit RunLogText(int padding, QWidget *parent = nullptr);

    // Shows `lines`, oldest first, replacing what is shown.
    void setLines(const QStringList &lines);
    const QStringList &lines() const { return m_lines; }
    // Whether the view keeps to the last line.
    bool followsEnd() const { return m_followsEnd; }

private:
    // Removes the `count` oldest lines, all when there are no more.
    void dropOldest(int count);

    QStringList m_lines;          // what the log shows now
    bool m_followsEnd = true;     // the log keeps to its last line
    bool m_replacingText = false; // scrolling now is the text edit's, not the reader's
};

} // namespace tsn
