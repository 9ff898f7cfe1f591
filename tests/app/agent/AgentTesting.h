#pragma once
#include "app/agent/AgentTerminalNSView.h"
#include "app/agent/AgentTerminalState.h"
#include "core/XcodeProject.h"

#include <QTest>

namespace tsn {

// How QCOMPARE prints a state.
inline char *toString(const AgentTerminalState &state)
{
    static const char *const phases[] = {"idle", "starting", "running", "finished"};
    QByteArray text = phases[int(state.phase())];
    if (state.agent())
        text += " " + rawValue(*state.agent()).toUtf8();
    if (state.phase() == AgentTerminalState::Phase::Finished)
        text += state.exitCode() ? " " + QByteArray::number(*state.exitCode()) : QByteArray(" (no code)");
    return qstrdup(text.constData());
}

} // namespace tsn

namespace tsn::test {

// A project in `folder`, named `name`.
inline XcodeProject agentProject(const QString &folder, const QString &name = QStringLiteral("Demo"))
{
    XcodeProject project;
    project.id = folder;
    project.name = name;
    project.url = folder;
    return project;
}

// An agent terminal that tests feed with output directly, without a process.
class FedAgentView : public AgentTerminalNSView {
public:
    using AgentTerminalNSView::AgentTerminalNSView;
    void feed(const QByteArray &bytes) { dataReceived(bytes); }
    void end(std::optional<int> exitCode) { processEnded(exitCode); }
};

} // namespace tsn::test
