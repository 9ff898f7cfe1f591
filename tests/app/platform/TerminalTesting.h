#pragma once
#include "app/platform/TerminalView.h"

#include <QByteArray>
#include <QList>
#include <QTest>

namespace tsn::test {

// A terminal view that tests feed with program output directly, without a child.
class FedTerminal : public TerminalView {
public:
    using TerminalView::TerminalView;
    void feed(const QByteArray &bytes) { dataReceived(bytes); }
};

// Shows `view` offscreen at a size of a few dozen columns and rows.
inline bool showTerminal(TerminalView &view, QSize size = QSize(640, 320))
{
    view.resize(size);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

// The active buffer's lines.
inline QList<QByteArray> bufferLines(const TerminalView &view) { return view.activeBufferText().split('\n'); }

} // namespace tsn::test
