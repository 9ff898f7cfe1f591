#pragma once
#include "core/support/Error.h"

#include <QFileDevice>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

struct MetadataField;

// Store texts as they travel: field key → text. A missing key means the field has
// no file (when loaded) or no value (when saved).
using MetadataValues = QMap<QString, QString>;
// Fields whose file is there but could not be read: key → why, in German ("zu groß, mehr
// als 1 MiB", "keine normale Datei", "kein UTF-8-Text" …).
using UnreadableFields = QMap<QString, QString>;

// A save or scaffold of store texts that failed: the file system's own reason with the
// file or folder it concerns, or a locale that does not name one folder.
class StoreTextError : public Error {
public:
    using Error::Error;
};

// The store-text tree of one metadata folder ("metadata", "metadata_ios" …) of a
// fastlane folder: a folder per locale with "<key>.txt" per localized field, the
// app-wide fields in the folder itself and the review fields in "review_information".
// Files of no field table are neither read nor touched. Holds nothing but its folder;
// every load reads the disk and every save writes it at once. Any thread.
class MetadataStore {
public:
    // Touches no file. Every save and scaffold is anchored at `anchor` (WriteOptions::inside):
    // the fastlane folder unless another is given (fastlaneWriteAnchor: the project folder of
    // a project without a fastlane folder yet). When the anchor is gone, they throw and
    // create nothing.
    MetadataStore(const QString &fastlaneDirectory, const QString &subfolder, const QString &anchor = {});

    const QString &metadataDirectory() const { return m_metadataDirectory; }

    // The locale folder names in plain string order: hidden names and fastlane's folders
    // that are no language (isLanguageFolder) left out. Empty when the folder cannot be
    // listed.
    QStringList locales() const;

    // The fields whose file exists and reads as UTF-8, trimmed of line breaks at both
    // ends. Never fail; a locale that names no single folder loads as empty. A field whose
    // file is there but could not be read is left out like a missing one and, when
    // `unreadable` is given, named there with the reason.
    MetadataValues load(const QString &locale, UnreadableFields *unreadable = nullptr) const;
    MetadataValues loadApp(UnreadableFields *unreadable = nullptr) const;
    MetadataValues loadReview(UnreadableFields *unreadable = nullptr) const;

    // Apply the edit from `original` (what the caller read) to `values` to the files as they
    // are now: each field of the table whose text in `values` differs from the one in
    // `original` (a missing key counts as the empty text) is read again, and written as the
    // text and one line feed, replacing the file atomically, only where the file still holds
    // the original text. Where it meanwhile holds a third text (the tool, an agent or an
    // editor changed it), the file is kept and the key added to `keptOutside`, unless the
    // key is in `overwrite`: the caller asked and the user's text wins there. Fields the
    // edit did not touch are never written, whatever the files hold. The folder is created
    // with the first file written into it, and not at all when nothing is. Nothing is
    // written outside the anchor, also not through a link. A field file that is there but
    // could not be read (no UTF-8 text, too large, a FIFO, a device …) is never
    // overwritten: it is moved aside (moveAside) first, and the returned notes say so in
    // the one wording (setAsideNotice). Throw StoreTextError at the first failure; fields
    // written before it stay written. An unsafe locale, or a folder that is no language,
    // is refused before anything is touched. The demo password is written readable by its
    // owner only.
    QStringList save(const QString &locale, const MetadataValues &values, const MetadataValues &original,
                     const QSet<QString> &overwrite = {}, QStringList *keptOutside = nullptr) const;
    QStringList saveApp(const MetadataValues &values, const MetadataValues &original,
                        const QSet<QString> &overwrite = {}, QStringList *keptOutside = nullptr) const;
    QStringList saveReview(const MetadataValues &values, const MetadataValues &original,
                           const QSet<QString> &overwrite = {}, QStringList *keptOutside = nullptr) const;

    // The keys of `fields` where the user's edit (`values` against `original`) and a change
    // made outside (the files as `disk` read them now) meet: both differ from the original,
    // and from each other. Fields named in `unreadable` (their file could not be read now)
    // count as unchanged outside: a save sets them aside before it writes.
    static QStringList conflicts(const QList<MetadataField> &fields, const MetadataValues &values,
                                 const MetadataValues &original, const MetadataValues &disk,
                                 const UnreadableFields &unreadable = {});

    // Creates the locale folder and every localized field file it lacks, holding the
    // source locale's text (as load() reads it) without a trailing line feed, or
    // nothing. Existing files are kept. Returns the names of the files written, in
    // table order. Throws StoreTextError as the saves do; a missing source folder is
    // no error.
    QStringList scaffold(const QString &locale, const std::optional<QString> &from) const;

    // Throws StoreTextError unless `locale` can be used as one folder name that holds no
    // control characters, line breaks or blanks at either end (isCleanName) and is no
    // folder fastlane keeps for itself (isLanguageFolder).
    static void requireLocaleFolderName(const QString &locale);
    // Creates `path` with its missing parent folders (none when it exists), inside
    // `insideFolder` when given; throws StoreTextError with the reason when that fails, in
    // its own words when `insideFolder` is gone.
    static void createFolder(const QString &path, const QString &insideFolder = {});
    // The message of a save whose anchor `anchor` is not there (any more).
    static QString anchorGoneMessage(const QString &anchor);

private:
    MetadataValues read(const QList<MetadataField> &fields, const QString &folder,
                        UnreadableFields *unreadable) const;
    QStringList write(const QList<MetadataField> &fields, const QString &folder, const MetadataValues &values,
                      const MetadataValues &original, const QSet<QString> &overwrite,
                      QStringList *keptOutside) const;
    void writeText(const QString &path, const QString &text,
                   std::optional<QFileDevice::Permissions> permissions = std::nullopt) const;
    QString localeFolder(const QString &locale) const;

    QString m_metadataDirectory;
    QString m_anchor;
};

} // namespace tsn
