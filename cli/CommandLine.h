#pragma once
#include "core/ScreenshotSets.h"
#include "core/support/Error.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// What every command of `tessarin` shares: the failure routine with the tool's exit
// statuses, option lookup, output and the resolution of "--project".
namespace tsn::cli {

// The most images of one display type in a language's upload selection.
inline constexpr int maxPerDevice = ScreenshotSets::maxPerSet;

// A command ended early. main() writes "Fehler: " and the message to standard error and
// exits with code(): 1 when the operation failed, 2 when the call itself is wrong.
class CliFailure : public Error {
public:
    CliFailure(QString message, int code) : Error(std::move(message)), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// Never returns: throws CliFailure, which main() turns into the error line and the status.
[[noreturn]] void fail(const QString &message, int code);

// The word right after the first occurrence of `key`, used as it is (also when it begins
// with "--"); nothing when the key is absent or its first occurrence is the last word.
std::optional<QString> value(QStringView key, const QStringList &args);

// The "--project" value; fails with "--project fehlt" (status 2) when it is missing.
QString requiredProject(const QStringList &args);

// The "--locale" value, or nothing when it is absent. It names a folder of the project, so
// a value that is not one plain folder name ("../x", "a/b", "", "de-DE " or one with a
// control character), or one of fastlane's own folders ("default", "android" …,
// isLanguageFolder), fails with status 2 before any file is touched; codes outside the
// App Store's list are accepted.
std::optional<QString> localeOption(const QStringList &args);

// A flag is on when any word equals it exactly.
bool hasFlag(QStringView flag, const QStringList &args);

// Writes the text and one line feed to standard output, as UTF-8.
void printLine(const QString &text);
// Writes the bytes to standard output as they are.
void printRaw(const QByteArray &bytes);
// Writes the text and one line feed to standard error, after what standard output holds.
// Warnings and failures quote files, folders and tools' answers, so every control
// character but the line feeds of the text itself is written visibly (\x1B …).
void printWarning(const QString &text);
// The failure line: "Fehler: " and the message to standard error in one write, so that an
// interleaved reader sees whole lines; control characters as in printWarning().
void printFailure(const QString &message);

// Sends what standard output holds on at once (progress the user follows live).
void flushOutput();
// Flushes standard output; the system's reason when that or an earlier write failed (a
// full disk, a closed pipe), so that a command never reports success for output that got
// lost.
std::optional<QString> outputError();

// A leading "~" or "~/" becomes the home folder, "~name" that user's home folder, as the
// shell expands it; any other text is returned unchanged.
QString expandTilde(const QString &path);

// Absolute, cleaned path of a user-typed path after tilde expansion; a relative path is
// taken relative to the current working directory.
QString absolutePath(const QString &path);

// The fastlane folder a "--project" text names: the folder itself when its last component
// is exactly "fastlane", else its "fastlane" subfolder. Nothing is checked on disk.
QString fastlaneDir(const QString &project);
// The project folder a "--project" text names: the parent of a "fastlane" folder, else the
// folder itself. Nothing is checked on disk.
QString projectRoot(const QString &project);

// The entries of `folder` whose extension is exactly "xcodeproj", in plain name order; empty
// when there is none or the folder cannot be listed. Not recursive.
QStringList findXcodeprojs(const QString &folder);

} // namespace tsn::cli
