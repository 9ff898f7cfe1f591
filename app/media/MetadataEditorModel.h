#pragma once
#include "core/AppMetadata.h"
#include "core/AppPlatform.h"
#include "core/MetadataStore.h"
#include "core/StoreTextPrecheck.h"
#include "core/XcodeProject.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tsn {

class FolderWatcher;

// The state of the store-text editor of one project and platform: the languages of its
// metadata folder, the texts of the language being edited, the app-wide copyright line
// and the App Review data, each beside the text last read or saved, and the precheck
// findings of the fields the user has left or had checked. The precheck starts afresh with
// every other project, platform and language.
//
// Files are read and written synchronously by the operations below. The application is
// one writer of these files among several (the tool, agents, the user's editor): a save
// applies the user's edits to the files as they are now and writes nothing the user did
// not touch; where an edit and a change made outside meet in one field, conflicts() names
// it and the caller decides (save() with that field in `overwrite`, or takeOutside()).
// While following (setFollowing()), the model reads the files again after every change
// below the metadata folder: fields without edits take up the new text, fields with edits
// keep them and are marked changedOutside(). A language (or the review or app-wide texts)
// whose folder was removed outside while the user has edits there stays as shown, whole,
// and isRemoved(); without edits the model follows to what is on disk. Edits of the
// app-wide and review texts outlive a change of language; edits of a language do not (the
// view asks before it changes it). The following part lives in
// MetadataEditorFollowing.cpp. GUI thread only.
class MetadataEditorModel : public QObject {
    Q_OBJECT
public:
    // Which of the three field tables, and so which value map, a field belongs to.
    enum class Table { Localized, App, Review };

    MetadataEditorModel(XcodeProject project, std::optional<AppPlatform> platform, QObject *parent = nullptr);

    const XcodeProject &project() const { return m_project; }
    // Another project loads its texts; the same project after a rescan is only kept.
    void setProject(const XcodeProject &project);
    std::optional<AppPlatform> platform() const { return m_platform; }
    void setPlatform(std::optional<AppPlatform> platform);

    // The project's fastlane folder joined with "metadata", "metadata_ios" or
    // "metadata_mac" as the platform and the folder's contents say.
    QString metadataFolder() const;
    // The folder the saves are anchored at (fastlaneWriteAnchor): the fastlane folder once
    // it was seen, else the project folder. When it is gone, a save fails and makes nothing,
    // and following keeps what is shown.
    QString writeAnchor() const;

    static const QList<MetadataField> &fields(Table table);
    // The table of a field key; nothing for a key of no table.
    static std::optional<Table> tableOf(const QString &key);

    // ---- Languages ----
    const QStringList &locales() const { return m_locales; }
    const QString &selectedLocale() const { return m_selectedLocale; }
    // The language the picker shows: the selected one when listed, else the first listed.
    QString pickerLocale() const;
    // Changing the language reads that language's texts; its unsaved edits are dropped.
    void setSelectedLocale(const QString &locale);
    // The App Store codes not listed yet, in the App Store's order.
    QStringList addableLocales() const;

    // ---- Texts ----
    // The text of a field of `table`; empty when the map has none.
    QString value(Table table, const QString &key) const;
    // An edit: stores the text (the empty one too), then rechecks the touched fields.
    void setValue(Table table, const QString &key, const QString &text);
    // The text of `key` from the language, then the app-wide, then the review texts.
    QString currentValue(const QString &key) const;
    // Whether the language, app-wide or review texts differ from those last read or saved.
    bool isDirty() const;
    // Whether only the language's own texts differ; those are what a change of language loses.
    bool hasLocaleEdits() const { return m_values != m_original; }

    // Why the file of `key` could not be read when its texts were last read (too large, a
    // FIFO, no UTF-8 …); nothing when it was read or is missing. Such a field shows empty,
    // and a save that writes it sets the file aside first (MetadataStore).
    std::optional<QString> unreadableReason(Table table, const QString &key) const;

    const std::optional<QString> &saveError() const { return m_saveError; }
    // Notes of the last save about files that were set aside (German), else empty.
    const QStringList &saveNotes() const { return m_saveNotes; }
    // The last save wrote every edit, and nothing changed since: false again with the next
    // edit, a failed save, another language or project.
    bool justSaved() const { return m_justSaved; }

