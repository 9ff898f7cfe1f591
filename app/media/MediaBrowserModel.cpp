/*
 * Holds the state of the media browser for one project and platform and fills it from background
 * reads. reload() reads a stamp on the pool; once accepted, applyReload() takes it over and starts
 * the image scan, the matrix and the staging count, which finish independently. Generations and
 * the read epoch let a late result be recognised and dropped. Edits of the upload selection go
 * through storeSelection(), which applies them to what the file holds at that moment. A new
 * project or platform must pass through startOver(), which abandons the reads of the library shown
 * before.
 */
#include "app/media/MediaBrowserModel.h"

#include "app/marketing/MarketingRunModel.h"
#include "app/platform/NotificationCenter.h"
#include "core/AppStoreLocales.h"
#include "core/MetadataStore.h"
#include "core/ScreenshotLibrary.h"
#include "core/UserDefaults.h"
#include "core/support/FutureResult.h"
#include "core/support/PoolRelease.h"
#include "core/support/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace tsn {

namespace {

// The pool has no parent because a read may outlast the model. Whoever holds it must hand it to
// releasePool() in the end.
QThreadPool *makeReadPool()
{
    auto *pool = new QThreadPool;
    // Reading the library must never take the processor from the window.
    pool->setThreadPriority(QThread::LowPriority);
    return pool;
}

// Selection entries, marks and scan results are keyed by bare file name, so paths are cut down to
// that before they are compared.
QSet<QString> fileNames(const QStringList &paths)
{
    QSet<QString> names;
    for (const QString &path : paths)
        names.insert(QFileInfo(path).fileName());
    return names;
}

} // namespace

// No reading starts here. The first one comes with a reload(), for instance from setShown(true)
// while there is no stamp yet.
MediaBrowserModel::MediaBrowserModel(MarketingRunModel &marketing, NotificationCenter &notifications,
                                     UserDefaults &defaults, XcodeProject project,
                                     std::optional<AppPlatform> platform, QObject *parent)
    : QObject(parent), m_marketing(marketing), m_notifications(notifications), m_defaults(defaults), m_project(std::move(project)),
      m_platform(platform), m_showOriginals(defaults.boolean(showOriginalsKey, false)),
      m_classifier(&LibraryScan::classifyImage), m_pool(makeReadPool())
{
    connect(&marketing, &MarketingRunModel::finishedCountChanged, this, &MediaBrowserModel::reloadWhenShown);
    // isMarketingHintShown() depends on the warnings, their owner and the reminder, so a change of
    // any of the three has to make the view ask again.
    for (auto signal : {&MarketingRunModel::warningsChanged, &MarketingRunModel::warningsOwnerPathChanged,
                        &MarketingRunModel::translationReminderChanged})
        connect(&marketing, signal, this, &MediaBrowserModel::marketingHintChanged);
    connect(&notifications, &NotificationCenter::posted, this, [this](const QString &name, const QVariantMap &info) {
        if (name == screenshotsUpdatedNotification)
            handleScreenshotsUpdated(info);
    });
    startFollowing();
}

MediaBrowserModel::~MediaBrowserModel()
{
    // Raises the generations and cancels a running scan first, so the scan takes up no further
    // images and the released pool can end sooner.
    invalidateResults();
    // A read still running (a slow disk) must not hold the window: its result is dropped
    // with this model, and the pool goes once the read has ended.
    releasePool(m_pool);
}

// ---- Inputs ----

void MediaBrowserModel::setProject(const XcodeProject &project)
{
    // The id decides. The same project with other details replaces the stored one but keeps
    // readings, marks and messages. The new project is stored before startOver(), which derives
    // its folders from it.
    const bool other = project.id != m_project.id;
    m_project = project;
    if (other) {
        // The messages of a project belong to it: the next one shows none of them.
        setTransferError({});
        setImportNotice({});
        setCapHint(std::nullopt);
        setStatusMessage({});
        if (!m_outsideNotice.isEmpty()) {
            m_noticeTimer.stop();
            m_outsideNotice.clear();
            Q_EMIT outsideNoticeChanged();
        }
        startOver();
    }
}

// The platform picks the screenshots and metadata subfolders, so another platform means another
// library within the same project. Messages stay here, unlike in setProject(), since they still
// concern this project.
void MediaBrowserModel::setPlatform(std::optional<AppPlatform> platform)
{
    if (platform == m_platform)
        return;
    m_platform = platform;
    startOver();
}

// ---- Derived values ----

QString MediaBrowserModel::fastlaneFolder() const
{
    // Background jobs get this path and the subfolders as copies made before they start. They must
    // not call these methods from the pool, because the project or platform can change while they
    // run.
    return m_project.fastlaneFolder();
}

QString MediaBrowserModel::screenshotsSubfolder() const
{
    return PlatformDirs::subfolder(QStringLiteral("screenshots"), m_platform, fastlaneFolder());
}

QString MediaBrowserModel::metadataSubfolder() const
{
    return PlatformDirs::subfolder(QStringLiteral("metadata"), m_platform, fastlaneFolder());
}

QString MediaBrowserModel::screenshotsFolder() const
{
    return fastlaneFolder() + QLatin1Char('/') + screenshotsSubfolder();
}

