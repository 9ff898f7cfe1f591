/*
 * Loads and saves store texts, one UTF-8 file per field, with the localized ones in a folder per
 * language. Loading strips line breaks from both ends of a text and tells unreadable files apart
 * from missing ones. Saving weighs three states against each other: the edited value, the value it
 * started from and what the disk holds now. Callers therefore keep what they loaded and hand it
 * back as `original`; a text changed by someone else in the meantime is then left alone unless its
 * key is in `overwrite`. Failed writes and refused language codes surface as StoreTextError.
 */
#include "core/MetadataStore.h"

#include "core/AppMetadata.h"
#include "core/AppStoreLocales.h"
#include "core/support/Files.h"
#include "core/support/Folders.h"
#include "core/support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

namespace tsn {

namespace {

const QString reviewFolderName = QStringLiteral("review_information");

QString fieldFile(const QString &folder, const QString &key)
{
    return folder + QLatin1Char('/') + key + QStringLiteral(".txt");
}

// Line feed, vertical tab, form feed, carriage return, next line, line and paragraph
// separator: what a text editor or another tool may leave at either end of a field.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Spaces and inner line breaks stay. "\nHello\r\n" has 8 characters: begin moves to 1, end to 6,
// and the 5 between them remain. A text of nothing but line breaks comes out empty.
QString trimmedOfLineBreaks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isLineBreak(text.at(begin)))
        ++begin;
    while (end > begin && isLineBreak(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The decoder puts replacement characters in place of invalid bytes and carries on, so the error
// is asked for afterwards. Such a text is dropped, or it could be shown and later saved over the
// real content.
std::optional<QString> utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

const QString notUtf8Reason = QStringLiteral("kein UTF-8-Text");

// A field file as read: its text, or that it is missing, or why it could not be read (a
// link to a device, a FIFO, too large, no UTF-8 …).
struct FieldFile {
    std::optional<QString> text;
    QString unreadable; // the reason; empty when the file is missing or was read
};

// A missing file leaves both members empty, which lets write() treat it as an empty text; a failed
// read fills `unreadable` instead.
FieldFile readField(const QString &path)
{
    const FileRead read = readFileChecked(path, FileKind::StoreText);
    if (read.status == FileRead::Status::Missing)
        return {};
    if (!read.ok())
        return {std::nullopt, read.error};
    std::optional<QString> text = utf8Text(read.bytes);
    if (!text)
        return {std::nullopt, notUtf8Reason};
    return {std::move(text), {}};
}

} // namespace

// The anchor is the folder that has to exist before anything is written. Without one given, the
// fastlane folder takes that part, and write() refuses to work when it is gone.
MetadataStore::MetadataStore(const QString &fastlaneDirectory, const QString &subfolder, const QString &anchor)
    : m_metadataDirectory(fastlaneDirectory + QLatin1Char('/') + subfolder),
      m_anchor(anchor.isEmpty() ? fastlaneDirectory : anchor)
{
}

QString MetadataStore::anchorGoneMessage(const QString &anchor)
{
    return QStringLiteral("Der Projektordner ist nicht mehr da (umbenannt, gelöscht oder nicht eingehängt): "
                          "„%1“ fehlt. Es wurde nichts angelegt.")
        .arg(QDir::toNativeSeparators(anchor));
}

// Writes `text` as it is given; a closing line feed is up to the caller.
void MetadataStore::writeText(const QString &path, const QString &text,
                              std::optional<QFileDevice::Permissions> permissions) const
{
    QString reason;
    if (!writeFileAtomically(path, text.toUtf8(), &reason, {permissions, m_anchor})) {
        // A vanished anchor is recognised by comparing the reason's text, so the reason must reach
        // this point unaltered.
        if (reason == anchorGoneReason())
            throw StoreTextError(anchorGoneMessage(m_anchor));
        throw StoreTextError(QStringLiteral("Die Datei „%1“ konnte nicht gesichert werden: %2")
                                 .arg(QDir::toNativeSeparators(path), reason));
    }
}

// save() and scaffold() call this before they build a path from the code, so a refused one leaves
// the disk as it was.
void MetadataStore::requireLocaleFolderName(const QString &locale)
{
    if (!isCleanName(locale)) {
        throw StoreTextError(
            QStringLiteral("Ungültiger Sprachcode „%1“: Er muss ein einzelner Ordnername sein.")
                .arg(locale));
    }
    if (!isLanguageFolder(locale)) {
        throw StoreTextError(
            QStringLiteral("„%1“ ist keine Sprache: fastlane hält in diesem Ordner eigene Daten.").arg(locale));
    }
}

void MetadataStore::createFolder(const QString &path, const QString &insideFolder)
{
    QString reason;
    // The qualifier is needed: inside this method the bare name would find the member itself, not
    // the free function.
    if (tsn::createFolder(path, &reason, insideFolder))
        return;
    if (reason == anchorGoneReason())
        throw StoreTextError(anchorGoneMessage(insideFolder));
    throw StoreTextError(QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: %2")
                             .arg(QDir::toNativeSeparators(path), reason));
}

QString MetadataStore::localeFolder(const QString &locale) const
{
    return m_metadataDirectory + QLatin1Char('/') + locale;
}

// A metadata folder that does not exist lists no entries and so gives no languages.
QStringList MetadataStore::locales() const
{
    const QDir dir(m_metadataDirectory);
    QStringList names;
    // Listing every entry and testing each keeps symlinked locale folders, as a
    // folder test does.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                              | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        if (name.startsWith(QLatin1Char('.')) || !isLanguageFolder(name))
            continue;
        if (QFileInfo(dir.filePath(name)).isDir())
            names.append(name);
    }
    // Sorts by character code, so the order depends neither on the file system nor on the user's
    // locale.
    std::sort(names.begin(), names.end());
    return names;
}

// An empty file yields a key with an empty value, a missing or unreadable one yields no key. Only
// the unreadable one is reported, and only if the caller passed `unreadable`.
MetadataValues MetadataStore::read(const QList<MetadataField> &fields, const QString &folder,
                                   UnreadableFields *unreadable) const
{
    MetadataValues values;
    for (const MetadataField &field : fields) {
        const FieldFile file = readField(fieldFile(folder, field.key));
        if (file.text)
            values.insert(field.key, trimmedOfLineBreaks(*file.text));
        else if (unreadable && !file.unreadable.isEmpty())
            unreadable->insert(field.key, file.unreadable);
    }
    return values;
}

// A field conflicts when both sides left the common base and disagree: base "A", mine "B", disk
// "C". With "B" on disk both made the same change, and with mine still "A" there is nothing to
// save. Unreadable fields are left out because their missing disk value would look like an emptied
// text.
QStringList MetadataStore::conflicts(const QList<MetadataField> &fields, const MetadataValues &values,
                                     const MetadataValues &original, const MetadataValues &disk,
                                     const UnreadableFields &unreadable)
{
    QStringList keys;
    for (const MetadataField &field : fields) {
        const QString mine = values.value(field.key);
        const QString base = original.value(field.key);
        const QString now = disk.value(field.key);
        if (mine != base && now != base && now != mine && !unreadable.contains(field.key))
            keys.append(field.key);
    }
    return keys;
}

// Works field by field and throws at the first failure; fields written before it stay written.
// Returns the notices about files set aside, while the keys skipped because of outside changes go
// to `keptOutside`.
QStringList MetadataStore::write(const QList<MetadataField> &fields, const QString &folder,
                                 const MetadataValues &values, const MetadataValues &original,
                                 const QSet<QString> &overwrite, QStringList *keptOutside) const
{
    // A project folder that went away is said so at once, whatever the files would be.
    if (!QFileInfo(m_anchor).isDir())
        throw StoreTextError(anchorGoneMessage(m_anchor));
    // The folder is made with the first file that goes into it: a save with nothing to
    // write there leaves no empty language (or review) folder behind.
    bool folderMade = false;
    QStringList notes;
    for (const MetadataField &field : fields) {
        const QString text = values.value(field.key);
        const QString base = original.value(field.key);
        // Compared with the loaded value, not the disk, so a field the user did not touch keeps
        // any change made outside.
        if (text == base)
            continue;
        const QString path = fieldFile(folder, field.key);
        // Read afresh right before the write, since the file may have changed after it was loaded.
        const FieldFile now = readField(path);
        if (now.unreadable.isEmpty()) {
            // A file deleted meanwhile counts as empty. With base "A" and text "B" that is an
            // outside change, and the field is kept out; with an emptied text both sides agree.
            const QString disk = trimmedOfLineBreaks(now.text.value_or(QString()));
            if (disk == text)
                continue; // already there, written by someone else
            if (disk != base && !overwrite.contains(field.key)) {
                if (keptOutside)
                    keptOutside->append(field.key);
                continue;
            }
        }
        // exchange() returns the old value, so just the first field to get here creates the
        // folder.
        if (!std::exchange(folderMade, true))
            createFolder(folder, m_anchor);
        // What could not be read (and so was never shown) must not be lost by the write: it
        // goes aside first. A folder in the way is left to the write, which refuses it.
        const QString &unreadable = now.unreadable;
        if (!unreadable.isEmpty() && !QFileInfo(path).isDir()) {
            QString reason;
            const std::optional<QString> aside = moveAside(path, &reason);
            if (!aside)
                throw StoreTextError(
                    QStringLiteral("Die Datei „%1“ ist nicht lesbar (%2) und ließ sich nicht beiseitelegen: %3")
                        .arg(QDir::toNativeSeparators(path), unreadable, reason));
            notes.append(setAsideNotice(path, unreadable, *aside));
        }
        // The demo account's password stays readable by its owner only.
        std::optional<QFileDevice::Permissions> permissions;
        if (field.key == QLatin1String("demo_password"))
            permissions = ownerOnlyFilePermissions;
        // Loading trims the added line feed again, so the next comparison sees equal texts. An
        // emptied field keeps its file, holding the line feed alone.
        writeText(path, text + QLatin1Char('\n'), permissions);
    }
    return notes;
}

// An unusable code gives no values here, where save() throws.
MetadataValues MetadataStore::load(const QString &locale, UnreadableFields *unreadable) const
{
    if (!isSafeFileName(locale))
        return {};
    return read(AppMetadata::localizedFields(), localeFolder(locale), unreadable);
}

// These fields lie directly in the metadata folder, beside the language folders.
MetadataValues MetadataStore::loadApp(UnreadableFields *unreadable) const
{
    return read(AppMetadata::appFields(), m_metadataDirectory, unreadable);
}

MetadataValues MetadataStore::loadReview(UnreadableFields *unreadable) const
{
    return read(AppMetadata::reviewFields(), m_metadataDirectory + QLatin1Char('/') + reviewFolderName,
                unreadable);
}

QStringList MetadataStore::save(const QString &locale, const MetadataValues &values, const MetadataValues &original,
                                const QSet<QString> &overwrite, QStringList *keptOutside) const
{
    requireLocaleFolderName(locale);
    return write(AppMetadata::localizedFields(), localeFolder(locale), values, original, overwrite, keptOutside);
}

QStringList MetadataStore::saveApp(const MetadataValues &values, const MetadataValues &original,
                                   const QSet<QString> &overwrite, QStringList *keptOutside) const
{
    return write(AppMetadata::appFields(), m_metadataDirectory, values, original, overwrite, keptOutside);
}

QStringList MetadataStore::saveReview(const MetadataValues &values, const MetadataValues &original,
                                      const QSet<QString> &overwrite, QStringList *keptOutside) const
{
    return write(AppMetadata::reviewFields(), m_metadataDirectory + QLatin1Char('/') + reviewFolderName, values,
                 original, overwrite, keptOutside);
}

// Only adds what is absent: a second call for the same language creates no files and returns an
// empty list. Both codes are checked before the folder is made.
QStringList MetadataStore::scaffold(const QString &locale, const std::optional<QString> &from) const
{
    requireLocaleFolderName(locale);
    if (from)
        requireLocaleFolderName(*from);
    const QString folder = localeFolder(locale);
    createFolder(folder, m_anchor);
    const MetadataValues source = from ? load(*from) : MetadataValues{};
    QStringList created;
    for (const MetadataField &field : AppMetadata::localizedFields()) {
        const QString path = fieldFile(folder, field.key);
        // exists() follows links, so a link whose target is gone looks absent; the second test
        // keeps it from being written over.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        // A field without a source value, or any field when `from` is not given, becomes an empty
        // file.
        writeText(path, source.value(field.key));
        created.append(field.key + QStringLiteral(".txt"));
    }
    return created;
}

} // namespace tsn
