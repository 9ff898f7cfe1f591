/*
 * Finds the folder with the legal texts and picks the string table for a locale. locate() tries
 * the candidate folders in order, and shared() keeps the result for the whole process. strings()
 * then goes through localizationFolder(), which falls back to the base table when the language has
 * no folder of its own.
 */
#include "app/legal/LegalBundle.h"

#include "app/legal/LegalStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace tsn {

namespace {

// What the platform accepts as a bundle: a folder it can read.
bool opens(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable();
}

QString programFolder()
{
    // applicationDirPath() needs an application object; without one the folder is empty and
    // locate() skips it.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

QString resourcesFolder()
{
    const QString program = programFolder();
    if (program.isEmpty())
        return {};
#ifdef Q_OS_MACOS
    return QDir::cleanPath(program + QStringLiteral("/../Resources"));
#else
    // A program in /usr/bin gives /usr/share/TessarinStudio.
    return QDir::cleanPath(program + QStringLiteral("/../share/TessarinStudio"));
#endif
}

} // namespace

const LegalBundle &LegalBundle::shared()
{
    // The result is final, so a first call before the application object exists searches only the
    // compiled-in copy.
    static const LegalBundle bundle = locate(defaultCandidates());
    return bundle;
}

LegalBundle LegalBundle::locate(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        // QDir takes an empty path as the working directory, so without this check a bundle lying
        // there could be picked up.
        if (candidate.isEmpty())
            continue;
        const QString folder = QDir(candidate).filePath(folderName);
        if (opens(folder))
            return LegalBundle(folder);
    }
    return LegalBundle(QString());
}

QStringList LegalBundle::defaultCandidates()
{
    // The resource root: where the copy compiled into the program lies.
    return {resourcesFolder(), QStringLiteral(":/"), programFolder()};
}

QString LegalBundle::languageCode(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("en");
    return QLocale::languageToCode(language);
}

QString LegalBundle::localizationFolder(const QLocale &locale) const
{
    if (!isFound())
        return {};
    const QString folder = QDir(m_path).filePath(languageCode(locale) + QStringLiteral(".lproj"));
    // For de_AT this is the "de.lproj" folder if it opens, otherwise the bundle folder itself.
    return opens(folder) ? folder : m_path;
}

LegalStrings LegalBundle::strings(const QLocale &locale) const
{
    if (!isFound())
        return {};
    return LegalStrings::read(QDir(localizationFolder(locale)).filePath(tableName));
}

} // namespace tsn