// The union of languages with an image folder and languages with store texts: de and en-US from
// the one, de and fr from the other give de, en-US, fr. Sorting has to come first, since
// std::unique drops just neighbouring duplicates.
QStringList MediaBrowserModel::allLocales() const
{
    QStringList locales = m_counts.keys() + m_metadataLocaleList;
    std::sort(locales.begin(), locales.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    locales.erase(std::unique(locales.begin(), locales.end()), locales.end());
    return locales;
}

QStringList MediaBrowserModel::currentImageURLs() const
{
    if (m_selectedLocale.isEmpty())
        return {};
    return ScreenshotLibrary::imageURLs(fastlaneFolder(), m_selectedLocale, screenshotsSubfolder());
}

// Gives the picker a language it can show without touching m_selectedLocale. The result is empty
// when the project has no language at all.
QString MediaBrowserModel::pickerLocale() const
{
    const QStringList locales = allLocales();
    if (locales.contains(m_selectedLocale))
        return m_selectedLocale;
    return locales.value(0);
}

// ---- View state ----

void MediaBrowserModel::setSelectedLocale(const QString &locale)
{
    if (locale == m_selectedLocale)
        return;
    m_selectedLocale = locale;
    // Marks are file names without a language, and deleteMarkedImages() applies them to the
    // language selected at that time. Kept across a switch, a mark set in one language would
    // delete the image of the same name in another.
    endSelectionMode();
    Q_EMIT selectedLocaleChanged();
    scanSelectedLocale();
}

void MediaBrowserModel::setShowOriginals(bool show)
{
    if (show == m_showOriginals)
        return;
    m_showOriginals = show;
    m_defaults.setBoolean(showOriginalsKey, show);
    Q_EMIT showOriginalsChanged();
    // Superseded originals are sorted out when a scan is prepared and applied, so the switch takes
    // effect through a new scan.
    scanSelectedLocale();
}

void MediaBrowserModel::setSelectionMode(bool on)
{
    if (on == m_selectionMode)
        return;
    m_selectionMode = on;
    // Leaving the mode drops the marks, and this is announced first: a listener of
    // selectionModeChanged already finds none.
    if (!on && !m_markedForDelete.isEmpty()) {
        m_markedForDelete.clear();
        Q_EMIT markedForDeleteChanged();
    }
    Q_EMIT selectionModeChanged();
}

void MediaBrowserModel::setPreview(const std::optional<ImagePreview> &preview)
{
    if (preview == m_preview)
        return;
    m_preview = preview;
    Q_EMIT previewChanged();
}

void MediaBrowserModel::setPendingDelete(const std::optional<QString> &url)
{
    if (url == m_pendingDelete)
        return;
    m_pendingDelete = url;
    Q_EMIT pendingDeleteChanged();
}

void MediaBrowserModel::openComposer(const std::optional<PanoramaItem> &panorama)
{
    // Set before the signal, so that whoever opens the composer in answer to it finds the
    // panorama.
    m_panoramaToEdit = panorama;
    if (!m_showComposer) {
        m_showComposer = true;
        Q_EMIT showComposerChanged();
    }
}

void MediaBrowserModel::composerClosed()
{
    m_panoramaToEdit.reset();
    if (m_showComposer) {
        m_showComposer = false;
        Q_EMIT showComposerChanged();
    }
}

void MediaBrowserModel::setStatusMessage(const QString &message)
{
    if (message == m_statusMessage)
        return;
    m_statusMessage = message;
    Q_EMIT statusMessageChanged();
}

void MediaBrowserModel::setTransferError(const QString &error)
{
    if (error == m_transferError)
        return;
    m_transferError = error;
    Q_EMIT transferErrorChanged();
}

void MediaBrowserModel::setScanProgress(int done, int total)
{
    if (done == m_scanDone && total == m_scanTotal)
        return;
    m_scanDone = done;
    m_scanTotal = total;
    Q_EMIT scanProgressChanged();
}

// Compares isBusy() before and after the step, so overlapping reads signal when the busy state
// flips and not at each start and end. The counter is passed by reference and belongs to the
// caller's kind of read.
void MediaBrowserModel::changeRunning(int &counter, int delta)
{
    const bool wasBusy = isBusy();
    counter += delta;
    if (isBusy() != wasBusy)
        Q_EMIT busyChanged();
}

// Takes effect with the next scan, since a running one works on its own copy. The function is
// called from several pool threads at once and must allow for that.
void MediaBrowserModel::setClassifier(std::function<ClassifiedImage(const QString &)> classifier)
{
    m_classifier = std::move(classifier);
}

// ---- Upload selection ----

void MediaBrowserModel::setCapHint(const std::optional<QString> &hint)
{
    if (hint == m_capHint)
        return;
    m_capHint = hint;
    Q_EMIT capHintChanged();
}

// A language without an entry follows its folder and gets the default selection. An entry with an
// empty list is different: it is a choice of no images and is returned as it is.
QStringList MediaBrowserModel::currentSelection() const
{
    const auto found = m_selection.constFind(m_selectedLocale);
    return found != m_selection.constEnd() ? *found : defaultSelection();
}

// Built from the last scan and not from the disk, so it matches what the view shows. Until a scan
// has been applied it is empty.
QStringList MediaBrowserModel::defaultSelection() const
{
    QStringList names;
    for (auto it = m_deviceByFile.cbegin(); it != m_deviceByFile.cend(); ++it) {
        if (!m_hiddenOriginals.contains(it.key()))
            names.append(it.key());
    }
    return defaultSelectionOf(names);
}

// Sorted before the cap is applied, so that upload order and not the order of the map keys decides
// which images fit into a full set.
QStringList MediaBrowserModel::defaultSelectionOf(QStringList names) const
{
    ScreenshotLibrary::sortInUploadOrder(names);
    return ScreenshotSets::withinCap(names, setOfShown());
}

// The rule of defaultSelection() on a fresh listing, so that a write to the file also takes in
// images that arrived after the scan. The language passed must be the selected one, because
// setOfShown() looks up the sets in the selected language's folder.
QStringList MediaBrowserModel::defaultSelectionNow(const QString &locale) const
{
    const QStringList images = ScreenshotLibrary::imageURLs(fastlaneFolder(), locale, screenshotsSubfolder());
    const QSet<QString> hidden = m_showOriginals ? QSet<QString>() : ScreenshotLibrary::supersededOriginals(images);
    QStringList names;
    for (const QString &image : images) {
        const QString name = QFileInfo(image).fileName();
        if (!hidden.contains(name))
            names.append(name);
    }
    return defaultSelectionOf(names);
}

void MediaBrowserModel::toggleSelection(const QString &name)
{
    if (m_folderGone)
        return; // nothing is written while the project folder is gone
    if (m_selectedLocale.isEmpty())
        return;
    // The click means what the user saw: out when it was shown selected, else in.
    SelectionEdit edit;
    if (currentSelection().contains(name)) {
        edit.remove.insert(name);
    } else {
        const std::optional<AppleScreenshotSpec::Slot> slot = m_formatByFile.value(name).slot;
        // The clicked image is not selected in this branch and so is not in the count. With a cap
        // of ten, a count of nine lets it in as the tenth, while a count of ten shows the hint and
        // writes nothing. An image without a known slot passes this check; the edit itself still
        // looks at the sets.
        if (slot && selectedCount(name) >= slotCap) {
            setCapHint(slot->label + QStringLiteral(": App Store Connect nimmt höchstens ")
                       + QString::number(slotCap)
                       + QStringLiteral(" Screenshots pro Screenshot-Set (Display-Typ). Nimm erst einen raus."));
            return;
        }
        edit.add.append(name);
    }
    setCapHint(std::nullopt);
    applySelectionEdit(edit);
}

// Tells which screenshot set a file name counts towards. The format found by the scan goes first;
// a scanned image that fits no slot belongs to no set and is not looked up again. The returned
// function reads m_formatByFile through this model at each call, so it must stay on the model's
// thread and not outlive the model.
ScreenshotSets::SetOf MediaBrowserModel::setOfShown() const
{
    const ScreenshotSets::SetOf fromHeader =
        ScreenshotSets::setsInFolder(screenshotsFolder() + QLatin1Char('/') + m_selectedLocale);
    return [this, fromHeader](const QString &name) -> std::optional<QString> {
        const auto format = m_formatByFile.constFind(name);
        if (format == m_formatByFile.constEnd())
            return fromHeader(name); // an image that came after the scan
        return format->slot ? std::optional(format->slot->ascType) : std::nullopt;
    };
}

// Applies the edit twice: to the list the user sees and, inside storeSelection(), to the list in
// the file. A name skipped in the file's list but not in the shown one means that another writer
// filled the set meanwhile. Say the view shows nine of ten places taken and the user adds a tenth
// image, but the file already holds ten: the shown list takes it, the file's list skips it, and
// selectionConflict asks the user.
void MediaBrowserModel::applySelectionEdit(const SelectionEdit &edit)
{
    const QString locale = m_selectedLocale;
    const ScreenshotSets::SetOf setOf = setOfShown();
    // Taken before storeSelection(), which replaces m_selection with the file's content. After
    // that the list the user acted on would be lost.
    QStringList mine = currentSelection();
    const QStringList skippedHere = edit.applyTo(mine, setOf);
    bool conflict = false;
    storeSelection(locale, [&](ScreenshotSelection &onDisk) {
        const auto entry = onDisk.constFind(locale);
        const bool hasEntry = entry != onDisk.cend();
        QStringList list = hasEntry ? *entry : defaultSelectionNow(locale);
        const QStringList before = list;
        // Names of the user's own list never meet the cap; the outside change filled the set.
        for (const QString &name : edit.applyTo(list, setOf))
            conflict = conflict || !skippedHere.contains(name);
        // The list worked on is a copy, so returning here leaves the entry as it was read. Names
        // that did fit are not stored either until the user has answered.
        if (conflict)
            return;
        // A language that follows its folder keeps doing so unless the change changes it.
        if (hasEntry || list != before)
            onDisk.insert(locale, list);
    });
    if (!conflict)
        return;
    // Stored before the signal, because a listener may answer at once. It keeps the whole list the
    // user wanted, not just the edit.
    m_conflict = Conflict{locale, mine, {QStringLiteral("Upload-Auswahl (%1)").arg(locale)}};
    Q_EMIT selectionConflict(m_conflict->places);
}

QStringList MediaBrowserModel::conflictPlaces() const
{
    return m_conflict ? m_conflict->places : QStringList();
}

// The conflict is taken out first, so an answer counts once. KeepMine writes the user's complete
// list over the entry of the language the conflict arose in, even if another one is selected by
// now. With another answer the file's version stands, which storeSelection() has already brought
// into the view.
void MediaBrowserModel::resolveSelectionConflict(OutsideChange::Answer answer)
{
    const std::optional<Conflict> conflict = std::exchange(m_conflict, std::nullopt);
    if (!conflict || answer != OutsideChange::Answer::KeepMine)
        return;
    storeSelection(conflict->locale,
                   [&](ScreenshotSelection &onDisk) { onDisk.insert(conflict->locale, conflict->mine); });
}

void MediaBrowserModel::toggleMark(const QString &name)
{
    // remove() reports whether the name was marked, so a failed removal means that it has to be
    // added.
    if (!m_markedForDelete.remove(name))
        m_markedForDelete.insert(name);
    Q_EMIT markedForDeleteChanged();
}

void MediaBrowserModel::setGroupSelection(const DeviceSizeGroup &group, bool selected)
{
    if (m_folderGone)
        return; // nothing is written while the project folder is gone
    if (m_selectedLocale.isEmpty())
        return;
    QStringList names;
    for (const QString &url : group.urls)
        names.append(QFileInfo(url).fileName());
    // In selection mode the group switch acts on the delete marks, which live in memory alone. The
    // upload selection and its file stay untouched.
    if (m_selectionMode) {
        for (const QString &name : std::as_const(names)) {
            if (selected)
                m_markedForDelete.insert(name);
            else
                m_markedForDelete.remove(name);
        }
        Q_EMIT markedForDeleteChanged();
        return;
    }
    SelectionEdit edit;
    if (selected)
        edit.add = names;
    else
        edit.remove = QSet<QString>(names.cbegin(), names.cend());
    // A trial run on a copy finds out whether names meet the cap and sets the hint;
    // applySelectionEdit() then makes the real change. Unlike a single click, a group may be taken
    // in part: with seven of ten places taken, a group of five in the same set brings in three and
    // the hint tells of the rest.
    QStringList shown = currentSelection();
    if (!edit.applyTo(shown, setOfShown()).isEmpty())
        setCapHint(QStringLiteral("Pro Apple-Slot können höchstens 10 Screenshots ausgewählt werden. "
                                  "Weitere Bilder wurden ausgelassen."));
    else
        setCapHint(std::nullopt);
    applySelectionEdit(edit);
}

QStringList MediaBrowserModel::overfullSelection(const std::optional<QString> &locale) const
{
    const QString fastlane = fastlaneFolder();
    // Read from the file and not from m_selection, because the file is what uploads. Without a
    // given language, those with an image folder are checked.
    const ScreenshotSelection selection = ScreenshotSelectionStore::load(fastlane);
    QStringList lines;
    for (const QString &language : locale ? QStringList{*locale} : m_counts.keys()) {
        // A language without an entry has no stored list that could be overfull; its default is
        // already held to the cap. The name becomes part of a path below, so it must be a plain
        // file name.
        if (!selection.contains(language) || !isSafeFileName(language))
            continue;
        const QStringList images = ScreenshotLibrary::imageURLs(fastlane, language, screenshotsSubfolder());
        const QMap<QString, int> over = ScreenshotSelectionStore::setsOverCap(
            language, selection, images, ScreenshotLibrary::supersededOriginals(images),
            ScreenshotSets::setsInFolder(screenshotsFolder() + QLatin1Char('/') + language));
        for (auto it = over.cbegin(); it != over.cend(); ++it)
            lines.append(language + QStringLiteral(": ") + ScreenshotSets::overfullText(it.key(), it.value()));
    }
    return lines;
}

// Counts the shown selection by ascType, including the image itself if it is selected. Entries the
// last scan does not know have no slot and are left out, and an image without a slot gives 0.
int MediaBrowserModel::selectedCount(const QString &nameInSlot) const
{
    const std::optional<AppleScreenshotSpec::Slot> slot = m_formatByFile.value(nameInSlot).slot;
    if (!slot)
        return 0;
    int count = 0;
    for (const QString &entry : currentSelection()) {
        const std::optional<AppleScreenshotSpec::Slot> other = m_formatByFile.value(entry).slot;
        if (other && other->ascType == slot->ascType)
            ++count;
    }
    return count;
}

// badgeNumbers() and sizeGroups() both use this key, so the badges number the images within the
// same groups the view displays. An image not scanned yet counts as device Other without
// dimensions.
QString MediaBrowserModel::groupKey(const QString &name) const
{
    const auto format = m_formatByFile.constFind(name);
    const bool known = format != m_formatByFile.constEnd();
    return ScreenshotSets::numberingGroup(known ? format->slot : std::nullopt,
                                          m_deviceByFile.value(name, ScreenshotDevice::Other),
                                          known ? format->dimensions : QString());
}

QMap<QString, int> MediaBrowserModel::badgeNumbers() const
{
    QMap<QString, QString> groups;
    for (auto it = m_deviceByFile.cbegin(); it != m_deviceByFile.cend(); ++it)
        groups.insert(it.key(), groupKey(it.key()));
    return selectionNumbers(currentSelection(), groups);
}

QList<DeviceSizeGroup> MediaBrowserModel::sizeGroups(const DeviceGroup &group) const
{
    QList<DeviceSizeGroup> result;
    QHash<QString, qsizetype> indexByKey;
    for (const QString &url : group.urls) {
        const QString name = QFileInfo(url).fileName();
        const QString key = groupKey(name);
        const auto found = indexByKey.constFind(key);
        // The first image of a key creates the group and supplies its slot and dimensions; later
        // ones just add their path. Groups therefore keep their images in the order of the device
        // group.
        if (found != indexByKey.constEnd()) {
            result[*found].urls.append(url);
            continue;
        }
        indexByKey.insert(key, result.size());
        const auto format = m_formatByFile.constFind(name);
        const bool known = format != m_formatByFile.constEnd();
        result.append(DeviceSizeGroup{key, known ? format->slot : std::nullopt,
                                      known ? format->dimensions : QString(), {url}});
    }
    // Groups follow the order of Apple's slot table. A group whose id is no ascType gets the
    // position slots.size(), one past the last entry, and so comes after those with a slot.
    const QList<AppleScreenshotSpec::Slot> &slots = AppleScreenshotSpec::slots();
    const auto position = [&slots](const DeviceSizeGroup &g) {
        for (qsizetype i = 0; i < slots.size(); ++i) {
            if (slots.at(i).ascType == g.id)
                return i;
        }
        return slots.size();
    };
    std::stable_sort(result.begin(), result.end(), [&](const DeviceSizeGroup &a, const DeviceSizeGroup &b) {
        const qsizetype pa = position(a);
        const qsizetype pb = position(b);
        if (pa != pb)
            return pa < pb;
        // Dimensions are compared as text, not as numbers: a size starting with 1080 comes before
        // one starting with 800. The stable sort leaves groups that tie in the order they were
        // found.
        return QString::compare(a.dimensions, b.dimensions, Qt::CaseSensitive) < 0;
    });
    return result;
}

// Counts the scanned images of the language, whether selected or not. Panorama slices and hidden
// originals are included, since applyScan() keeps them out of the groups but not out of
// m_formatByFile.
QList<SlotCount> MediaBrowserModel::slotCounts() const
{
    QMap<QString, SlotCount> byType;
    for (const ImageFormatInfo &format : m_formatByFile) {
        if (!format.slot)
            continue;
        SlotCount &count = byType[format.slot->ascType];
        count.slot = *format.slot;
        ++count.count;
    }
    return byType.values(); // QMap: ascending by ascType
}

// A primary slot counts as missing when its device class has images but the slot itself has none.
// A language with images for one phone size alone is told about the other primary phone slots, but
// not about tablets, for which it has nothing.
QList<AppleScreenshotSpec::Slot> MediaBrowserModel::missingPrimarySlots() const
{
    QSet<QString> presentTypes;
    QSet<QString> presentClasses;
    for (const ImageFormatInfo &format : m_formatByFile) {
        if (format.slot) {
            presentTypes.insert(format.slot->ascType);
            presentClasses.insert(format.slot->deviceClass());
        }
    }
    QList<AppleScreenshotSpec::Slot> missing;
    for (const AppleScreenshotSpec::Slot &slot : AppleScreenshotSpec::slots()) {
        if (slot.primary && !presentTypes.contains(slot.ascType) && presentClasses.contains(slot.deviceClass()))
            missing.append(slot);
    }
    return missing;
}

// Recounts one row from the scan in memory, so a click on an image needs no new matrix over all
// languages. Selected names that the scan does not know are left out. An unchanged row sends no
// signal.
void MediaBrowserModel::refreshMatrixSelection(const QString &locale)
{
    const auto row = std::find_if(m_matrix.rows.begin(), m_matrix.rows.end(),
                                  [&locale](const LocaleDeviceRow &r) { return r.locale == locale; });
    if (row == m_matrix.rows.end())
        return;
    QMap<ScreenshotDevice, int> selected;
    for (const QString &entry : currentSelection()) {
        const auto device = m_deviceByFile.constFind(entry);
        if (device != m_deviceByFile.constEnd())
            ++selected[*device];
    }
    if (selected == row->selected)
        return;
    row->selected = selected;
    Q_EMIT matrixChanged();
}

// ---- Marketing notices ----

bool MediaBrowserModel::isMarketingHintShown() const
{
    // The marketing model names the fastlane folder its warnings belong to. Without this
    // comparison the hints of one project's run would appear in the browser of another.
    const std::optional<QString> owner = m_marketing.warningsOwnerPath();
    if (!owner || *owner != fastlaneFolder())
        return false;
    return !m_marketing.warnings().isEmpty() || m_marketing.translationReminder();
}

QStringList MediaBrowserModel::marketingWarnings() const
{
    return m_marketing.warnings();
}

QStringList MediaBrowserModel::marketingLongHeadlines() const
{
    return m_marketing.longHeadlineWarnings();
}

QStringList MediaBrowserModel::marketingOtherWarnings() const
{
    const QStringList longLines = m_marketing.longHeadlineWarnings();
    QStringList others = m_marketing.warnings();
    // Matches by the full text of the line. What marketingLongHeadlines() returns is taken out
    // here, so the view can show both lists without repeating a warning.
    others.removeIf([&longLines](const QString &line) { return longLines.contains(line); });
    return others;
}

bool MediaBrowserModel::translationReminder() const
{
    return m_marketing.translationReminder();
}

QStringList MediaBrowserModel::translationEngines() const
{
    return m_marketing.reminderEngines();
}

// Nothing is emitted here: the view learns of it through the marketing model's signals, which the
// constructor passes on as marketingHintChanged.
void MediaBrowserModel::dismissMarketingHints()
{
    m_marketing.setWarnings({});
    m_marketing.setTranslationReminder(false);
}

// ---- Operations ----

void MediaBrowserModel::startOver()
{
    endSelectionMode();
    // The generations go up before the new reads begin, so results of the old library that are
    // still on their way no longer match.
    invalidateResults();
    // The reads of the library shown before may hang on a slow network folder. They end
    // on the pool they started on, counted for no one; this library's reads get a pool of
    // their own, so they never queue behind them, and the busy state is this library's.
    releasePool(m_pool);
    m_pool = makeReadPool();
    // The counters below return to 0 while old reads may still run. An old scan that ended later
    // would take its counter to -1; readEnded() sees the older epoch and leaves it alone.
    ++m_readEpoch;
    // Asked before the counters are cleared, since afterwards the busy state to be announced as
    // ended is no longer visible.
    const bool wasBusy = isBusy();
    m_reloadsRunning = 0;
    m_scansRunning = 0;
    m_matricesRunning = 0;
    setScanProgress(0, 0);
    if (wasBusy)
        Q_EMIT busyChanged();
    // What was seen of the other library says nothing about this one.
    m_stamp.reset();
    m_transfersRunning = 0; // the other library's transfers end counted for no one
    m_following = false;
    m_followWanted = false;
    m_conflict.reset();
    setFolderGone(false); // the next reading tells of this library's folder
    // Watched before it is read: a change that lands during the reading is noted in m_followWanted
    // and looked at once the reload has ended.
    watchProjectFolders();
    reload();
}

// Counts a read down unless it belongs to a library already left. A reload alone wakes a waiting
// look at the disk, because writingLibrary() waits for reloads but not for scans or matrices.
void MediaBrowserModel::readEnded(int &counter, quint64 epoch)
{
    if (epoch != m_readEpoch)
        return;
    changeRunning(counter, -1);
    if (&counter == &m_reloadsRunning)
        followWhenIdle();
}

// Results are compared with these numbers when they arrive, so raising them is enough to drop a
// result. The scan is cancelled as well because it goes image by image and can stop between two; a
// function started with QtConcurrent::run cannot be stopped that way.
void MediaBrowserModel::invalidateResults()
{
    ++m_reloadGeneration;
    ++m_scanGeneration;
    ++m_matrixGeneration;
    if (m_scanWatcher)
        m_scanWatcher->cancel();
}

void MediaBrowserModel::reload()
{
    // Out of sight the request is just remembered in m_reloadBehind, and setShown(true) makes up
    // for it.
    if (!m_shown) {
        reloadWhenShown();
        return;
    }
    // With two reloads overlapping, the first holds 1 while the member is already 2, so its result
    // is dropped even if it arrives last. It still counts itself down at the end.
    const quint64 generation = ++m_reloadGeneration;
    // A look at the disk begun before this reload may be older than what the reload reads. The new
    // number makes followDisk() look again instead of applying it.
    ++m_stampGeneration;
    const QString fastlane = fastlaneFolder();
    const QString screenshots = screenshotsSubfolder();
    const QString metadata = metadataSubfolder();
    changeRunning(m_reloadsRunning, 1);
    onResult(QtConcurrent::run(m_pool,
                               [fastlane, screenshots, metadata] {
                                   return LibraryStamp::read(fastlane, screenshots, metadata, stagingSubfolder);
                               }),
             this, [this, generation, epoch = m_readEpoch](const LibraryStamp &result) {
                 // Applied before the count ends: a look at the disk that waited for this
                 // reload compares with what it read.
                 if (epoch == m_readEpoch && generation == m_reloadGeneration)
                     takeReading(result);
                 readEnded(m_reloadsRunning, epoch);
             });
}

void MediaBrowserModel::applyReload(const LibraryStamp &result)
{
    m_stamp = result;
    if (result.counts != m_counts) {
        m_counts = result.counts;
        Q_EMIT countsChanged();
    }
    if (result.metadataLocales != m_metadataLocaleList) {
        m_metadataLocaleList = result.metadataLocales;
        Q_EMIT metadataLocaleListChanged();
    }
    // Read here, as late as can be: a click takes this as what it changes.
    const ScreenshotSelectionStore::SelectionFile file = ScreenshotSelectionStore::read(fastlaneFolder());
    // The stamp takes over this second reading too. Otherwise the next look at the disk would take
    // a difference between the two readings for a change by another writer.
    m_stamp->selectionState = file.state;
    m_stamp->selection = file.selection;
    if (file.selection != m_selection) {
        m_selection = file.selection;
        Q_EMIT selectionChanged();
    }
    // The selected language stays as long as it has an image folder. Otherwise one is chosen from
    // all languages, including those with store texts alone. The member is set directly because
    // setSelectedLocale() would start a scan of its own on top of the one below.
    if (m_selectedLocale.isEmpty() || !m_counts.contains(m_selectedLocale)) {
        const QString chosen = preferredLocale(allLocales(), LibraryScan::currentLanguageCode()).value_or(QString());
        if (chosen != m_selectedLocale) {
            m_selectedLocale = chosen;
            endSelectionMode();
            Q_EMIT selectedLocaleChanged();
        }
    }
    // The scan goes before the matrix: it may rewrite the selection through followStoreVariants(),
    // and the matrix job copies m_selection when it starts. The notification at the end means that
    // languages and selection are in place; the background jobs may still be running.
    scanSelectedLocale();
    refreshMatrix();
    refreshStagingCount();
    m_notifications.post(mediaLibraryReloadedNotification, {{QStringLiteral("projectID"), m_project.id}});
}

void MediaBrowserModel::scanSelectedLocale()
{
    // Nothing can be listed in a folder that is gone: the last scan stays on show.
    if (m_folderGone && hasReading())
        return;
    const quint64 generation = ++m_scanGeneration;
    // The cancelled scan still reaches its finished handler, which deletes the watcher and counts
    // the scan down. Here it just has to stop and lose its claim on the view.
    if (m_scanWatcher)
        m_scanWatcher->cancel();
    const QString locale = m_selectedLocale;
    const QString fastlane = fastlaneFolder();

    QList<PanoramaItem> panoramas = MarketingRunModel::readPanoramaManifest(fastlane).value(locale);
    for (PanoramaItem &panorama : panoramas)
        panorama = withSafeFileNames(std::move(panorama));
    if (panoramas != m_panoramas) {
        m_panoramas = panoramas;
        Q_EMIT panoramasChanged();
    }
    QSet<QString> slices;
    for (const PanoramaItem &panorama : panoramas)
        slices.unite(QSet<QString>(panorama.slices.begin(), panorama.slices.end()));

    const QStringList images = currentImageURLs();
    // Without images there is nothing to classify, so the results are cleared at once. The
    // progress goes back to 0 of 0, because the cancelled scan may have left it halfway and can no
    // longer update it.
    if (images.isEmpty()) {
        m_groups.clear();
        m_deviceByFile.clear();
        m_formatByFile.clear();
        m_hasHideableOriginals = false;
        setScanProgress(0, 0);
        Q_EMIT libraryChanged();
        return;
    }
    const QSet<QString> available = fileNames(images);
    const QSet<QString> superseded = ScreenshotLibrary::supersededOriginals(images);
    m_hasHideableOriginals = !superseded.isEmpty();
    const QSet<QString> hidden = m_showOriginals ? QSet<QString>() : superseded;
    m_hiddenOriginals = hidden;
    Q_EMIT libraryChanged();
    // A language without an entry needs no such step, since defaultSelection() already leaves
    // hidden originals out.
    if (m_selection.contains(locale))
        followStoreVariants(locale, hidden, available);

    auto *watcher = new QFutureWatcher<ClassifiedImage>(this);
    m_scanWatcher = watcher;
    const int total = int(images.size());
    setScanProgress(0, total);
    changeRunning(m_scansRunning, 1);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this, generation, total](int done) {
        if (generation == m_scanGeneration)
            setScanProgress(done, total);
    });
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation, epoch = m_readEpoch, locale, slices, hidden] {
        watcher->deleteLater();
        if (m_scanWatcher == watcher)
            m_scanWatcher = nullptr;
        // Comes before the checks below, so that overtaken and cancelled scans are counted down as
        // well. Otherwise the busy state would never end.
        readEnded(m_scansRunning, epoch);
        // Overtaken by a newer scan, another language, project or platform.
        if (generation != m_scanGeneration || locale != m_selectedLocale || watcher->isCanceled())
            return;
        applyScan(watcher->future().results(), slices, hidden);
    });
    // Set after the connections, so that a scan which ends quickly cannot finish unheard. mapped()
    // returns its results in the order of the images, and applyScan() relies on that to keep
    // upload order within a device.
    watcher->setFuture(QtConcurrent::mapped(m_pool, images, m_classifier));
}

