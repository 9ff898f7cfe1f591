/*
 * Translates headlines through a local model server or an agent command-line tool and turns either
 * reply into a map from source to translation. available() and translate() only choose the path by
 * the engine's kind. Requests to the server go through m_local, with continuations on this
 * object's thread, while agent calls block a thread of m_agentWorkers. Both paths send the prompt
 * of buildTranslationPrompt() and end in readReply(), so they accept and reject replies by the
 * same rules.
 */
#include "app/marketing/MarketingTranslationEngines.h"

#include "app/marketing/TranslationPrompt.h"
#include "core/support/Outcome.h"

#include <QPromise>
#include <QtConcurrent>
#include <memory>

namespace tsn {

namespace {

using Translations = MarketingTranslationEngines::Translations;
using Answer = std::optional<Translations>;

} // namespace

MarketingTranslationEngines::MarketingTranslationEngines(AgentTranslator agent, LocalModelTranslator::Timeouts timeouts,
                                                         QObject *parent)
    : QObject(parent), m_agent(std::move(agent)), m_local(new LocalModelTranslator(timeouts, this))
{
    connect(m_local, &LocalModelTranslator::requestFailed, this, &MarketingTranslationEngines::localModelFailed);
}

MarketingTranslationEngines::~MarketingTranslationEngines()
{
    // Blocks the calling thread until the agent calls on the pool have returned, so a call whose
    // token is not set holds up destruction for as long as its tool runs.
    m_agentWorkers.waitForDone();
}

QFuture<bool> MarketingTranslationEngines::available(const MarketingTranslationEngine &engine,
                                                     const CancelToken &cancel)
{
    switch (engine.kind) {
    case MarketingTranslationEngine::Kind::Local:
        return localModelAvailable(engine.url);
    case MarketingTranslationEngine::Kind::Agent:
        return agentAvailable(engine.agent, cancel);
    case MarketingTranslationEngine::Kind::Apple:
        // On-device translation needs no check here and falls through to the ready `true` below.
        break;
    }
    return QtFuture::makeReadyFuture(true);
}

QFuture<Answer> MarketingTranslationEngines::translate(const MarketingTranslationEngine &engine,
                                                       const QStringList &sources, const QString &sourceLocale,
                                                       const QString &target, const CancelToken &cancel)
{
    switch (engine.kind) {
    case MarketingTranslationEngine::Kind::Local:
        return translateWithLocalModel(sources, sourceLocale, target, engine.url, engine.model);
    case MarketingTranslationEngine::Kind::Agent:
        return translateWithAgent(sources, sourceLocale, target, engine.agent, cancel);
    case MarketingTranslationEngine::Kind::Apple:
        break;
    }
    // The on-device kind is not translated by this class: it gets an answer of nothing, which
    // looks the same to the caller as a failed translation.
    return QtFuture::makeReadyFuture(Answer());
}

QFuture<bool> MarketingTranslationEngines::localModelAvailable(const QString &url)
{
    // Passing `this` as context runs the continuation on this object's thread and drops it if the
    // object is destroyed first.
    return m_local->fetchModels(url).then(this, [](const std::optional<QString> &model) { return model.has_value(); });
}

QFuture<Answer> MarketingTranslationEngines::translateWithLocalModel(const QStringList &sources,
                                                                     const QString &sourceLocale,
                                                                     const QString &target, const QString &url,
                                                                     const QString &model)
{
    // An empty map, not nothing: a run without headlines counts as translated, and no request is
    // sent.
    if (sources.isEmpty())
        return QtFuture::makeReadyFuture(Answer(Translations()));
    // QPromise can only be moved, but `settle` is copied into several continuations, so the copies
    // share one promise. If the last copy goes away before settling, the promise's destructor
    // cancels the future instead of leaving it pending.
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    // Each path below must call this exactly once: after the chat reply, or when the server lists
    // no model.
    const auto settle = [promise](Answer answer) {
        promise->addResult(std::move(answer));
        promise->finish();
    };
    const QString prompt = buildTranslationPrompt(sources, sourceLocale, target);
    // Captures by value because it may run after this function has returned, once the model list
    // has arrived.
    const auto ask = [this, settle, prompt, sources, url](const QString &name) {
        m_local->chat(url, name, prompt).then(this, [settle, sources](const std::optional<QString> &reply) {
            settle(reply ? readReply(*reply, sources) : std::nullopt);
        });
    };
    // A name of blanks only counts as no name and leads to the lookup of the server's first model.
    const QString name = model.trimmed();
    if (!name.isEmpty()) {
        ask(name);
    } else {
        m_local->fetchModels(url).then(this, [settle, ask](const std::optional<QString> &first) {
            if (first)
                ask(*first);
            else
                settle(std::nullopt);
        });
    }
    return promise->future();
}

QFuture<bool> MarketingTranslationEngines::agentAvailable(MarketingAgentKind kind, const CancelToken &cancel)
{
    // The worker gets its own copies of the agent, kind and token, so it never touches this
    // object's members.
    return QtConcurrent::run(&m_agentWorkers,
                             [agent = m_agent, kind, cancel] { return agent.isAvailable(kind, cancel); });
}

QFuture<Answer> MarketingTranslationEngines::translateWithAgent(const QStringList &sources,
                                                                const QString &sourceLocale, const QString &target,
                                                                MarketingAgentKind kind, const CancelToken &cancel)
{
    if (sources.isEmpty())
        return QtFuture::makeReadyFuture(Answer(Translations()));
    const QString prompt = buildTranslationPrompt(sources, sourceLocale, target);
    return QtConcurrent::run(&m_agentWorkers, [agent = m_agent, kind, prompt, sources, cancel]() -> Answer {
        // A run that did not succeed becomes nothing here, like an unusable reply. readReply() is
        // static and works on its arguments alone, which lets it run on the worker thread.
        const Outcome<QString> reply = outcomeOf([&] { return agent.run(kind, prompt, cancel); });
        return reply.succeeded() ? readReply(*reply.value, sources) : std::nullopt;
    });
}

std::optional<Translations> MarketingTranslationEngines::readReply(const QString &reply, const QStringList &sources)
{
    // The count is checked here because pairTranslations() would quietly stop at the shorter list
    // and leave sources without a translation.
    const std::optional<QStringList> translations = parseJSONArrayReply(reply, sources.size());
    if (!translations)
        return std::nullopt;
    return pairTranslations(sources, *translations);
}

} // namespace tsn
