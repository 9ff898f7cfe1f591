/*
 * Keeps a project's choice of screenshots to upload in a JSON file and works out from it which
 * files of a locale folder go to the store. Changes run through update(), which under the lock
 * reads the file, applies the caller's edit and hands the result to save(); save() takes no lock
 * itself. For an upload, the stored names meet the folder's listing and its superseded originals
 * in effectiveFilenames(), which either follows the locale's entry or falls back to a capped
 * default. The free functions at the end prepare edited selections and number the chosen images.
 */
#include "core/ScreenshotSelectionStore.h"

#include "core/ScreenshotLibrary.h"
#include "core/support/FileLock.h"
#include "core/support/Files.h"
#include "core/support/Json.h"
#include "core/support/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tsn {

namespace {

QString selectionFolder(const QString &fastlaneDirectory)
{
    return fastlaneDirectory + QStringLiteral("/tessarinstudio");
}

QString selectionFile(const QString &fastlaneDirectory)
{
    return selectionFolder(fastlaneDirectory) + QStringLiteral("/upload-selection.json");
}

// All or nothing: one value that is not an array, or one element that is not a string, rejects the
// whole file. Skipping just the bad part would let the next update() write the remainder back and
// lose it for good. An empty object is valid and gives an empty selection.
std::optional<ScreenshotSelection> decoded(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    ScreenshotSelection selection;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it->isArray())
            return std::nullopt;
        QStringList names;
        for (const QJsonValue &name : it->toArray()) {
            if (!name.isString())
                return std::nullopt;
            names.append(name.toString());
        }
        selection.insert(it.key(), names);
    }
    return selection;
}

QStringList withoutRepeats(const QStringList &names)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &name : names) {
        if (!seen.contains(name)) {
            seen.insert(name);
            result.append(name);
        }
    }
    return result;
}

} // namespace

