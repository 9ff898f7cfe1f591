#include "cli/SelectionCommands.h"

#include "cli/CommandLine.h"
#include "core/ImageHeader.h"
#include "cli/ScreenshotsCommand.h"
#include "core/AppleScreenshotSpec.h"
#include "core/ScreenshotDevice.h"
#include "core/ScreenshotLibrary.h"
#include "core/ScreenshotSelectionStore.h"
#include "core/ScreenshotSets.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <functional>

namespace tsn::cli {

namespace {

const QString libraryFolder = QStringLiteral("screenshots");

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString requiredLocale(const QStringList &args)
{
    const std::optional<QString> locale = localeOption(args);
    if (!locale)
        fail(QStringLiteral("--locale fehlt"), 2);
    return *locale;
}

// Changes the selection under its lock; a broken selection file is moved aside first, and
// the user is told where it went.
void updateSelection(const QString &fastlane, const std::function<void(ScreenshotSelection &)> &change)
{
    QString error;
    QString notice;
    const bool saved = ScreenshotSelectionStore::update(fastlane, change, &error, &notice);
    if (!notice.isEmpty())
        printWarning(QStringLiteral("⚠️  ") + notice);
    if (!saved)
        fail(error, 1);
}

struct OrderedImage {
    QString item; // the list item as typed, trimmed
    QString path; // absolute
    QString name;
};

QList<OrderedImage> orderedImages(const QString &ordered)
{
    QList<OrderedImage> images;
    for (const QString &piece : ordered.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = piece.trimmed();
        if (!item.isEmpty())
            images.append({item, absolutePath(item), {}});
    }
    if (images.isEmpty())
        fail(QStringLiteral("--ordered ist leer"), 2);
    for (OrderedImage &image : images) {
        const QFileInfo info(image.path);
        if (!info.exists())
            fail(QStringLiteral("Datei nicht gefunden: ") + image.item, 1);
        // A FIFO or device would block or never end the copy.
        if (!info.isFile())
            fail(QStringLiteral("Keine normale Datei: ") + image.item, 1);
        image.name = lastPathComponent(image.path);
        const qsizetype dot = image.name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 ? image.name.mid(dot + 1).toLower() : QString();
        if (extension != QLatin1String("png") && extension != QLatin1String("jpg")
            && extension != QLatin1String("jpeg"))
            fail(QStringLiteral("Keine Bilddatei: ") + image.item, 1);
    }
    QSet<QString> names;
    for (const OrderedImage &image : std::as_const(images)) {
        if (names.contains(image.name))
            fail(QStringLiteral("Doppelte Dateinamen in --ordered, die Namen müssen eindeutig sein."), 1);
        names.insert(image.name);
    }
    return images;
}

struct SlotCounts {
    QMap<QString, int> byType; // ascType → images; QMap keeps the types in code-point order
    int others = 0;            // no readable size or no slot
};

SlotCounts countSlots(const QList<OrderedImage> &images)
{
    SlotCounts counts;
    for (const OrderedImage &image : images) {
        const std::optional<QSize> size = pixelSize(image.path);
        const auto slot = size ? AppleScreenshotSpec::slot(size->width(), size->height()) : std::nullopt;
        if (slot)
            ++counts.byType[slot->ascType];
        else
            ++counts.others;
    }
    return counts;
}

// Puts a copy of `source` at `target` through a temporary file beside it, so that an
// earlier image of that name stays whole until the copy is complete; nothing is written
// outside `anchor`. The copy keeps the source's modification date, which decides
// whether a store variant supersedes its original.
bool copyOver(const QString &source, const QString &target, const QString &anchor, QString *reason)
{
    const std::optional<QByteArray> bytes = readFile(source, FileKind::Image, reason);
    if (!bytes)
        return false;
    if (!writeFileAtomically(target, *bytes, reason, WriteOptions::inside(anchor)))
        return false;
    setModificationTime(target, QFileInfo(source).lastModified());
    return true;
}

bool isSameFile(const QString &a, const QString &b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// One image of a locale folder as status shows it.
struct StatusImage {
    std::optional<QSize> size;
    std::optional<AppleScreenshotSpec::Slot> slot;
    ScreenshotDevice device = ScreenshotDevice::Other;
};

// The device an image is listed under. Numbers run within a set, as the media browser
// numbers them: where a device's images fill several sets, each names its set, and an
// image that fits no slot is numbered in a group of its own and says so.
QString statusLabel(const StatusImage &image, bool deviceHasSeveralSets)
{
    if (image.slot)
        return deviceHasSeveralSets ? rawValue(image.device) + QLatin1Char(' ') + image.slot->ascType
                                    : rawValue(image.device);
    if (!image.size)
        return rawValue(image.device) + QStringLiteral(" (Größe unbekannt)");
    return rawValue(image.device) + QStringLiteral(" (") + ScreenshotSets::sizeText(image.size)
        + QStringLiteral(", kein Apple-Format)");
}

// The count line of one locale, its selected images numbered as the media browser numbers
// them (within their set), and each set over the store's cap.
void printLocaleStatus(const QString &fastlane, const QString &subfolder, const QString &locale,
                       const ScreenshotSelection &selection, int count)
{
    const QStringList paths =
        isSafeFileName(locale) ? ScreenshotLibrary::imageURLs(fastlane, locale, subfolder) : QStringList();
    QHash<QString, StatusImage> images;
    for (const QString &path : paths) {
        StatusImage image;
        image.size = pixelSize(path);
        if (image.size)
            image.slot = AppleScreenshotSpec::slot(image.size->width(), image.size->height());
        const QString name = lastPathComponent(path);
        image.device = classifyScreenshotDevice(name,
                                                image.size ? std::optional(image.size->width()) : std::nullopt,
                                                image.size ? std::optional(image.size->height()) : std::nullopt);
        images.insert(name, image);
    }
    const ScreenshotSets::SetOf setOf = [&images](const QString &name) -> std::optional<QString> {
        const std::optional<AppleScreenshotSpec::Slot> slot = images.value(name).slot;
        return slot ? std::optional(slot->ascType) : std::nullopt;
    };
    const QSet<QString> superseded = ScreenshotLibrary::supersededOriginals(paths);
    const QStringList names =
        ScreenshotSelectionStore::effectiveFilenames(locale, selection, paths, superseded, setOf);

    // An image another stands for (a framed or store image of the same screen) is no
    // screen of its own: it counts as one with the one that goes.
    printLine(escapedControlCharacters(locale) + QLatin1String(": ") + QString::number(names.size())
              + QLatin1Char('/') + QString::number(count - superseded.size()) + QStringLiteral(" ausgewählt"));
    QMap<QString, QString> groups;
    QMap<ScreenshotDevice, QSet<QString>> setsOfDevice;
    for (const QString &name : names) {
        const StatusImage image = images.value(name);
        groups.insert(name,
                      ScreenshotSets::numberingGroup(image.slot, image.device, ScreenshotSets::sizeText(image.size)));
        if (image.slot)
            setsOfDevice[image.device].insert(image.slot->ascType);
    }
    const QMap<QString, int> numbers = selectionNumbers(names, groups);
    for (const QString &name : names) {
        const StatusImage image = images.value(name);
        printLine(QLatin1String("  ") + statusLabel(image, setsOfDevice.value(image.device).size() > 1)
                  + QLatin1String(" #") + QString::number(numbers.value(name)) + QLatin1String("  ")
                  + escapedControlCharacters(name));
    }
    const QMap<QString, int> overfull =
        ScreenshotSelectionStore::setsOverCap(locale, selection, paths, superseded, setOf);
    const QString consequence = selection.contains(locale)
        ? QStringLiteral(" Der Upload lehnt diese Auswahl ab.")
        : QStringLiteral(" Ohne gespeicherte Auswahl gehen die ersten ") + QString::number(ScreenshotSets::maxPerSet)
            + QStringLiteral(".");
    for (auto it = overfull.cbegin(); it != overfull.cend(); ++it)
        printLine(QStringLiteral("  ⚠️  ") + ScreenshotSets::overfullText(it.key(), it.value()) + consequence);
}

} // namespace

int runSet(const QStringList &args)
{
    const QString project = requiredProject(args);
    const QString locale = requiredLocale(args);
    const std::optional<QString> ordered = value(u"--ordered", args);
    if (!ordered)
        fail(QStringLiteral("--ordered fehlt"), 2);
    const QString fastlane = fastlaneDir(project);

    const QList<OrderedImage> images = orderedImages(*ordered);
    const SlotCounts counts = countSlots(images);
    for (auto it = counts.byType.cbegin(); it != counts.byType.cend(); ++it) {
        if (it.value() > ScreenshotSets::maxPerSet)
            fail(ScreenshotSets::overfullText(it.key(), it.value()), 1);
    }

    const QString folder = fastlane + QLatin1Char('/') + libraryFolder + QLatin1Char('/') + locale;
    // A project without a fastlane folder gets one; a project folder that is gone gets none.
    const QString anchor = fastlaneWriteAnchor(fastlane);
    QString reason;
    if (!createFolder(folder, &reason, anchor))
        fail(QStringLiteral("Zielordner nicht anlegbar: ") + folder + QStringLiteral(" (") + reason
                 + QLatin1Char(')'),
             1);
    QStringList names;
    for (const OrderedImage &image : images) {
        names.append(image.name);
        const QString target = folder + QLatin1Char('/') + image.name;
        if (isSameFile(image.path, target))
            continue;
        if (!copyOver(image.path, target, anchor, &reason))
            fail(QStringLiteral("Kopieren fehlgeschlagen für ") + image.name + QLatin1String(": ") + reason, 1);
    }

    updateSelection(fastlane, [&](ScreenshotSelection &selection) { selection.insert(locale, names); });

    QStringList summary;
    for (auto it = counts.byType.cbegin(); it != counts.byType.cend(); ++it)
        summary.append(ScreenshotSets::slotLabel(it.key()) + QLatin1String(": ") + QString::number(it.value()));
    if (counts.others > 0)
        summary.append(QStringLiteral("sonstige: ") + QString::number(counts.others));
    printLine(QStringLiteral("Gesetzt: ") + locale + QStringLiteral(" → ") + QString::number(names.size())
              + QLatin1String(" Bilder (") + summary.join(QLatin1String(", ")) + QLatin1String(")."));
    return 0;
}

int runClear(const QStringList &args)
{
    const QString project = requiredProject(args);
    const QString locale = requiredLocale(args);
    const QString fastlane = fastlaneDir(project);
    const bool deleteFiles = hasFlag(u"--delete-files", args);

    const QStringList images =
        deleteFiles ? ScreenshotLibrary::imageURLs(fastlane, locale, libraryFolder) : QStringList();
    // A locale folder linked from elsewhere is not ours to empty: refuse before anything.
    for (const QString &image : images) {
        if (!isInsideFolder(image, fastlane, false))
            fail(QStringLiteral("Nichts gelöscht: ") + image + QStringLiteral(" ") + outsideFolderReason(fastlane)
                     + QLatin1Char('.'),
                 1);
    }
    // The selection is saved first: should that fail (a full disk), the images are still
    // there for the selection that names them. An image that stays is deselected all the
    // same: nothing of the language goes up.
    updateSelection(fastlane, [&](ScreenshotSelection &selection) { selection.insert(locale, {}); });
    if (deleteFiles) {
        const QStringList notDeleted = ScreenshotLibrary::removeImages(fastlane, locale, libraryFolder);
        if (!notDeleted.isEmpty())
            fail(QStringLiteral("Auswahl von ") + locale + QStringLiteral(" geleert, aber nicht gelöscht: ")
                     + notDeleted.join(QStringLiteral(", ")) + QLatin1Char('.'),
                 1);
    }
    printLine(QStringLiteral("Geleert: ") + locale + (deleteFiles ? QStringLiteral(" (inkl. Bilder)") : QString())
              + QLatin1Char('.'));
    return 0;
}

int runStatus(const QStringList &args)
{
    const QString fastlane = fastlaneDir(requiredProject(args));
    const std::optional<QString> onlyLocale = localeOption(args);
    const QString subfolder = cliShotsSubfolder(fastlane, args);
    const ScreenshotSelectionStore::SelectionFile file = ScreenshotSelectionStore::read(fastlane);
    // Shown as if nothing were decided, every image would count as selected.
    if (file.state == ScreenshotSelectionStore::SelectionFile::State::Unreadable)
        fail(file.error + QStringLiteral(". Der nächste set oder clear legt sie beiseite."), 1);
    const ScreenshotSelection &selection = file.selection;
    const QMap<QString, int> counts = ScreenshotLibrary::counts(fastlane, subfolder);

    QStringList locales;
    if (onlyLocale) {
        locales.append(*onlyLocale);
    } else {
        QSet<QString> all(selection.keyBegin(), selection.keyEnd());
        for (auto it = counts.keyBegin(); it != counts.keyEnd(); ++it)
            all.insert(*it);
        locales = QStringList(all.cbegin(), all.cend());
        std::sort(locales.begin(), locales.end());
        if (locales.isEmpty()) {
            printLine(QStringLiteral("Keine Screenshots in diesem Projekt."));
            return 0;
        }
    }

    for (const QString &locale : std::as_const(locales))
        printLocaleStatus(fastlane, subfolder, locale, selection, counts.value(locale));
    return 0;
}

int runList(const QStringList &args)
{
    const std::optional<QString> rootOption = value(u"--root", args);
    const QString root = absolutePath(rootOption ? *rootOption : QStringLiteral("."));
    const auto isProject = [](const QString &folder) {
        return QFileInfo(joinPath(folder, QStringLiteral("fastlane"))).isDir();
    };

    struct Project {
        QString name;
        QString path;
    };
    QList<Project> projects;
    if (isProject(root))
        projects.append({root == QLatin1String("/") ? root : lastPathComponent(root), root});
    const QStringList entries =
        QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        const QString path = joinPath(root, name);
        // QFileInfo follows links, so a link to a project folder counts as one.
        if (name.startsWith(QLatin1Char('.')) || !QFileInfo(path).isDir() || !isProject(path))
            continue;
        projects.append({name, path});
    }
    if (projects.isEmpty()) {
        printLine(QStringLiteral("Keine Projekte mit fastlane/ unter ") + escapedControlCharacters(root)
                  + QLatin1Char('.'));
        return 0;
    }
    std::stable_sort(projects.begin(), projects.end(),
                     [](const Project &a, const Project &b) { return a.name < b.name; });
    // A folder name must not forge lines or columns of the output.
    for (const Project &project : std::as_const(projects))
        printLine(escapedControlCharacters(project.name) + QLatin1Char('\t') + escapedControlCharacters(project.path));
    return 0;
}

} // namespace tsn::cli
