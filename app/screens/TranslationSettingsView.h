#pragma once
#include "app/marketing/AgentTranslator.h"
#include "app/marketing/LocalModelTranslator.h"
#include "core/support/CancelToken.h"

#include <QStringList>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tsn {
class SettingsStore;
class SettingsToggleRow;
class SymbolView;

// Where the translation card looks for a local model server; tests point it at servers
// of their own. The agent tools are looked up as `agent` does, through the user's login
// shell by default.
struct TranslationProbes {
    QStringList serverCandidates = LocalModelTranslator::candidateBaseURLs();
    LocalModelTranslator::Timeouts timeouts;
    AgentTranslator::Config agent;
};

// The content of the settings card "Marketing-Bilder": the master language of the
// headline translations and whether another translation model than the on-device one is
// used (Claude Code, Codex or a local OpenAI-compatible server, with its address and
// model and a search of the usual local ports). While another model is chosen, a status
// line tells whether the provider answers and checks again whenever provider, address or
// the check counter change; only the newest check may store its result. Every control
// writes its setting at once. `settings` must outlive the view. GUI thread only.
class TranslationSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit TranslationSettingsView(SettingsStore &settings, TranslationProbes probes = {},
                                     QWidget *parent = nullptr);
    ~TranslationSettingsView() override;

    // "Deutsch (Deutschland) (de-DE)"; a code without a known name reads "xx (xx)".
    static QString languageLabel(const QString &code);
    // "Claude Code", "Codex" or "Lokales Modell" (any unknown value names Claude Code)
    // and the state of the check: being checked (none), available, or not. A shell that
    // did not answer says so in its own words instead (AgentTranslator::noAnswerMessage).
    static QString agentStatusText(const QString &agent, std::optional<bool> available);

    // The state of the page that the card shows: the last check's result (none while
    // a check runs), the counter that starts a check anew, and whether a search runs.
    std::optional<bool> agentAvailable() const { return m_agentAvailable; }
    int agentCheckToken() const { return m_agentCheckToken; }
    bool isSearchingTranslationServer() const { return m_searching; }

    // The switch's subtitle: it names the on-device translation as the fall-back only
    // where this system has one.
    static QString useAgentSubtitle(bool onDeviceAvailable);
    // Whether this system has an on-device translation; assumed until told otherwise.
    void setOnDeviceTranslationAvailable(bool available);

    // Adds one to the check counter, which checks again while the status line shows.
    void recheck();
    // Asks the candidate servers one after the other and enters the first address that
    // answers with a model, unless the model was switched off, another provider chosen
    // or the address edited meanwhile; then checks again. The search runs to its end
    // even when the page is gone.
    void searchTranslationServer();

    QComboBox *masterLanguagePicker() const { return m_masterLanguage; }
    SettingsToggleRow *useAgentRow() const { return m_useAgent; }
    QWidget *agentBlock() const { return m_agentBlock; }
    QComboBox *agentPicker() const { return m_agentPicker; }
    QWidget *localBlock() const { return m_localBlock; }
    QLineEdit *urlField() const { return m_url; }
    QLineEdit *modelField() const { return m_model; }
    QPushButton *searchButton() const { return m_search; }
    SymbolView *statusDot() const { return m_dot; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *checkButton() const { return m_check; }

Q_SIGNALS:
    // A check ended and its result is shown.
    void agentAvailableChanged();

private:
    QWidget *buildAgentBlock();
    void showAgentBlock();
    void showStatus();
    void showSearch();
    // Starts a check when the status line shows and its identity changed; cancels the
    // running one when the line is hidden.
    void followCheck();
    void startCheck(const QString &identity);
    // `noAnswer`: what the status line says in place of "nicht gefunden".
    void finishCheck(int generation, bool available, const std::optional<QString> &noAnswer = std::nullopt);
    void finishSearch();

    SettingsStore &m_settings;
    TranslationProbes m_probes;
    LocalModelTranslator *m_local;

    std::optional<bool> m_agentAvailable;
    std::optional<QString> m_agentNoAnswer; // the last check's shell did not answer
    int m_agentCheckToken = 0;
    bool m_searching = false;
    // The identity of the check that runs or ran last; empty while none is wanted.
    QString m_checkIdentity;
    int m_checkGeneration = 0;
    CancelToken m_agentCancel;

    QComboBox *m_masterLanguage = nullptr;
    SettingsToggleRow *m_useAgent = nullptr;
    QWidget *m_agentBlock = nullptr;
    QComboBox *m_agentPicker = nullptr;
    QWidget *m_localBlock = nullptr;
    QLineEdit *m_url = nullptr;
    QLineEdit *m_model = nullptr;
    QPushButton *m_search = nullptr;
    SymbolView *m_dot = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_check = nullptr;
};

} // namespace tsn
