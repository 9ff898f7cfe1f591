#include "app/runs/RunLogText.h"

#include "app/runs/LaneRunProgress.h"

#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

namespace tsn {

namespace {

// Where `lines` goes on from `shown`: the index of its first line that is new, when
// `shown` (less the oldest lines the cap dropped) is the start of `lines`; else -1.
qsizetype appendedFrom(const QStringList &shown, const QStringList &lines)
{
    for (qsizetype dropped = 0; dropped < shown.size(); ++dropped) {
        const qsizetype kept = shown.size() - dropped;
        // Lines are only dropped once the log is full.
        if (dropped > 0 && lines.size() != LaneRunProgress::maxRecentLines)
            return -1;
        if (kept <= lines.size() && std::equal(shown.begin() + dropped, shown.end(), lines.begin()))
            return kept;
    }
    return -1;
}

} // namespace

RunLogText::RunLogText(int padding, QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setMaximumBlockCount(int(LaneRunProgress::maxRecentLines));
    document()->setDocumentMargin(padding);
    setFocusPolicy(Qt::ClickFocus);
    QScrollBar *scroll = verticalScrollBar();
    connect(scroll, &QScrollBar::valueChanged, this, [this, scroll](int value) {
        if (!m_replacingText)
            m_followsEnd = value >= scroll->maximum();
    });
    connect(scroll, &QScrollBar::rangeChanged, this, [this, scroll](int, int maximum) {
        if (m_followsEnd)
            scroll->setValue(maximum);
    });
}

void RunLogText::setLines(const QStringList &lines)
{
    if (lines == m_lines)
        return;
    m_replacingText = true;
    const qsizetype appended = document()->isEmpty() ? -1 : appendedFrom(m_lines, lines);
    // Lines that do not go on from those shown replace them all. Old lines leave in one
    // cut, not through setPlainText() or the document's own trim to its block limit: a
    // fast run replaces the whole log several times a second, and both of those lay out
    // line by line what they drop or show, where the append lays out only what comes
    // into view.
    const qsizetype from = std::max<qsizetype>(appended, 0);
    dropOldest(appended < 0 ? blockCount() : blockCount() + int(lines.size() - from) - maximumBlockCount());
    if (from < lines.size()) // one edit for all new lines
        appendPlainText(lines.sliced(from).join(QLatin1Char('\n')));
    m_replacingText = false;
    m_lines = lines;
    if (m_followsEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void RunLogText::dropOldest(int count)
{
    if (count <= 0 || document()->isEmpty())
        return;
    QTextCursor cut(document());
    // Within an edit block the cursor lays out no line it passes.
    cut.beginEditBlock();
    const int end = count < blockCount() ? document()->findBlockByNumber(count).position()
                                         : document()->characterCount() - 1;
    cut.setPosition(end, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    cut.endEditBlock();
}

} // namespace tsn
