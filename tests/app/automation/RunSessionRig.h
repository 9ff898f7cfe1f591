#pragma once
// What the tests of the screenshot run session and its view share: a project folder
// with a real project file, the stand-in Xcode tools with their fixtures and call log,
// a home folder for the login shell and the application support folder, in-memory
// defaults and a notification center.
#include "app/automation/ScreenshotRunSession.h"
#include "app/platform/NotificationCenter.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/support/StubShell.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

namespace tsn::test {

class RunSessionRig {
public:
    static inline const QString bundleID = QStringLiteral("com.github.ingmarstein.kraftstoff");
    // The device the launch script picks from the fixture listing.
    static inline const QString device = QStringLiteral("A7B8C9D0-E1F2-4A3B-8C4D-5E6F7A8B9C0D");

    // Call once per test case, before any session exists: the stubs come first on PATH
    // (also for the login shell) and the data folder lies in the shell's home folder.
    static void prepareProcess()
    {
        static StubShellHome home;
        static const bool once = [] {
            prependToPath(stubsDir());
            QStandardPaths::setTestModeEnabled(true);
            return true;
        }();
        (void)once;
    }

    RunSessionRig() : defaults(UserDefaults::inMemory())
    {
        const QByteArray pbxproj =
            readFile(sharedFixtures() + QStringLiteral("/pbxproj/kraftstoff.pbxproj"), FileKind::ProjectFile)
                .value_or(QByteArray());
        QDir().mkpath(xcodeproj());
        QDir().mkpath(dir.filePath(QStringLiteral("overrides")));
        writeFileAtomically(xcodeproj() + QStringLiteral("/project.pbxproj"), pbxproj);
        QDir().mkpath(fastlane());
        qputenv("TSN_XCRUN_FIXTURES",
                QFile::encodeName(dir.filePath(QStringLiteral("overrides")) + u':' + testFixtures()
                                  + QStringLiteral("/automation/screenshotrun:") + testFixtures()
                                  + QStringLiteral("/automation/simulator")));
        qputenv("TSN_XCRUN_LOG", QFile::encodeName(log()));
        qputenv("TSN_XCRUN_DOCS", QFile::encodeName(documents()));
    }
    ~RunSessionRig()
    {
        qunsetenv("TSN_XCRUN_DOCS");
        qunsetenv("TSN_XCRUN_LOG");
        qunsetenv("TSN_XCRUN_FIXTURES");
    }

    QString xcodeproj() const { return dir.filePath(QStringLiteral("Kraftstoff.xcodeproj")); }
    QString fastlane() const { return dir.filePath(QStringLiteral("fastlane")); }
    QString staging(const QString &language) const
    {
        return fastlane() + QStringLiteral("/tessarinstudio/screenshots/") + language;
    }
    QString log() const { return dir.filePath(QStringLiteral("calls.log")); }
    QString documents() const { return dir.filePath(QStringLiteral("Documents")); }
    bool override(const QString &name, const QByteArray &bytes) const
    {
        return writeFileAtomically(dir.filePath(QStringLiteral("overrides/") + name), bytes);
    }
    QList<QStringList> calls() const { return loggedCalls(log()); }

    XcodeProject project() const
    {
        XcodeProject project;
        project.id = dir.path();
        project.name = QStringLiteral("Kraftstoff");
        project.url = dir.path();
        project.bundleIdentifier = bundleID;
        project.xcodeprojPath = xcodeproj();
        project.fastlaneDirectory = fastlane();
        project.hasFastlane = true;
        return project;
    }

    // Two languages and the two shots the fixture output captures.
    static ScreenshotPlan plan()
    {
        ScreenshotPlan plan;
        plan.languages = {QStringLiteral("de-DE"), QStringLiteral("en-US")};
        plan.shots = {Shot{QUuid::createUuid(), QStringLiteral("Home Screen"), {}, std::nullopt, std::nullopt},
                      Shot{QUuid::createUuid(), QStringLiteral("Karte"), {}, std::nullopt, std::nullopt}};
        plan.lanes = {Lane::makeDefault()};
        return plan;
    }

    std::unique_ptr<ScreenshotRunSession> session(const ScreenshotPlan &plan = RunSessionRig::plan())
    {
        return session(project(), plan);
    }
    std::unique_ptr<ScreenshotRunSession> session(const XcodeProject &project, const ScreenshotPlan &plan)
    {
        return std::make_unique<ScreenshotRunSession>(project, plan, BuildConfiguration::Debug, *defaults,
                                                      notifications);
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    NotificationCenter notifications;
};

} // namespace tsn::test
