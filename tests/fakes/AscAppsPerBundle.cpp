/*
 * Answers the apps requests of a fake server by bundle identifier and can hold finished answers
 * until a test lets them go. The route handler and the public methods share one State, whose mutex
 * guards all its fields. A held handler blocks its own thread on the condition variable, so the
 * release has to come from another one. holdAnswers() affects later arrivals only: switching it
 * off does not free requests that already wait, which takes release() or releaseAll().
 */
#include "tests/fakes/AscAppsPerBundle.h"

#include "tests/fakes/FakeAscServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tsn::test {

namespace {

// The answer of the apps request for `bundleID`, live in `version`: the one app of the
// live-only fixture under that bundle identifier and version, its versions on
// `platform` when the request asked for one.
QJsonObject liveApp(const QString &bundleID, const QString &version, const QString &platform)
{
    QJsonObject document =
        QJsonDocument::fromJson(FakeAscResponse::fixture(QStringLiteral("asc/apps-live-only.json")).body)
            .object();
    QJsonArray apps = document.value(QLatin1String("data")).toArray();
    // first() needs at least one app in the fixture.
    QJsonObject app = apps.first().toObject();
    QJsonObject attributes = app.value(QLatin1String("attributes")).toObject();
    attributes.insert(QStringLiteral("bundleId"), bundleID);
    // Qt's JSON values are copies, so each changed object must be put back into its parent, from
    // the attributes up to the document, or the change is lost.
    app.insert(QStringLiteral("attributes"), attributes);
    apps[0] = app;
    document.insert(QStringLiteral("data"), apps);

    QJsonArray versions = document.value(QLatin1String("included")).toArray();
    for (qsizetype i = 0; i < versions.size(); ++i) {
        QJsonObject entry = versions[i].toObject();
        QJsonObject fields = entry.value(QLatin1String("attributes")).toObject();
        if (!platform.isEmpty())
            fields.insert(QStringLiteral("platform"), platform);
        // Only the live entry takes the given version; the others keep the fixture's version text.
        if (fields.value(QLatin1String("appStoreState")).toString() == QLatin1String("READY_FOR_SALE"))
            fields.insert(QStringLiteral("versionString"), version);
        entry.insert(QStringLiteral("attributes"), fields);
        versions[i] = entry;
    }
    document.insert(QStringLiteral("included"), versions);
    return document;
}

} // namespace

struct AscAppsPerBundle::State {
    // Shared by the waiting list and the blocked handler, so it outlives its removal from the
    // list. Each request has its own flag because a notification wakes every handler, and each
    // must tell whether it was the one let go.
    struct Ticket {
        QString bundleID;
        bool released = false;
    };

    mutable std::mutex mutex;
    std::condition_variable releasedSome;
    QHash<QString, QString> liveVersions;
    bool holding = false;
    QList<std::shared_ptr<Ticket>> waiting;
    QStringList arrived;

    FakeAscResponse answer(const FakeAscRequest &request)
    {
        const QString bundleID = request.queryValue(QStringLiteral("filter[bundleId]"));
        const QString platform = request.queryValue(QStringLiteral("filter[appStoreVersions.platform]"));
        FakeAscResponse response;
        std::shared_ptr<Ticket> ticket;
        {
            // Arrival, answer and ticket are handled under one lock. That keeps arrived() and
            // waiting() in the same order, and a later setLiveVersion() or removeApp() no longer
            // changes an answer that is held.
            std::lock_guard lock(mutex);
            arrived.append(bundleID);
            response = liveVersions.contains(bundleID)
                ? FakeAscResponse::json(liveApp(bundleID, liveVersions.value(bundleID), platform))
                : FakeAscResponse::fixture(QStringLiteral("asc/apps-not-found.json"));
            if (holding) {
                ticket = std::make_shared<Ticket>(Ticket{bundleID});
                waiting.append(ticket);
            }
        }
        if (ticket) {
            std::unique_lock lock(mutex);
            // A release that comes between the two locked blocks is not lost: wait_for() tests the
            // flag before it sleeps. On a timeout the answer is still sent.
            releasedSome.wait_for(lock, std::chrono::seconds(10), [&ticket] { return ticket->released; });
            // After a release the ticket has already left the list and this does nothing; after a
            // timeout it removes the ticket, so waiting() does not list a request that has moved
            // on.
            waiting.removeOne(ticket);
        }
        return response;
    }

    // With the mutex held.
    void releaseTicket(qsizetype position)
    {
        // The flag has to be set first: after removeAt() the position stands for the next ticket
        // or for none. The position must be in range.
        waiting.at(position)->released = true;
        waiting.removeAt(position);
    }
};

AscAppsPerBundle::AscAppsPerBundle(FakeAscServer &server) : m_state(std::make_shared<State>())
{
    // The handler holds its own reference to the state, not `this`, so the state stays alive for a
    // request that comes after this object is gone.
    server.on("GET", QStringLiteral("/v1/apps"),
              [state = m_state](const FakeAscRequest &request) { return state->answer(request); });
    server.respond("GET", QStringLiteral("/v1/appStoreVersions/{id}/build"),
                   FakeAscResponse::json({{QStringLiteral("data"), QJsonValue::Null}}));
}

AscAppsPerBundle::~AscAppsPerBundle()
{
    // Holding ends first; otherwise a request arriving after releaseAll() would be held with
    // nobody left to release it, until its wait times out.
    holdAnswers(false);
    releaseAll();
}

void AscAppsPerBundle::setLiveVersion(const QString &bundleID, const QString &version)
{
    std::lock_guard lock(m_state->mutex);
    m_state->liveVersions.insert(bundleID, version);
}

void AscAppsPerBundle::removeApp(const QString &bundleID)
{
    std::lock_guard lock(m_state->mutex);
    m_state->liveVersions.remove(bundleID);
}

void AscAppsPerBundle::holdAnswers(bool hold)
{
    std::lock_guard lock(m_state->mutex);
    m_state->holding = hold;
}

QStringList AscAppsPerBundle::waiting() const
{
    std::lock_guard lock(m_state->mutex);
    QStringList bundles;
    for (const auto &ticket : m_state->waiting)
        bundles.append(ticket->bundleID);
    return bundles;
}

void AscAppsPerBundle::release(qsizetype position)
{
    {
        std::lock_guard lock(m_state->mutex);
        // Positions shift with each release: with A, B and C waiting, release(0) lets A go and B
        // is then at 0. A position outside the list is ignored.
        if (position < 0 || position >= m_state->waiting.size())
            return;
        m_state->releaseTicket(position);
    }
    // All handlers are woken, since notify_one() could pick one whose ticket is still held, and
    // the released one would sleep on.
    m_state->releasedSome.notify_all();
}

void AscAppsPerBundle::releaseAll()
{
    {
        std::lock_guard lock(m_state->mutex);
        // Tickets are marked in arrival order, but the threads may wake, and so answer, in any
        // order.
        while (!m_state->waiting.isEmpty())
            m_state->releaseTicket(0);
    }
    m_state->releasedSome.notify_all();
}

QStringList AscAppsPerBundle::arrived() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->arrived;
}

} // namespace tsn::test