namespace ScreenshotSelectionStore {

SelectionFile read(const QString &fastlaneDirectory)
{
    SelectionFile file;
    file.path = selectionFile(fastlaneDirectory);
    const FileRead bytes = readFileChecked(file.path, FileKind::Json);
    // A missing file is no error: the result keeps its default state Missing and an empty
    // selection.
    if (bytes.status == FileRead::Status::Missing)
        return file;
    // Stays unset both when the bytes could not be read and when they do not decode, so the two
    // failures share the Unreadable branch; bytes.ok() then picks the reason for the message.
    std::optional<ScreenshotSelection> selection;
    if (bytes.ok())
        selection = decoded(bytes.bytes);
    if (!selection) {
        file.state = SelectionFile::State::Unreadable;
        file.error = QStringLiteral("Upload-Auswahl nicht lesbar: %1 (%2)")
                         .arg(file.path, bytes.ok() ? QStringLiteral("kein JSON-Objekt aus Listen von Dateinamen")
                                                    : bytes.error);
        return file;
    }
    file.state = SelectionFile::State::Read;
    file.selection = std::move(*selection);
    return file;
}

ScreenshotSelection load(const QString &fastlaneDirectory)
{
    return read(fastlaneDirectory).selection;
}

bool save(const ScreenshotSelection &selection, const QString &fastlaneDirectory, QString *error,
          QString *reason)
{
    QJsonObject object;
    for (auto it = selection.cbegin(); it != selection.cend(); ++it)
        object.insert(it.key(), QJsonArray::fromStringList(it.value()));
    const QString path = selectionFile(fastlaneDirectory);
    QString why;
    // The folder has to exist before the file can be written. The && stops at the first failure,
    // so `why` holds the reason of the step that failed.
    if (createFolder(selectionFolder(fastlaneDirectory), &why, fastlaneDirectory)
        && writeJson(path, object, JsonStyle::Pretty, &why, WriteOptions::inside(fastlaneDirectory)))
        return true;
    if (error)
        *error = QStringLiteral("Upload-Auswahl konnte nicht gespeichert werden: %1 (%2)").arg(path, why);
    if (reason)
        *reason = why;
    return false;
}

// The lock has a file of its own, which stays in place while save() replaces the selection file or
// update() moves it aside. The caller has to hold the returned pointer for as long as it needs the
// lock.
std::unique_ptr<FileLock> lock(const QString &fastlaneDirectory, QString *error)
{
    return FileLock::acquire(selectionFolder(fastlaneDirectory) + QStringLiteral("/upload-selection.lock"),
                             std::chrono::seconds(10), error, fastlaneDirectory);
}

bool update(const QString &fastlaneDirectory, const std::function<void(ScreenshotSelection &)> &change,
            QString *error, QString *notice, SelectionFile::State *state)
{
    QString reason;
    const std::unique_ptr<FileLock> held = lock(fastlaneDirectory, &reason);
    if (!held) {
        if (error)
            *error = QStringLiteral("Upload-Auswahl konnte nicht gespeichert werden: %1 (%2)")
                         .arg(selectionFile(fastlaneDirectory), reason);
        return false;
    }
    // Read only once the lock is held; a selection read earlier could miss another writer's change
    // and overwrite it.
    SelectionFile file = read(fastlaneDirectory);
    if (file.state == SelectionFile::State::Unreadable) {
        const std::optional<QString> aside = moveAside(file.path, &reason);
        // Giving up here, before `change` runs, leaves the unreadable file where it is.
        if (!aside) {
            if (error)
                *error = file.error + QStringLiteral(", und sie ließ sich nicht beiseitelegen (") + reason
                    + QStringLiteral("). Nichts gespeichert.");
            return false;
        }
        // Set before the save, so a caller can get a notice together with a false result: the old
        // file has moved by then, whatever the save does.
        if (notice)
            *notice = file.error + QStringLiteral(". Sie liegt jetzt als %1 daneben; die neue Auswahl beginnt leer.")
                                       .arg(QFileInfo(*aside).fileName());
    }
    const ScreenshotSelection before = file.selection;
    change(file.selection);
    // A change that changes nothing writes nothing: no churn for those who follow the file.
    if (file.state != SelectionFile::State::Unreadable && file.selection == before) {
        if (state)
            *state = file.state;
        return true;
    }
    if (!save(file.selection, fastlaneDirectory, error))
        return false;
    // Also Read when the file was missing or moved aside, since the save has just created it.
    if (state)
        *state = SelectionFile::State::Read;
    return true;
}

QStringList effectiveFilenames(const QString &locale, const ScreenshotSelection &selection,
                               const QString &fastlaneDirectory, const QString &subfolder)
{
    // A locale from the file becomes a folder name: "../x" must not reach another folder.
    if (!isSafeFileName(locale))
        return {};
    const QStringList images = ScreenshotLibrary::imageURLs(fastlaneDirectory, locale, subfolder);
    const QString folder = fastlaneDirectory + QLatin1Char('/') + subfolder + QLatin1Char('/') + locale;
    return effectiveFilenames(locale, selection, images, ScreenshotLibrary::supersededOriginals(images),
                              ScreenshotSets::setsInFolder(folder));
}

QStringList effectiveFilenames(const QString &locale, const ScreenshotSelection &selection,
                               const QStringList &images, const QSet<QString> &superseded,
                               const ScreenshotSets::SetOf &setOf)
{
    if (!isSafeFileName(locale))
        return {};
    // Reduced to bare names because the selection and `superseded` hold names, while `images` may
    // hold paths.
    QStringList availableNames;
    for (const QString &image : images)
        availableNames.append(QFileInfo(image).fileName());
    const QSet<QString> available(availableNames.cbegin(), availableNames.cend());

    // Looking for the entry itself keeps two cases apart: no entry takes the default below,
    // whereas an entry with an empty list passes through the later loop and gives nothing.
    const auto entry = selection.constFind(locale);
    if (entry == selection.cend()) {
        QStringList result;
        for (const QString &name : std::as_const(availableNames)) {
            if (!superseded.contains(name))
                result.append(name);
        }
        // The store would refuse a set past its cap: nobody chose these, so the first ones go.
        return ScreenshotSets::withinCap(result, setOf);
    }
    QStringList result;
    // Originals are swapped before the check against the folder. With the entry "a.png", "b.png",
    // a folder holding "a.png" and "a-store.png", and "a.png" superseded, the first name becomes
    // "a-store.png" and "b.png" is dropped for want of a file.
    for (const QString &name : followingSupersededStoreVariants(*entry, superseded, available)) {
        if (isSafeFileName(name) && available.contains(name))
            result.append(name);
    }
    return result;
}

QMap<QString, int> setsOverCap(const QString &locale, const ScreenshotSelection &selection,
                               const QStringList &images, const QSet<QString> &superseded,
                               const ScreenshotSets::SetOf &setOf)
{
    // Assigning no set to a name keeps the default branch from cutting the list to the cap;
    // otherwise overfull() would have nothing left to report. With an entry the function is not
    // asked at all.
    const auto uncapped = [](const QString &) { return std::optional<QString>(); };
    const QStringList asked = effectiveFilenames(locale, selection, images, superseded, uncapped);
    return ScreenshotSets::overfull(asked, setOf);
}

QStringList effectiveURLs(const QString &locale, const ScreenshotSelection &selection,
                          const QString &fastlaneDirectory, const QString &subfolder)
{
    const QString folder = fastlaneDirectory + QLatin1Char('/') + subfolder + QLatin1Char('/') + locale;
    QStringList paths;
    // An unsafe locale yields no names, so the folder text built above is then never used.
    for (const QString &name : effectiveFilenames(locale, selection, fastlaneDirectory, subfolder))
        paths.append(folder + QLatin1Char('/') + name);
    return paths;
}

QStringList followingSupersededStoreVariants(const QStringList &names,
                                             const QSet<QString> &hiddenOriginals,
                                             const QSet<QString> &available)
{
    // The image that stands for a capture: the one of its images that is available and
    // not superseded itself (its store variant, its framed image).
    QHash<QString, QString> standInOf;
    if (!hiddenOriginals.isEmpty()) {
        QStringList candidates;
        for (const QString &name : available) {
            if (!hiddenOriginals.contains(name))
                candidates.append(name);
        }
        candidates.sort(); // the same stand-in whatever the set's order
        for (const QString &name : std::as_const(candidates)) {
            const QString capture = ScreenshotLibrary::captureOf(name);
            // The first candidate in sort order wins, unless the capture's direct store variant
            // turns up, which replaces it. With "shot_framed-store.png" and "shot_framed.png" both
            // available, the former stands for "shot.png", as "-" sorts before ".".
            if (!standInOf.contains(capture) || name == ScreenshotLibrary::storeVariantName(capture))
                standInOf.insert(capture, name);
        }
    }
    QStringList taken;
    for (const QString &name : names) {
        // Only a ".png" capture has images made from it.
        if (!hiddenOriginals.contains(name) || !name.endsWith(QLatin1String(".png"))) {
            taken.append(name);
            continue;
        }
        const auto standIn = standInOf.constFind(ScreenshotLibrary::captureOf(name));
        if (standIn != standInOf.cend())
            taken.append(*standIn);
    }
    // Repeats are removed after the swap because the swap can create them: "shot.png",
    // "shot-store.png" turns into "shot-store.png" twice when the original is superseded.
    return withoutRepeats(taken);
}

} // namespace ScreenshotSelectionStore

// A locale's list in `update` replaces the old one as a whole, without merging. An empty list is
// stored as an empty entry, which means that nothing is uploaded, not that the default returns.
ScreenshotSelection deduplicatedSelection(const ScreenshotSelection &selection,
                                          const ScreenshotSelection &update)
{
    ScreenshotSelection result = selection;
    for (auto it = update.cbegin(); it != update.cend(); ++it) {
        QStringList names = withoutRepeats(it.value());
        ScreenshotLibrary::sortInUploadOrder(names);
        result.insert(it.key(), names);
    }
    return result;
}

QMap<QString, int> selectionNumbers(const QStringList &names, const QMap<QString, QString> &groups)
{
    QMap<QString, int> numbers;
    QHash<QString, int> counters;
    for (const QString &name : names) {
        const auto group = groups.constFind(name);
        if (group == groups.cend() || numbers.contains(name))
            continue;
        // A group's counter starts at 0 on first use and is raised before it is stored. Names a,
        // b, c with a and c in one group and b in another get 1, 1 and 2. Skipped names do not
        // raise a counter, so the numbers have no gaps.
        numbers.insert(name, ++counters[*group]);
    }
    return numbers;
}

} // namespace tsn
