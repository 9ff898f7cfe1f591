#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

// Child processes of the screenshot run: Xcode's tools reached through "xcrun", started as
// "/usr/bin/env" with an argument list, never through a shell. Every call blocks until the
// child has ended or its deadline passed; the tool has no event loop. Single-threaded.
namespace tsn::cli {

struct ShellResult {
    bool ok = false;       // exit status 0
    QString out;           // standard output; empty when it is not valid UTF-8
    bool timedOut = false; // ended at the deadline (ok false, out empty)
};

// More standard output than this ends the child as a failure: no answer of these tools
// comes near it, and a child gone astray cannot fill the tool's memory.
inline constexpr qint64 maxShellOutputBytes = 32 * 1024 * 1024;

// Runs `command` with `arguments` and waits for it, at most `deadline`: then the child gets
// SIGTERM, SIGKILL two seconds later, and the call fails with timedOut and a warning on
// standard error that names the call. `environment`, when given, replaces the inherited
// one. Standard error is discarded. A child that cannot be started, dies of a signal or
// writes more than maxShellOutputBytes gives ok false and an empty out.
ShellResult shell(const QString &command, const QStringList &arguments, std::chrono::milliseconds deadline,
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
// `resultBundle`; output lines as streamLines() delivers them. It has no deadline: a run
// takes as long as its shots do, shows each line as it comes and ends with Ctrl-C.
std::optional<int> test(const QString &scheme, const QString &udid, const QString &testTarget,
                        const QString &resultBundle, const QProcessEnvironment &environment,
                        const std::function<void(const QString &line)> &onLine);

// Writes the attachments of a result bundle and their "manifest.json" to `outputFolder`.
bool exportAttachments(const QString &resultBundle, const QString &outputFolder);

} // namespace XcodeTools

} // namespace tsn::cli
