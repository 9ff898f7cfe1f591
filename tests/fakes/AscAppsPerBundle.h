#pragma once
#include <QString>
#include <QStringList>
#include <memory>

namespace tsn::test {

class FakeAscServer;

// The apps requests of several apps at once, told apart by their bundle identifier: an
// app given a live version is answered as live in it (without build numbers), on the
// platform the request filters for; any other bundle identifier has no app. Each answer is made when its request arrives. While
// answers are held, every request then waits until the test lets it go (at the latest
// after 10 s), so that a test can deliver answers late and in any order.
class AscAppsPerBundle {
public:
    // Adds the routes of the apps and build requests to `server`.
    explicit AscAppsPerBundle(FakeAscServer &server);
    // Lets every held request go.
    ~AscAppsPerBundle();
    AscAppsPerBundle(const AscAppsPerBundle &) = delete;
    AscAppsPerBundle &operator=(const AscAppsPerBundle &) = delete;

    void setLiveVersion(const QString &bundleID, const QString &version);
    void removeApp(const QString &bundleID);

    // Holds the answers of the requests that arrive from now on (true), or not.
    void holdAnswers(bool hold);
    // The bundle identifiers of the requests held now, in the order they arrived.
    QStringList waiting() const;
    // Lets the held request at `position` of waiting() go.
    void release(qsizetype position);
    void releaseAll();
    // The bundle identifier of every apps request so far, in the order they arrived.
    QStringList arrived() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tsn::test
