#pragma once
#include <QFuture>
#include <QJsonObject>
#include <QString>
#include <QTest>
#include <functional>
#include <type_traits>

namespace tsn::test {

// The top of the checkout.
QString sourceDir();
// ../shared/fixtures: real-world files written by others, read in place.
QString sharedFixtures();
// ../shared: the shared folder beside the checkout (fixtures, reference documents).
QString sharedDir();
// tests/fixtures: small files of our own.
QString testFixtures();
// tests/stubs: stand-in programs (xcrun, fastlane …).
QString stubsDir();
// The build folder (programs under bin/ and libexec/).
QString buildDir();
// The preloadable library that fakes a full disk (tests/support/EnospcShim.cpp).
QString enospcShim();
// Puts `dir` first on PATH for this process and its children.
void prependToPath(const QString &dir);
// The files below `root` (hidden ones included, folders left out) as paths relative to
// it, sorted.
QStringList filesBelow(const QString &root);
// Every file and folder below `root` as paths relative to it, a folder with "/" after it,
// a link as itself, sorted: two listings compare equal when nothing was made or removed.
QStringList entriesBelow(const QString &root);
// Calls `visit(file, number, line)` with every line of the C++ sources (*.h, *.cpp) below
// the given folders of the checkout ("core", "app" …), the file as a path from the top of
// the checkout, lines numbered from 1. Returns how many files were read; a file that could
// not be read fails the test and ends the walk.
int forEachSourceLine(const QStringList &topFolders,
                      const std::function<void(const QString &file, int number, const QString &line)> &visit);
// The permission bits (07777) of the item at `path`, a link itself rather than its
// target; -1 when there is none.
int fileMode(const QString &path);
// The bytes of the file at `path`, or "<missing>" when it cannot be read.
QByteArray fileContents(const QString &path);
// The JSON object in the file at `path`; empty when it cannot be read or holds none.
QJsonObject readJsonObject(const QString &path);
// Makes `home` this process's home folder as a new user's: HOME, with the folders
// "config", "cache" and "tmp" in it as XDG_CONFIG_HOME, XDG_CACHE_HOME and TMPDIR.
// False when a folder could not be made.
bool useFreshHome(const QString &home);

// Waits for `future` with the event loop running (secret stores answer through it) and
// gives its result; stops the test run when it has not finished after 30 seconds.
template <typename T>
T resultOf(QFuture<T> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 30'000))
        qFatal("a future did not finish");
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

} // namespace tsn::test

// Skips the test function when the shared real-world fixtures are not beside the checkout.
#define TSN_REQUIRE_SHARED_FIXTURES()                                                        \
    do {                                                                                     \
        if (!QFileInfo::exists(tsn::test::sharedFixtures()))                                 \
            QSKIP("shared fixtures folder not found beside the checkout");                   \
    } while (false)