// Brings the stored list in line when a selected original is now superseded. The entry in memory
// is tested first, so a list that needs no change causes no write. The change itself is worked out
// again on the file's own entry, which another writer may have edited; an entry removed there
// stays removed.
void MediaBrowserModel::followStoreVariants(const QString &locale, const QSet<QString> &hidden,
                                            const QSet<QString> &available)
{
    const QStringList entry = m_selection.value(locale);
    if (ScreenshotSelectionStore::followingSupersededStoreVariants(entry, hidden, available) == entry)
        return;
    storeSelection(locale, [&](ScreenshotSelection &onDisk) {
        const auto found = onDisk.find(locale);
        if (found != onDisk.end())
            *found = ScreenshotSelectionStore::followingSupersededStoreVariants(*found, hidden, available);
    });
}

// The change runs on the selection just read from the file, so other languages and other writers'
// edits survive it. Say the view knows de: a, while the file holds de: a and fr: b. Adding c to de
// saves de: a, c and fr: b. What was found then differs from what was shown, though not in de, so
// the matrix is read again and a notice follows if it changed.
void MediaBrowserModel::storeSelection(const QString &locale,
                                       const std::function<void(ScreenshotSelection &)> &change)
{
    const QString fastlane = fastlaneFolder();
    const ScreenshotSelection shown = m_selection;
    std::optional<ScreenshotSelection> found;
    ScreenshotSelection saved;
    QString error;
    QString notice;
    ScreenshotSelectionStore::SelectionFile::State state{};
    const bool ok = ScreenshotSelectionStore::update(
        fastlane,
        [&](ScreenshotSelection &onDisk) {
            // Copied before the change is made, since the comparison further down needs the file
            // as the other writer left it.
            found = onDisk;
            change(onDisk);
            saved = onDisk;
        },
        &error, &notice, &state);
    ++m_stampGeneration; // a look at the disk begun before this write is out of date
    if (ok) {
        m_selection = saved;
        if (m_stamp) {
            // The application's own write goes into the stamp, so that the next look at the disk
            // does not report it as a change from outside.
            m_stamp->selectionState = state;
            m_stamp->selection = saved;
        }
        setStatusMessage(notice);
    } else {
        // What the file holds is what uploads; show that rather than a list never saved.
        // A project folder that is gone holds nothing: the view keeps what it showed.
        if (QFileInfo(fastlane).isDir())
            m_selection = ScreenshotSelectionStore::load(fastlane);
        setStatusMessage(error);
    }
    Q_EMIT selectionChanged();
    // Nothing was found if the update failed before it called the function. In that case, and when
    // the file was as the view knew it, one row of the matrix is enough.
    if (!found || *found == shown) {
        refreshMatrixSelection(locale);
        return;
    }
    // Another writer changed the file since the view read it: its change shows too.
    if (found->value(locale) != shown.value(locale) || found->contains(locale) != shown.contains(locale)) {
        showOutsideNotice();
        refreshMatrix(false);
    } else {
        refreshMatrix(true);
    }
}