    // ---- Folders ----
    // The folder of the files of `table`: the language's, the metadata folder itself, or
    // its "review_information".
    QString folderOf(Table table) const;
    // Whether that folder was there when the texts of `table` were last read.
    bool isOnDisk(Table table) const { return m_onDisk[index(table)]; }
    // The folder of `table` was on disk and was removed outside while the user has unsaved
    // edits there: the texts stay as they were shown, and a save asks first (removedPlaces()).
    bool isRemoved(Table table) const { return m_removed[index(table)]; }
    // The folder the saves are anchored at went away (the project folder renamed, deleted or
    // unmounted, or its fastlane folder): the texts shown are those last read, and saves
    // fail. goneFolder() names the outermost folder that is missing; empty otherwise.
    bool isAnchorGone() const { return !m_goneFolder.isEmpty(); }
    const QString &goneFolder() const { return m_goneFolder; }
    // Whether the texts of `table`, or the text of one field, differ from those last read.
    bool hasEdits(Table table) const { return map(table) != original(table); }
    bool isEdited(Table table, const QString &key) const;

    // ---- Other writers ----
    // The keys whose edits meet a change made outside since the texts were read, as the
    // files are now: the places a save must ask about. Reads the disk.
    QStringList conflicts() const;
    // Keys whose file was changed outside while the user has unsaved edits there; a field
    // leaves the set when the edit is saved, given up, or the file comes to hold it.
    const QSet<QString> &changedOutside() const { return m_changedOutside; }
    // How the question names a field: its label, with the language for a field of one
    // language ("Untertitel (de-DE)").
    QString placeName(const QString &key) const;
    // Gives up the edits of `keys` for the texts the files hold now.
    void takeOutside(const QStringList &keys);
    // How the question names what was removed outside while it has edits, as the disk is
    // now ("Sprache Deutsch (Deutschland) (de-DE)", "Review-Infos", "App-weite Texte"):
    // the places a save must ask about before anything else. Reads the disk.
    QStringList removedPlaces() const;
    // The answers to that question. Creating again makes the next save() write every
    // field of what was removed as it is shown (a whole language, never only its edited
    // fields). Dropping gives up the edits there and follows the disk: another language
    // is chosen when the language went.
    void recreateRemoved();
    void dropRemoved();
    // Reads the languages and texts again as above. Nothing happens while the anchor is
    // gone: a project folder that was renamed or unmounted is no project whose texts were
    // all deleted. True when a shown text or language changed (followedOutsideChange()).
    bool followDisk();
    // Follows the disk from now on (watching the metadata folder), or stops; starting
    // also reads the files once.
    void setFollowing(bool following);
    bool isFollowing() const { return m_following; }

    // ---- Operations ----
    // Lists the languages, chooses one, reads the app-wide and review texts and the
    // language's texts.
    void load();
    // Reads the texts of the selected language.
    void loadLocale();
    // Writes the edited fields of the language, then the app-wide, then the review texts,
    // each only where its file still holds the text the edit started from, or where the key
    // is in `overwrite` (the user chose their version there). An edit whose file holds
    // another text stays unsaved and marked; so do the edits of what was removed outside
    // (removedPlaces()) until the user answered. Afterwards the texts are those of the files,
    // with the edits that stayed. False when a write failed: saveError() says why, the
    // files written before it stay and nothing is marked as saved.
    bool save(const QSet<QString> &overwrite = {});
    // Creates the language's folders in the fastlane folder (when the project names one),
    // appends it to the list and selects it. False when creating failed (saveError()).
    bool addLocale(const QString &code);

