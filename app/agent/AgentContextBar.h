#pragma once
#include "app/agent/AgentTerminalState.h"
#include "app/kit/Symbol.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tsn {

class AgentTerminalPane;
class AgentTerminalSession;
class PlainSymbolButton;
class SymbolLabel;

// What the status indicator says of a session's state: a text and a symbol in a tone.
struct AgentStatusLook {
    enum class Tone { Secondary, Tint, Orange };
    QString text;
    Symbol symbol = "circle";
    Tone tone = Tone::Secondary;

    bool operator==(const AgentStatusLook &) const = default;

    // "Codex startet…", "Claude Code läuft", "Sitzung beendet", "Beendet (Code 2)",
    // "Beendet (Code –)", "Bereit". The agent named is the one of the launch.
    static AgentStatusLook of(const AgentTerminalState &state);
    QColor colour(const QWidget *widget) const;
};

// The second row of the agent pane's header, shown while the selected session has a
// terminal: how much of the agent's context is left, with refresh, compact and clear.
// Clear only asks the pane to confirm. It holds no state: follow() shows a session as it
// is now, and the pane calls it on every change of what the row shows. GUI thread only.
class AgentContextBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int levelBarWidth = 90;

    explicit AgentContextBar(AgentTerminalPane &pane, QWidget *parent = nullptr);

    void follow(AgentTerminalSession *session);

    // The bar's tint for a remaining-context figure: red up to 15, orange up to 30, the
    // accent above; invalid (the bar's own colour) without a figure.
    static QColor levelColour(std::optional<int> percent, const QWidget *widget);
    // "42 % verfügbar", or "Noch keine Daten".
    static QString levelText(std::optional<int> percent);
    // "Kontextdaten über Claude Code aktualisieren".
    static QString refreshHelp(ProjectAgent agent);

    QProgressBar *levelBar() const { return m_level; }
    QLabel *levelLabel() const { return m_levelText; }
    PlainSymbolButton *refreshButton() const { return m_refresh; }
    QPushButton *compactButton() const { return m_compact; }
    QPushButton *clearButton() const { return m_clear; }

private:
    void compact();

    AgentTerminalPane &m_pane;
    QPointer<AgentTerminalSession> m_session;
    SymbolLabel *m_title;
    QProgressBar *m_level;
    QLabel *m_levelText;
    PlainSymbolButton *m_refresh;
    QPushButton *m_compact;
    QPushButton *m_clear;
};

} // namespace tsn