void MediaBrowserModel::applyScan(const QList<ClassifiedImage> &records, const QSet<QString> &slices,
                                  const QSet<QString> &hidden)
{
    m_deviceByFile.clear();
    m_formatByFile.clear();
    QMap<ScreenshotDevice, QStringList> byDevice;
    for (const ClassifiedImage &record : records) {
        const QString name = QFileInfo(record.url).fileName();
        m_deviceByFile.insert(name, record.device);
        m_formatByFile.insert(name, record.format);
        // Slices and hidden originals stay out of the device groups but keep their device and
        // format above, because selection counts, badges and slot counts look them up by name.
        if (!slices.contains(name) && !hidden.contains(name))
            byDevice[record.device].append(record.url);
    }
    m_groups.clear();
    // Groups follow the order of the device cases, whatever order the images came in. A device
    // without images gets no group.
    for (ScreenshotDevice device : allCases<ScreenshotDevice>()) {
        const auto found = byDevice.constFind(device);
        if (found != byDevice.constEnd())
            m_groups.append(DeviceGroup{device, *found});
    }
    Q_EMIT libraryChanged();
}

void MediaBrowserModel::refreshMatrix()
{
    refreshMatrix(false);
}

void MediaBrowserModel::refreshMatrix(bool noticeIfChanged)
{
    // noticeIfChanged is for outside changes in a language that is not selected: they may show
    // nowhere but in the matrix, so the notice waits until the new matrix really differs.
    const quint64 generation = ++m_matrixGeneration;
    changeRunning(m_matricesRunning, 1);
    onResult(QtConcurrent::run(m_pool,
                               [locales = allLocales(), fastlane = fastlaneFolder(),
                                subfolder = screenshotsSubfolder(), showOriginals = m_showOriginals,
                                selection = m_selection, pool = m_pool] {
                                   return LibraryScan::computeMatrix(locales, fastlane, subfolder, showOriginals,
                                                                     selection, pool);
                               }),
             this, [this, generation, noticeIfChanged, epoch = m_readEpoch](const LibraryScan::Matrix &matrix) {
                 readEnded(m_matricesRunning, epoch);
                 if (generation != m_matrixGeneration || matrix == m_matrix)
                     return;
                 m_matrix = matrix;
                 Q_EMIT matrixChanged();
                 if (noticeIfChanged)
                     showOutsideNotice();
             });
}

