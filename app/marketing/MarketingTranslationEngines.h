#pragma once
#include "app/marketing/AgentTranslator.h"
#include "app/marketing/LocalModelTranslator.h"
#include "app/marketing/MarketingRunSpec.h"
#include "core/support/CancelToken.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <optional>

namespace tsn {

// The engines a marketing run translates its headlines with, besides the on-device
// translation: a local OpenAI-compatible server and the agent command-line tools. Each
// operation answers through its future, finished on the GUI thread for the local server
// and on a worker for an agent tool (a continuation with a context object brings it
// back). No operation fails: a missing, unreadable or miscounted answer is nothing. An
// agent tool stops when `cancel` is set. Tests put fakes in place of available() and
// translate(). GUI thread only.
class MarketingTranslationEngines : public QObject {
    Q_OBJECT
public:
    // Source text → translation.
    using Translations = QHash<QString, QString>;

    explicit MarketingTranslationEngines(AgentTranslator agent = AgentTranslator(),
                                         LocalModelTranslator::Timeouts timeouts = {}, QObject *parent = nullptr);
    // Waits for the agent tools still running; their runs' tokens end them first.
    ~MarketingTranslationEngines() override;

    // Whether `engine` can translate now (on-device translation always can).
    virtual QFuture<bool> available(const MarketingTranslationEngine &engine, const CancelToken &cancel);
    // Every source text translated as a whole; nothing unless the reply holds exactly one
    // translation per source. No sources give an empty map at once.
    virtual QFuture<std::optional<Translations>> translate(const MarketingTranslationEngine &engine,
                                                          const QStringList &sources, const QString &sourceLocale,
                                                          const QString &target, const CancelToken &cancel);

    // True when the server at `url` lists a model.
    QFuture<bool> localModelAvailable(const QString &url);
    // `model` blank: the first model the server lists; none listed gives nothing.
    QFuture<std::optional<Translations>> translateWithLocalModel(const QStringList &sources,
                                                                 const QString &sourceLocale, const QString &target,
                                                                 const QString &url, const QString &model);
    QFuture<bool> agentAvailable(MarketingAgentKind kind, const CancelToken &cancel);
    QFuture<std::optional<Translations>> translateWithAgent(const QStringList &sources, const QString &sourceLocale,
                                                            const QString &target, MarketingAgentKind kind,
                                                            const CancelToken &cancel);

    // The translations of a model's reply, paired with `sources` by position; nothing
    // when the reply is no JSON array of one text per source.
    static std::optional<Translations> readReply(const QString &reply, const QStringList &sources);

Q_SIGNALS:
    // Why the local server's answer was dropped where the user should know it: past its
    // size cap or deadline, or a redirect refused (German).
    void localModelFailed(const QString &message);

private:
    AgentTranslator m_agent;
    LocalModelTranslator *m_local;
    QThreadPool m_agentWorkers;
};

} // namespace tsn
