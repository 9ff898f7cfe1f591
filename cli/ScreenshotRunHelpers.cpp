/*
 * Does the file and simulator work of a screenshot run, with no state kept between calls: outcomes
 * come back as return values. backupLegacy() has to come before sortAttachments(), because filing
 * replaces images in the very folder the backup copies. resolveUDID() yields the udid that
 * applyStatusBar() needs. registerSelection() belongs after the filing, since it reads the image
 * names back from the library and adds those the upload selection lacks.
 */
#include "cli/ScreenshotRunHelpers.h"

#include "cli/ScreenshotsCommand.h"
#include "cli/XcodeTools.h"
#include "core/ScreenshotLibrary.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <filesystem>

namespace tsn::cli {

namespace {

// Goes through QFile::encodeName() so that std::filesystem gets the same bytes for a name that Qt
// itself uses on disk; umlauts in a project path depend on that.
std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

QString quoted(const QString &text)
{
    return QStringLiteral("„") + text + QStringLiteral("“");
}

// Reserves a new stamp folder first, then copies into it. The caller has to stop on Failed: the
// error text already tells the user that the run was aborted before anything was overwritten.
BackupResult backupLegacy(const QString &fastlaneDir, const QString &subfolder, const QDateTime &now)
{
    const QString source = fastlaneDir + QLatin1Char('/') + subfolder;
    const QDir sourceDir(source);
    // Hidden and system entries count as content, so a folder holding nothing but a dot file is
    // still backed up.
    if (!sourceDir.exists() || sourceDir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return {};

    const QString legacyName = subfolder + QLatin1String("_legacy");
    const QString parent = fastlaneDir + QLatin1Char('/') + legacyName;
    // Both the folder and the reason go into one German sentence, so each failing step below
    // reports in the same form.
    const auto failed = [](const QString &folder, const QString &reason) {
        return BackupResult{BackupResult::Outcome::Failed, folder,
                            QStringLiteral("Der alte Satz ließ sich nicht nach ") + folder
                                + QStringLiteral("/ sichern: ") + reason
                                + QStringLiteral(". Lauf abgebrochen, bevor etwas überschrieben wurde.")};
    };
    QString reason;
    if (!createFolder(parent, &reason, fastlaneDir))
        return failed(legacyName, reason);

    // Two runs within one second must not mix their backups: the stamp folder is reserved
    // by creating it, which fails when it is there already.
    const QString stamp = now.toUTC().toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1Char('-'));
    QString name;
    // The first try uses the bare stamp, the second appends "-2": for 2025-01-31T10:20:30Z the
    // names are 2025-01-31T10-20-30Z, then 2025-01-31T10-20-30Z-2.
    for (int attempt = 1;; ++attempt) {
        name = attempt == 1 ? stamp : stamp + QLatin1Char('-') + QString::number(attempt);
        if (QDir(parent).mkdir(name))
            break;
        // mkdir() gives no reason for a failure. A taken name is worth another try, while a name
        // that is still free means the folder cannot be created at all. exists() follows links and
        // is false for a dangling one, hence the extra isSymLink(). The limit of 1000 keeps the
        // loop finite.
        const QFileInfo taken(parent + QLatin1Char('/') + name);
        if (!(taken.exists() || taken.isSymLink()) || attempt >= 1000)
            return failed(legacyName + QLatin1Char('/') + name, QStringLiteral("Ordner lässt sich nicht anlegen"));
    }

    const QString folder = legacyName + QLatin1Char('/') + name;
    const QString target = parent + QLatin1Char('/') + name;
    // With an error_code the copy reports file system errors here instead of throwing them through
    // the caller.
    std::error_code error;
    // The contents are copied as they are (links stay links), the subfolder itself through
    // its real path, so that a linked library is backed up and not just its link.
    std::filesystem::copy(fsPath(QFileInfo(source).canonicalFilePath()), fsPath(target),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          error);
    if (error) {
        // The clean-up has its own error_code, so that `error` still holds the cause of the failed
        // copy when the message is built. Removing the target is allowed because this call created
        // it.
        std::error_code ignored;
        std::filesystem::remove_all(fsPath(target), ignored);
        return failed(folder, systemErrorText(error.value()));
    }
    return {BackupResult::Outcome::BackedUp, folder, {}};
}

// Collects every simulator of that name over all runtimes before looking at the hint, so a hint
// that matches nothing still leaves the first candidate as the answer.
std::optional<QString> pickSimulator(const QByteArray &listJson, const QString &device,
                                     const std::optional<QString> &runtimeHint)
{
    const QJsonDocument document = QJsonDocument::fromJson(listJson);
    const QJsonValue devices = document.object().value(QLatin1String("devices"));
    if (!document.isObject() || !devices.isObject())
        return std::nullopt;

    struct Candidate {
        QString udid;
        QString runtime;
    };
    QList<Candidate> candidates;
    const QJsonObject runtimes = devices.toObject();
    // The keys of "devices" are runtime identifiers, each with an array of simulators. A value
    // that is not an array converts to an empty one and adds nothing.
    for (auto it = runtimes.begin(); it != runtimes.end(); ++it) {
        for (const QJsonValue &entry : it.value().toArray()) {
            const QJsonObject object = entry.toObject();
            const QJsonValue udid = object.value(QLatin1String("udid"));
            // Comparing as JSON values makes an entry with a missing or non-string name simply
            // unequal. The match is exact: "iPhone 16" does not pick "iPhone 16 Pro".
            if (object.value(QLatin1String("name")) == QJsonValue(device) && udid.isString())
                candidates.append({udid.toString(), it.key()});
        }
    }
    if (candidates.isEmpty())
        return std::nullopt;

    if (runtimeHint) {
        // Runtime identifiers spell "iOS 18.2" as "iOS-18-2".
        QString identifierForm = *runtimeHint;
        identifierForm.replace(QLatin1Char(' '), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
        // Both spellings are tried as substrings, so the hint "iOS 18" becomes "iOS-18" and fits a
        // runtime ending in "iOS-18-2" as well as one ending in "iOS-18-5"; the earlier candidate
        // wins.
        for (const Candidate &candidate : candidates) {
            if (candidate.runtime.contains(*runtimeHint, Qt::CaseInsensitive)
                || candidate.runtime.contains(identifierForm, Qt::CaseInsensitive))
                return candidate.udid;
        }
    }
    return candidates.first().udid;
}

std::optional<QString> resolveUDID(const QString &device, const std::optional<QString> &runtimeHint)
{
    // The tool's exit status is not looked at: output that is not a JSON object ends as "no
    // simulator" in pickSimulator().
    return pickSimulator(XcodeTools::listSimulators().out.toUtf8(), device, runtimeHint);
}

void applyStatusBar(const QString &udid, const std::optional<ScreenshotConfig::StatusBar> &statusBar)
{
    // Defaults apply field by field: a configuration that sets just the time keeps it and still
    // gets 3 and 4 bars.
    const ScreenshotConfig::StatusBar bar = statusBar.value_or(ScreenshotConfig::StatusBar{});
    XcodeTools::overrideStatusBar(udid, bar.time.value_or(QStringLiteral("9:41")), bar.wifiBars.value_or(3),
                                  bar.cellularBars.value_or(4));
}

// Works through the manifest in its own order and keeps going after a bad attachment, so one
// missing image costs one warning and not the rest of the slot. An attachment ends up filed,
// counted as failed, or skipped; skipped ones appear in neither number.
FilingResult sortAttachments(const QString &rawDir, const QString &fastlaneDir, const QString &subfolder,
                             const ScreenshotConfig &config)
{
    FilingResult result;
    const QString manifestPath = rawDir + QLatin1String("/manifest.json");
    const std::optional<QByteArray> manifestBytes = readFile(manifestPath, FileKind::Json);
    const QJsonDocument manifest = QJsonDocument::fromJson(manifestBytes.value_or(QByteArray()));
    const QJsonArray entries = manifest.array();
    // An empty array passes, giving manifestRead with a count of 0. A missing file becomes empty
    // bytes, which parse to no array and so take the warning path.
    const bool wellFormed = manifest.isArray()
        && std::all_of(entries.begin(), entries.end(), [](const QJsonValue &entry) { return entry.isObject(); });
    if (!wellFormed) {
        result.warnings.append(QStringLiteral("⚠️  Kein/kaputtes Manifest unter ") + manifestPath + QLatin1Char('.'));
        return result;
    }
    result.manifestRead = true;

    QStringList knownFolders;
    for (const ScreenshotConfig::Locale &locale : config.locales)
        knownFolders.append(locale.folder);

    for (const QJsonValue &entry : entries) {
        for (const QJsonValue &item : entry.toObject().value(QLatin1String("attachments")).toArray()) {
            const QJsonObject attachment = item.toObject();
            const QJsonValue suggested = attachment.value(QLatin1String("suggestedHumanReadableName"));
            const QJsonValue exported = attachment.value(QLatin1String("exportedFileName"));
            // The suggested name carries the naming convention; the exported file name stands in
            // when there is none. The bytes are read from the exported name in either case.
            const QString name = suggested.isString() ? suggested.toString() : exported.toString();

            // Single underscores stay inside a part. With slot APP_IPHONE_67 configured,
            // "de__home_dark__APP_IPHONE_67_0.png" splits into "de", "home_dark" and
            // "APP_IPHONE_67_0.png" and is filed as de/home_dark_iphone67.png.
            const QStringList parts = name.split(QLatin1String("__"));
            if (parts.size() < 3 || !knownFolders.contains(parts.at(0)) || !exported.isString())
                continue;
            QString ascType = parts.at(2);
            // A prefix test, because the third part may carry an index or extension after the
            // display type. The first hit ends the search, so the order of the configured slots
            // decides when one type is a prefix of another.
            for (const ScreenshotConfig::Slot &slot : config.slots) {
                if (parts.at(2).startsWith(slot.ascType)) {
                    ascType = slot.ascType;
                    break;
                }
            }

            // Every name that becomes part of a path must stay one component: the view and
            // the test-chosen display type name the target, the export names the source.
            const QString target = parts.at(1) + QLatin1Char('_') + slotSuffix(ascType) + QLatin1String(".png");
            const QString exportedName = exported.toString();
            // The language folder is not in this list, as it has already been matched against the
            // configured folders.
            const QString components[] = {parts.at(1), target, exportedName};
            const auto unsafe = std::find_if_not(std::begin(components), std::end(components),
                                                 [](const QString &component) { return isSafeFileName(component); });
            if (unsafe != std::end(components)) {
                result.warnings.append(QStringLiteral("⚠️  Attachment ") + quoted(name) + QStringLiteral(" übersprungen: ")
                                       + quoted(*unsafe) + QStringLiteral(" ist kein einfacher Dateiname."));
                continue;
            }

            const QString shown = subfolder + QLatin1Char('/') + parts.at(0) + QLatin1Char('/') + target;
            QString error;
            const FileRead image = readFileChecked(rawDir + QLatin1Char('/') + exportedName, FileKind::Image);
            if (image.status == FileRead::Status::Missing) {
                error = QStringLiteral("Exportdatei ") + quoted(exportedName) + QStringLiteral(" fehlt");
            } else if (!image.ok()) {
                error = QStringLiteral("Exportdatei ") + quoted(exportedName) + QStringLiteral(" nicht lesbar (")
                    + image.error + QLatin1Char(')');
            } else if (ScreenshotLibrary::fileImage(image.bytes, fastlaneDir, subfolder, parts.at(0), target, &error)) {
                // The `continue` skips the failure bookkeeping below, which the three error
                // branches share. Each stored attachment counts, so two that map to the same
                // target add 2.
                ++result.count;
                continue;
            }
            ++result.failed;
            result.warnings.append(QStringLiteral("⚠️  ") + shown + QStringLiteral(" nicht abgelegt: ") + error
                                   + QLatin1Char('.'));
        }
    }
    return result;
}

bool registerSelection(const QString &fastlaneDir, const QString &subfolder, const QStringList &folders,
                       QString *error, QString *notice)
{
    // Runs inside ScreenshotSelectionStore::update(), on the selection that call hands in. It must
    // therefore change `selection` alone and not load or save one itself.
    const auto extend = [&](ScreenshotSelection &selection) {
        for (const QString &folder : folders) {
            const QStringList images = ScreenshotLibrary::imageURLs(fastlaneDir, folder, subfolder);
            // Has to come before selection[folder], since that access would create an empty entry
            // for a language without images.
            if (images.isEmpty())
                continue;
            QStringList &entry = selection[folder];
            for (const QString &image : images) {
                const QString name = lastPathComponent(image);
                // Checking before appending keeps existing entries in their order and makes a
                // repeated run harmless: an entry b, a with library images a, b, c becomes b, a,
                // c.
                if (!entry.contains(name))
                    entry.append(name);
            }
        }
    };
    return ScreenshotSelectionStore::update(fastlaneDir, extend, error, notice);
}

} // namespace tsn::cli