// This count is not part of the busy state, so it needs no epoch: the generation alone makes sure
// that the latest request wins.
void MediaBrowserModel::refreshStagingCount()
{
    Q_EMIT stagingRefreshRequested();
    const quint64 generation = ++m_stagingGeneration;
    onResult(QtConcurrent::run(m_pool,
                               [fastlane = fastlaneFolder()] {
                                   int total = 0;
                                   for (int count : ScreenshotLibrary::counts(fastlane, stagingSubfolder))
                                       total += count;
                                   return total;
                               }),
             this, [this, generation](int total) {
                 if (generation != m_stagingGeneration || total == m_stagingCount)
                     return;
                 m_stagingCount = total;
                 Q_EMIT stagingCountChanged();
             });
}

// A language folder counted at 0 images is left out, so the result names just the languages with
// something staged.
QStringList MediaBrowserModel::stagingLocales(const QString &fastlaneDirectory)
{
    QStringList locales;
    const QMap<QString, int> counts = ScreenshotLibrary::counts(fastlaneDirectory, stagingSubfolder);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > 0)
            locales.append(it.key());
    }
    std::sort(locales.begin(), locales.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return locales;
}

void MediaBrowserModel::setImportNotice(const QString &notice)
{
    if (notice == m_importNotice)
        return;
    m_importNotice = notice;
    Q_EMIT importNoticeChanged();
}

