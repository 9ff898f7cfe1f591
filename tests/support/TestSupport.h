#pragma once
#include <QString>
#include <QTest>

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
// The permission bits (07777) of the item at `path`, a link itself rather than its
// target; -1 when there is none.
int fileMode(const QString &path);

} // namespace tsn::test

// Skips the test function when the shared real-world fixtures are not beside the checkout.
#define TSN_REQUIRE_SHARED_FIXTURES()                                                        \
    do {                                                                                     \
        if (!QFileInfo::exists(tsn::test::sharedFixtures()))                                 \
            QSKIP("shared fixtures folder not found beside the checkout");                   \
    } while (false)
