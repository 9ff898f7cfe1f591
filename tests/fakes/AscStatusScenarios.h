#pragma once
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

namespace tsn::test {

class FakeAscServer;

// Scenarios of the fake App Store Connect for the status and version requests, all of
// one app ("Wetterfrosch"). Each adds routes from the fixtures in tests/fixtures/asc;
// routes added later win, so a test can move an app on by adding the next scenario.
// The fake answers the apps request as the fixture says, whatever its platform filter.
namespace AscStatusScenarios {

inline const QString bundleID = QStringLiteral("com.example.wetterfrosch");
inline const QString appID = QStringLiteral("6450012345");
// The live version and its build.
inline const QString liveVersionID = QStringLiteral("3e8d7c6b-5a49-4382-9170-a1b2c3d4e5f6");
inline const QString liveVersion = QStringLiteral("1.3");
inline const QString liveBuild = QStringLiteral("41");
// The version in progress and its build.
inline const QString pendingVersionID = QStringLiteral("9b0c2f4e-6a1d-4c3b-8e57-1f2a3b4c5d6e");
inline const QString pendingVersion = QStringLiteral("1.4");
inline const QString pendingBuild = QStringLiteral("42");
// The identifier of every version the creation scenarios make.
inline const QString createdVersionID = QStringLiteral("5f1e2d3c-4b5a-4697-8877-665544332211");

// The ten App Store states of a version that is not live yet.
QStringList pendingStates();

// Status: builds for the live and the pending version (others have none) and an apps
// answer with the live version and an older replaced one.
void liveOnly(FakeAscServer &server);
// As liveOnly(), with the pending version listed first in `state`.
void liveAndPending(FakeAscServer &server, const QString &state);
// The app has no version at all.
void noVersion(FakeAscServer &server);
// No app has the bundle identifier.
void appNotFound(FakeAscServer &server);

// Creation (add a status scenario for the apps request): the version is made in the
// platform and with the version text of the request, in "PREPARE_FOR_SUBMISSION".
void versionCreated(FakeAscServer &server);
// App Store Connect refuses the new version with 409.
void versionConflict(FakeAscServer &server);
// The creation answer's resource has no "id".
void versionCreatedWithoutID(FakeAscServer &server);

} // namespace AscStatusScenarios

} // namespace tsn::test

// A scenario as a column of a test table.
Q_DECLARE_METATYPE(std::function<void(tsn::test::FakeAscServer &)>)