// The work runs on a pool thread and must carry its folders as copies. While m_transfersRunning is
// above 0, writingLibrary() keeps looks at the disk from reading a half-copied library. After a
// project change the counter has been reset, so an older transfer must not lower it.
void MediaBrowserModel::runTransfer(std::function<ScreenshotLibrary::TransferResult()> work, bool isImport)
{
    setImportNotice({});
    ++m_transfersRunning;
    onResult(QtConcurrent::run(m_pool, std::move(work)), this,
             [this, isImport, epoch = m_readEpoch](const ScreenshotLibrary::TransferResult &result) {
                 if (epoch == m_readEpoch)
                     --m_transfersRunning;
                 // A failed copy left the library as it was; say so rather than reload silently.
                 setTransferError(result.error);
                 if (isImport && result.ok())
                     setImportNotice(ScreenshotLibrary::importNotice(result));
                 // Follows a failed transfer too, so the view shows what the disk holds in either
                 // case. The transfer is already counted down by then, so it no longer holds back
                 // a look waiting for this reload.
                 reload();
                 Q_EMIT transferFinished();
             });
}

void MediaBrowserModel::adoptStaging()
{
    if (m_folderGone)
        return; // nothing is written while the project folder is gone
    runTransfer([fastlane = fastlaneFolder(), subfolder = screenshotsSubfolder()] {
        return ScreenshotLibrary::replaceImages(fastlane, stagingSubfolder, subfolder);
    });
}

