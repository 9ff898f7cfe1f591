#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Child processes of the screenshot run: Xcode's tools reached through "xcrun", started as
// "/usr/bin/env" with an argument list, never through a shell. Every call blocks until the
// child has ended; the tool has no event loop. Single-threaded.
namespace tsn::cli {

struct ShellResult {
    bool ok = false; // exit status 0
    QString out;     // standard output; empty when it is not valid UTF-8
};

// Runs `command` with `arguments` and waits for it. `environment`, when given, replaces the
// inherited one. Standard error is discarded. A child that cannot be started, or that
// dies of a signal, gives ok false and an empty out.
ShellResult shell(const QString &command, const QStringList &arguments,
                  const std::optional<QProcessEnvironment> &environment = std::nullopt);

// Runs `command` with its standard output and standard error joined and hands every line
// to `onLine` as it arrives: the bytes before each line feed, decoded as UTF-8 (a line
// that is not valid UTF-8 comes as the empty text; one longer than
// LineBuffer::maxLineBytes comes in pieces). Bytes after the last line feed are dropped.
// Returns the exit status, or nothing when the child could not be started or died of a
// signal.
std::optional<int> streamLines(const QString &command, const QStringList &arguments,
                               const QProcessEnvironment &environment,
                               const std::function<void(const QString &line)> &onLine);

// The calls of the run, one function per child process.
namespace XcodeTools {

// True when "xcrun" is found on PATH, where "/usr/bin/env" looks for it.
bool isAvailable();

// The simulator list as JSON text ("simctl list devices available --json").
ShellResult listSimulators();
bool boot(const QString &udid);
bool uninstall(const QString &udid, const QString &bundleID);
bool overrideStatusBar(const QString &udid, const QString &time, int wifiBars, int cellularBars);

// "xcodebuild test" of one UI-test target on one simulator, writing its result bundle to
// `resultBundle`; output lines as streamLines() delivers them.
std::optional<int> test(const QString &scheme, const QString &udid, const QString &testTarget,
                        const QString &resultBundle, const QProcessEnvironment &environment,
                        const std::function<void(const QString &line)> &onLine);

// Writes the attachments of a result bundle and their "manifest.json" to `outputFolder`.
bool exportAttachments(const QString &resultBundle, const QString &outputFolder);

} // namespace XcodeTools

} // namespace tsn::cli