    // ---- Precheck ----
    // The findings per field key; a key is present only with findings.
    const QMap<QString, QList<PrecheckFinding>> &findings() const { return m_findings; }
    // The keys the precheck covers: those left once and those "Prüfen" checked.
    const QSet<QString> &touched() const { return m_touched; }
    int errorCount() const;
    int warningCount() const;
    // Whether the text of `key` has more characters than its field allows.
    bool isOverLimit(const QString &key) const;
    // The fields over their limits, touched or not, as their counters show them in red
    // (a text typed, read, or written outside): the summary counts them with the errors.
    int overLimitCount() const;
    // Something was checked, every checked field is free of findings, and no field is over
    // its limit: only then does the summary say "precheck ok".
    bool isPrecheckOk() const;
    // The input of `key` lost the focus: it is covered from now on, and checked.
    void checkLeftField(const QString &key);
    // Checks every touched key against the current texts.
    void recheckTouched();
    // Covers and checks all 17 keys, in table order.
    void precheckAll();

Q_SIGNALS:
    void localesChanged();
    void selectedLocaleChanged();
    // The maps were read from disk: every shown text, and which files could not be read,
    // may differ.
    void textsReloaded();
    // One text was edited.
    void valueChanged(const QString &key);
    // isDirty(), justSaved(), saveError(), saveNotes(), changedOutside(), isOnDisk(),
    // isRemoved() or isAnchorGone() may differ.
    void stateChanged();
    void findingsChanged();
    // Following the disk changed a shown text or the languages.
    void followedOutsideChange();

private:
    static int index(Table table) { return int(table); }
    MetadataStore store() const;
    MetadataValues &map(Table table);
    const MetadataValues &map(Table table) const;
    // The texts last read or saved of `table`, and the reasons its unreadable files gave.
    MetadataValues &original(Table table);
    const MetadataValues &original(Table table) const;
    UnreadableFields &unreadable(Table table);
    const UnreadableFields &unreadable(Table table) const;
    // The files of `table` as they are now.
    MetadataValues readDisk(Table table, UnreadableFields *unreadable = nullptr) const;
    // Takes up `disk` field by field (see followDisk()); true when a shown text changed.
    // `marksChanged` turns true when a field was marked or unmarked.
    bool merge(Table table, const MetadataValues &disk, const UnreadableFields &diskUnreadable, bool *marksChanged);
    // The languages of the metadata folder, or the preferred App Store code alone when it
    // has none.
    QStringList listedLocales() const;
    void setLocales(const QStringList &locales);
    // Selects the preferred language when none, or one no longer listed, is selected; true
    // when it did.
    bool choosePreferredLocale();
    // The languages as the folder lists them, the selected one kept while it has edits or
    // was just added.
    QStringList offeredLocales() const;
    // Takes up offeredLocales(), choosing another language when the selected one is no
    // longer offered; true when the list or the selection changed.
    bool followLocales();
    // Reads the texts of the selected language as they are on disk, edits dropped.
    void readLocale();
    // Follows the disk in `table` (see followDisk()); true when a shown text changed.
    // `marksChanged` (when given) turns true when a mark or a folder state changed.
    bool followTable(Table table, bool *marksChanged);
    // The folder of `table` is gone now, was there (or was removed) before, and the user
    // has edits there. Reads the disk.
    bool removedNow(Table table) const;
    // Notes whether the anchor is there; true when that changed.
    bool noteAnchor();
    void noteFastlane();
    void watch();
    // Another project, platform or language: nothing of it has been checked yet.
    void resetPrecheck();
    // Recomputes the findings of `key`; true when they changed.
    bool check(const QString &key);

    XcodeProject m_project;
    std::optional<AppPlatform> m_platform;

    QStringList m_locales;
    QString m_selectedLocale;
    MetadataValues m_values;
    MetadataValues m_original;
    MetadataValues m_appValues;
    MetadataValues m_appOriginal;
    MetadataValues m_reviewValues;
    MetadataValues m_reviewOriginal;
    UnreadableFields m_unreadable;
    UnreadableFields m_appUnreadable;
    UnreadableFields m_reviewUnreadable;
    std::optional<QString> m_saveError;
    QStringList m_saveNotes;
    bool m_justSaved = false;
    QSet<QString> m_changedOutside;
    bool m_fastlaneSeen = false;
    // Per table (index()): its folder was there at the last read; it was removed outside
    // while the table has edits.
    std::array<bool, 3> m_onDisk{};
    std::array<bool, 3> m_removed{};
    QString m_goneFolder;
    // A language added to the picker that has no folder yet.
    std::optional<QString> m_pendingLocale;
    bool m_following = false;
    FolderWatcher *m_watcher = nullptr;
    // The project folder and the folder it lies in, for their own entries.
    FolderWatcher *m_placeWatcher = nullptr;

    QMap<QString, QList<PrecheckFinding>> m_findings;
    QSet<QString> m_touched;
};

} // namespace tsn