void MediaBrowserModel::discardStaging()
{
    if (m_folderGone)
        return; // nothing is written while the project folder is gone
    QDir(stagingFolder()).removeRecursively();
    // The library itself is untouched, so a new count is enough and no reload is needed.
    refreshStagingCount();
}

// ---- File actions ----

void MediaBrowserModel::importScreenshotFolder(const QString &folder)
{
    if (m_folderGone)
        return; // nothing is written while the project folder is gone
    // The language handed to the import as its fallback: the selected one, else the first known
    // one. It is empty for a project that has no language yet.
    const QString fallback = !m_selectedLocale.isEmpty() ? m_selectedLocale : allLocales().value(0);
    runTransfer(
        [fastlane = fastlaneFolder(), folder, fallback, subfolder = screenshotsSubfolder()] {
            return ScreenshotLibrary::importImages(fastlane, folder, fallback, subfolder);
        },
        true);
}

void MediaBrowserModel::deleteLibraryImage(const QString &url)
{
    if (m_folderGone)
        return; // nothing is written while the project folder is gone
    QFile::remove(url);
    const QString name = QFileInfo(url).fileName();
    const QString locale = m_selectedLocale;
    // Without an entry there is nothing to store, as the default selection follows the folder. An
    // entry that loses its last name stays as an empty list, which means no images and not a
    // return to the default.
    if (m_selection.value(locale).contains(name)) {
        storeSelection(locale, [&](ScreenshotSelection &onDisk) {
            const auto entry = onDisk.find(locale);
            if (entry != onDisk.end())
                entry->removeAll(name);
        });
    }
    reload();
}

