#include "core/MetadataStore.h"

#include "core/AppMetadata.h"
#include "core/support/Files.h"
#include "core/support/Folders.h"
#include "core/support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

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

std::optional<QString> utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The text of a field file; nothing when it is missing, unreadable (a link to a device, a
// FIFO, too large …) or no UTF-8.
std::optional<QString> readUtf8(const QString &path)
{
    const std::optional<QByteArray> bytes = readFile(path, FileKind::StoreText);
    return bytes ? utf8Text(*bytes) : std::nullopt;
}

// A regular field file that holds something else than UTF-8 text: replacing it would lose
// what is in it.
bool holdsUndecodableText(const QString &path)
{
    const FileRead read = readFileChecked(path, FileKind::StoreText);
    return read.ok() && !utf8Text(read.bytes);
}

} // namespace

MetadataStore::MetadataStore(const QString &fastlaneDirectory, const QString &subfolder)
    : m_fastlaneDirectory(fastlaneDirectory),
      m_metadataDirectory(fastlaneDirectory + QLatin1Char('/') + subfolder)
{
}

void MetadataStore::writeText(const QString &path, const QString &text,
                              std::optional<QFileDevice::Permissions> permissions) const
{
    QString reason;
    if (!writeFileAtomically(path, text.toUtf8(), &reason, {permissions, m_fastlaneDirectory})) {
        throw StoreTextError(QStringLiteral("Die Datei „%1“ konnte nicht gesichert werden: %2")
                                 .arg(QDir::toNativeSeparators(path), reason));
    }
}

void MetadataStore::requireLocaleFolderName(const QString &locale)
{
    if (!isCleanName(locale)) {
        throw StoreTextError(
            QStringLiteral("Ungültiger Sprachcode „%1“: Er muss ein einzelner Ordnername sein.")
                .arg(locale));
    }
}

void MetadataStore::createFolder(const QString &path, const QString &insideFolder)
{
    QString reason;
    if (!tsn::createFolder(path, &reason, insideFolder))
        throw StoreTextError(QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: %2")
                                 .arg(QDir::toNativeSeparators(path), reason));
}

QString MetadataStore::localeFolder(const QString &locale) const
{
    return m_metadataDirectory + QLatin1Char('/') + locale;
}

QStringList MetadataStore::locales() const
{
    const QDir dir(m_metadataDirectory);
    QStringList names;
    // Listing every entry and testing each keeps symlinked locale folders, as a
    // folder test does.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                              | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        if (name.startsWith(QLatin1Char('.')) || name == reviewFolderName)
            continue;
        if (QFileInfo(dir.filePath(name)).isDir())
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

MetadataValues MetadataStore::read(const QList<MetadataField> &fields, const QString &folder) const
{
    MetadataValues values;
    for (const MetadataField &field : fields) {
        if (const std::optional<QString> text = readUtf8(fieldFile(folder, field.key)))
            values.insert(field.key, trimmedOfLineBreaks(*text));
    }
    return values;
}

QStringList MetadataStore::write(const QList<MetadataField> &fields, const QString &folder,
                                 const MetadataValues &values, const MetadataValues &original) const
{
    createFolder(folder, m_fastlaneDirectory);
    QStringList notes;
    for (const MetadataField &field : fields) {
        const QString text = values.value(field.key);
        if (text == original.value(field.key))
            continue;
        const QString path = fieldFile(folder, field.key);
        if (holdsUndecodableText(path)) {
            QString reason;
            const std::optional<QString> aside = moveAside(path, &reason);
            if (!aside)
                throw StoreTextError(
                    QStringLiteral("Die Datei „%1“ ist kein UTF-8-Text und ließ sich nicht beiseitelegen: %2")
                        .arg(QDir::toNativeSeparators(path), reason));
            notes.append(QStringLiteral("Die Datei „%1“ war kein UTF-8-Text und liegt jetzt als „%2“ daneben.")
                             .arg(QDir::toNativeSeparators(path), QFileInfo(*aside).fileName()));
        }
        // The demo account's password stays readable by its owner only.
        std::optional<QFileDevice::Permissions> permissions;
        if (field.key == QLatin1String("demo_password"))
            permissions = ownerOnlyFilePermissions;
        writeText(path, text + QLatin1Char('\n'), permissions);
    }
    return notes;
}

MetadataValues MetadataStore::load(const QString &locale) const
{
    if (!isSafeFileName(locale))
        return {};
    return read(AppMetadata::localizedFields(), localeFolder(locale));
}

MetadataValues MetadataStore::loadApp() const
{
    return read(AppMetadata::appFields(), m_metadataDirectory);
}

MetadataValues MetadataStore::loadReview() const
{
    return read(AppMetadata::reviewFields(), m_metadataDirectory + QLatin1Char('/') + reviewFolderName);
}

QStringList MetadataStore::save(const QString &locale, const MetadataValues &values,
                                const MetadataValues &original) const
{
    requireLocaleFolderName(locale);
    return write(AppMetadata::localizedFields(), localeFolder(locale), values, original);
}

QStringList MetadataStore::saveApp(const MetadataValues &values, const MetadataValues &original) const
{
    return write(AppMetadata::appFields(), m_metadataDirectory, values, original);
}

QStringList MetadataStore::saveReview(const MetadataValues &values, const MetadataValues &original) const
{
    return write(AppMetadata::reviewFields(), m_metadataDirectory + QLatin1Char('/') + reviewFolderName,
          values, original);
}

QStringList MetadataStore::scaffold(const QString &locale, const std::optional<QString> &from) const
{
    requireLocaleFolderName(locale);
    if (from)
        requireLocaleFolderName(*from);
    const QString folder = localeFolder(locale);
    createFolder(folder, m_fastlaneDirectory);
    const MetadataValues source = from ? load(*from) : MetadataValues{};
    QStringList created;
    for (const MetadataField &field : AppMetadata::localizedFields()) {
        const QString path = fieldFile(folder, field.key);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        writeText(path, source.value(field.key));
        created.append(field.key + QStringLiteral(".txt"));
    }
    return created;
}

} // namespace tsn
