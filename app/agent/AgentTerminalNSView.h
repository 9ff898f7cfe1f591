#pragma once
#include "app/agent/AgentLaunchConfiguration.h"
#include "app/platform/TerminalView.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace tsn {

// The terminal an agent session runs its agent in. It starts the agent's command (see
// AgentLaunchCommand) once, when it is first shown; hiding, showing or moving it to
// another parent later starts nothing and leaves the focus alone, so an agent keeps
// running while another tab is shown. On top of the terminal it reports to its session
// every chunk of output, the first non-empty one, the process's end and whether the agent
// shows its interrupt hint ("esc to interrupt": it is working), and it turns wheel
// movement over a full-screen agent into mouse-wheel reports or page keys.
//
// The callbacks are installed and removed by the session; the view holds them. They are
// called on the GUI thread, and a callback may replace or remove any of them.
// GUI thread only.
class AgentTerminalNSView : public TerminalView {
    Q_OBJECT
public:
    using OutputHandler = std::function<void(const QByteArray &)>;
    using WorkingHandler = std::function<void(bool)>;
    using FirstOutputHandler = std::function<void()>;
    using TerminationHandler = std::function<void(std::optional<qint32>)>;

    // Output is looked at for the interrupt hint at most this often, this long after the
    // first chunk that found no check pending.
    static constexpr int activityCheckMilliseconds = 100;
    // sendLine() presses Return this long after the text.
    static constexpr int returnDelayMilliseconds = 100;
    // At most one page key per this interval for wheel movement.
    static constexpr int pageScrollMilliseconds = 120;
    static constexpr int maxWheelReports = 3;

    explicit AgentTerminalNSView(AgentLaunchConfiguration configuration, QWidget *parent = nullptr);

    const AgentLaunchConfiguration &configuration() const { return m_configuration; }
    // True once the agent's process has been started; it never goes back.
    bool didStart() const { return m_didStart; }
    // The working state last reported.
    bool reportedWorking() const { return m_reportedWorking; }

    // Types `text` into the agent and presses Return 0.1 s later, unless the view is gone
    // by then. Control characters are dropped, so that text from a project or another
    // agent cannot press keys: line breaks and tabs become blanks, the others (escape,
    // DEL, the C1 range) vanish.
    void sendLine(const QString &text);
    // `text` as sendLine() types it.
    static QString typedLine(const QString &text);

    void setOnOutput(OutputHandler handler) { m_onOutput = std::move(handler); }
    void setOnWorkingChange(WorkingHandler handler) { m_onWorkingChange = std::move(handler); }
    void setOnFirstOutput(FirstOutputHandler handler) { m_onFirstOutput = std::move(handler); }
    void setOnTermination(TerminationHandler handler) { m_onTermination = std::move(handler); }
    const OutputHandler &onOutput() const { return m_onOutput; }
    const WorkingHandler &onWorkingChange() const { return m_onWorkingChange; }
    const FirstOutputHandler &onFirstOutput() const { return m_onFirstOutput; }
    const TerminationHandler &onTermination() const { return m_onTermination; }
    // Removes all four callbacks.
    void clearCallbacks();

protected:
    void dataReceived(const QByteArray &data) override;
    void processEnded(std::optional<int> exitCode) override;
    void showEvent(QShowEvent *event) override;
    // Over a full-screen agent (the alternate screen): wheel reports at the cell under the
    // pointer when the agent takes the mouse, else Page Up or Page Down. Over the normal
    // screen the terminal scrolls its scrollback.
    void wheelEvent(QWheelEvent *event) override;

private:
    void startProcessIfNeeded();
    void scheduleActivityCheck();
    void checkWorkingState();

    AgentLaunchConfiguration m_configuration;
    bool m_didStart = false;
    bool m_receivedFirstOutput = false;
    bool m_reportedWorking = false;
    QElapsedTimer m_lastPageScroll; // invalid: no page key sent yet
    QTimer m_activityCheck;
    OutputHandler m_onOutput;
    WorkingHandler m_onWorkingChange;
    FirstOutputHandler m_onFirstOutput;
    TerminationHandler m_onTermination;
};

} // namespace tsn
