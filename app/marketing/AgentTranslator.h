#pragma once
#include "app/marketing/MarketingAgentKind.h"
#include "app/platform/LoginShell.h"
#include "core/support/CancelToken.h"
#include "core/support/Error.h"

#include <QString>
#include <chrono>
#include <optional>

namespace tsn {

// Lets an agent command-line tool the user has installed and signed in ("claude",
// "codex") write headline translations. The tool is started through the user's shell
// (LoginShell), as the agents' terminals start theirs, so that the shell's start files
// put it on the search path; the prompt reaches it as one argument and never as part of
// a shell script. Each call owns its child and blocks the calling thread until the
// child ends, its deadline passes or its cancel token is set; the last two end the
// child's whole process group, so nothing the tool started stays behind. For worker
// threads, never the GUI thread.
class AgentTranslator {
public:
    enum class Failure {
        NotFound,    // the shell could not be started
        EmptyOutput, // no answer: nothing but white space, no UTF-8, deadline or cancel
    };

    class Error : public tsn::Error {
    public:
        explicit Error(Failure failure);
        Failure failure() const { return m_failure; }

    private:
        Failure m_failure;
    };

    struct Config {
        std::optional<LoginShell> shell; // none: the user's, LoginShell::user() at each call
        std::chrono::milliseconds availabilityDeadline{8000};
        std::chrono::milliseconds runDeadline{180000};
    };

    AgentTranslator() = default;
    explicit AgentTranslator(Config config) : m_config(std::move(config)) {}

    enum class Availability {
        Available,
        Missing,  // not found, also when the shell cannot start or the check is cancelled
        NoAnswer, // the shell did not answer within the availability deadline
    };

    // Whether the shell finds the tool.
    Availability availability(MarketingAgentKind kind, const CancelToken &cancel = {}) const;
    // True when the shell finds the tool.
    bool isAvailable(MarketingAgentKind kind, const CancelToken &cancel = {}) const
    {
        return availability(kind, cancel) == Availability::Available;
    }
    // What a check without answer says: "Keine Antwort der Login-Shell nach 8 s: die Suche
    // nach claude wurde abgebrochen."
    QString noAnswerMessage(MarketingAgentKind kind) const;

    // What the tool prints for `prompt` ("claude -p PROMPT", "codex exec PROMPT"),
    // unchanged, whatever its exit status. The tool runs in a new, empty, private
    // temporary folder, removed afterwards: the prompt carries outside text and the agent
    // has file tools, so it gets nothing to change. Throws Error.
    QString run(MarketingAgentKind kind, const QString &prompt, const CancelToken &cancel = {}) const;

private:
    Config m_config;
};

} // namespace tsn
