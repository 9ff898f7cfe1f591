/*
 * Looks options up in a command's word list, writes its output and resolves the paths it was
 * given. A missing project or a bad locale ends the command through fail(). Output goes through C
 * stdio, and the reason of the first failed write to standard output is kept in one variable that
 * outputError() reports, so that call belongs after a command's last print. Project paths pass
 * through absolutePath() first, and the checks on their last component rely on its cleaned form.
 */
#include "cli/CommandLine.h"

#include "core/AppStoreLocales.h"

#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QDir>
#include <QDirIterator>

#include <cerrno>
#include <cstdio>
#include <pwd.h>

namespace tsn::cli {

void fail(const QString &message, int code)
{
    throw CliFailure(message, code);
}

std::optional<QString> value(QStringView key, const QStringList &args)
{
    const qsizetype index = args.indexOf(key);
    if (index < 0 || index + 1 >= args.size())
        return std::nullopt;
    return args.at(index + 1);
}

QString requiredProject(const QStringList &args)
{
    std::optional<QString> project = value(u"--project", args);
    if (!project)
        fail(QStringLiteral("--project fehlt"), 2);
    return *std::move(project);
}

std::optional<QString> localeOption(const QStringList &args)
{
    std::optional<QString> locale = value(u"--locale", args);
    if (locale && !isCleanName(*locale))
        fail(QStringLiteral("--locale '") + escapedControlCharacters(*locale)
                 + QStringLiteral("' ist kein einzelner Ordnername (z. B. de-DE)."),
             2);
    // The name has passed isCleanName() by now, so this message quotes it without escaping.
    if (locale && !isLanguageFolder(*locale))
        fail(QStringLiteral("--locale '") + *locale
                 + QStringLiteral("' ist keine Sprache: fastlane hält in diesem Ordner eigene Daten."),
             2);
    return locale;
}

bool hasFlag(QStringView flag, const QStringList &args)
{
    return args.contains(flag);
}

namespace {

// The reason of the first write to standard output that failed; 0 while none has.
int firstOutputErrno = 0;

void noteOutputFailure()
{
    // Later failures keep the first reason. One that left errno at 0 is stored as EIO, because 0
    // means that no write has failed.
    if (firstOutputErrno == 0)
        firstOutputErrno = errno != 0 ? errno : EIO;
}

} // namespace

void printRaw(const QByteArray &bytes)
{
    // Cleared so that a failure is not blamed on an errno left by an earlier call. stdio may only
    // buffer the bytes, so a full disk can first show up in flushOutput().
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        noteOutputFailure();
}

void printLine(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.append('\n');
    printRaw(bytes);
}

void flushOutput()
{
    errno = 0;
    if (std::fflush(stdout) != 0)
        noteOutputFailure();
}

namespace {

// The line feeds of a message are its own (a help text); the rest of what it quotes must
// not reach the terminal as a command.
QString visibleLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = escapedControlCharacters(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void printWarning(const QString &text)
{
    flushOutput();
    const QByteArray bytes = visibleLines(text).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void printFailure(const QString &message)
{
    const QByteArray line = "Fehler: " + visibleLines(message).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

std::optional<QString> outputError()
{
    flushOutput();
    // The stream's error flag stays set, so this also catches a failed write that did not go
    // through printRaw().
    if (std::ferror(stdout))
        noteOutputFailure();
    if (firstOutputErrno == 0)
        return std::nullopt;
    return systemErrorText(firstOutputErrno);
}

QString expandTilde(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0)
        slash = path.size();
    // For "~bob/x" the slash is at 4, so the user is "bob" and "/x" is kept as the rest; for "~/x"
    // it is at 1 and the user is empty. Without a slash the whole word after "~" is the user and
    // the rest is empty.
    const QString user = path.mid(1, slash - 1);
    QString home;
    if (user.isEmpty()) {
        home = QDir::homePath();
    } else {
        const passwd *entry = ::getpwnam(user.toLocal8Bit().constData());
        if (!entry || !entry->pw_dir)
            return path; // no such user: the shell leaves the word alone
        home = QString::fromLocal8Bit(entry->pw_dir);
    }
    return home + path.mid(slash);
}

QString absolutePath(const QString &path)
{
    const QString expanded = expandTilde(path);
    if (QDir::isAbsolutePath(expanded))
        return QDir::cleanPath(expanded);
    return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + expanded);
}

namespace {

// Expects a cleaned path: after a trailing slash the last section would be empty and the folder
// would not be recognised.
bool namesFastlaneFolder(const QString &path)
{
    return path.section(QLatin1Char('/'), -1) == QLatin1String("fastlane");
}

} // namespace

QString fastlaneDir(const QString &project)
{
    const QString path = absolutePath(project);
    if (namesFastlaneFolder(path))
        return path;
    // The root already ends in a slash, so appending would give "//fastlane".
    return path == QLatin1String("/") ? QStringLiteral("/fastlane") : path + QLatin1String("/fastlane");
}

QString projectRoot(const QString &project)
{
    const QString path = absolutePath(project);
    if (namesFastlaneFolder(path)) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // In "/fastlane" the last slash is at 0, where left(0) would give an empty path instead of
        // the root.
        return slash <= 0 ? QStringLiteral("/") : path.left(slash);
    }
    return path;
}

QStringList findXcodeprojs(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A name that is only ".xcodeproj" is a hidden file without an extension.
        if (dot > 0 && QStringView(name).mid(dot + 1) == QLatin1String("xcodeproj"))
            found.append(it.filePath());
    }
    // QDirIterator promises no order; sorting keeps a caller's choice of the first match
    // repeatable.
    found.sort();
    return found;
}

} // namespace tsn::cli