void MediaBrowserModel::deleteMarkedImages()
{
    if (m_folderGone)
        return; // nothing is written while the project folder is gone
    const QString locale = m_selectedLocale;
    const QSet<QString> marked = m_markedForDelete;
    if (!locale.isEmpty()) {
        const QDir folder(screenshotsFolder() + QLatin1Char('/') + locale);
        for (const QString &name : marked) {
            // Marks are file names of the listed images; nothing outside the folder goes.
            if (!name.contains(QLatin1Char('/')) && name != QLatin1String("..") && name != QLatin1String("."))
                QFile::remove(folder.filePath(name));
        }
        // The names leave the selection in one write for the whole batch. The closure works on the
        // file's entry, so names another writer added meanwhile are kept.
        if (m_selection.contains(locale)) {
            storeSelection(locale, [&](ScreenshotSelection &onDisk) {
                const auto entry = onDisk.find(locale);
                if (entry != onDisk.end())
                    entry->removeIf([&marked](const QString &entryName) { return marked.contains(entryName); });
            });
        }
    }
    // Clears the marks before the reload, since the files they name are no longer meant to be
    // there.
    setSelectionMode(false);
    reload();
}

void MediaBrowserModel::handleScreenshotsUpdated(const QVariantMap &userInfo)
{
    const QVariant id = userInfo.value(QStringLiteral("projectID"));
    // The type is checked because toString() also converts numbers: a projectID sent as the number
    // 5 would otherwise match a project with the id "5". A missing id fails the same test.
    if (id.typeId() != QMetaType::QString || id.toString() != m_project.id)
        return;
    if (!m_shown) {
        // Out of sight the count is put off; setShown(true) makes it up, or a full reload does so
        // along the way.
        m_stagingBehind = true;
        return;
    }
    refreshStagingCount();
}

} // namespace tsn
