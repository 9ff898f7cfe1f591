#pragma once
#include <QPointer>
#include <QWidget>

namespace tsn {

class AgentTerminalNSView;

// Shows a session's existing terminal in the agent pane: it puts the view in, clipped to
// a rounded rectangle with a hairline outline over it, and only takes it out again. It
// never makes or deletes a view: the view and its agent live on with their session
// (taking it out leaves it hidden without a parent). A new view gets a new host.
// GUI thread only.
class AgentTerminalHost : public QWidget {
    Q_OBJECT
public:
    // The least the terminal gets, in a window too small to show it below the rest.
    static constexpr int minimumTerminalHeight = 200;
    static constexpr qreal cornerRadius = 14;

    explicit AgentTerminalHost(AgentTerminalNSView *view, QWidget *parent = nullptr);
    // Takes the view out, when it is still inside.
    ~AgentTerminalHost() override;

    // The hosted view; null once it is taken out or gone.
    AgentTerminalNSView *terminalView() const { return m_view; }
    // Takes the view out of the host, unclipped and hidden, without a parent.
    void releaseView();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void clip();

    QPointer<AgentTerminalNSView> m_view;
    QWidget *m_outline;
};

} // namespace tsn
