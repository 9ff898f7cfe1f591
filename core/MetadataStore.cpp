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

std::optional<QString> readUtf8(const QString &path)
{
    const std::optional<QByteArray> bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void writeText(const QString &path, const QString &text,
               std::optional<QFileDevice::Permissions> permissions = std::nullopt)
{
    QString reason;
    if (!writeFileAtomically(path, text.toUtf8(), &reason, permissions)) {
        throw StoreTextError(QStringLiteral("Die Datei „%1“ konnte nicht gesichert werden: %2")
                                 .arg(QDir::toNativeSeparators(path), reason));
    }
}

} // namespace

MetadataStore::MetadataStore(const QString &fastlaneDirectory, const QString &subfolder)
    : m_metadataDirectory(fastlaneDirectory + QLatin1Char('/') + subfolder)
{
}

void MetadataStore::requireLocaleFolderName(const QString &locale)
{
    if (!isSafeFileName(locale)) {
        throw StoreTextError(
            QStringLiteral("Ungültiger Sprachcode „%1“: Er muss ein einzelner Ordnername sein.")
                .arg(locale));
    }
}

void MetadataStore::createFolder(const QString &path)
{
    if (const std::optional<QString> failure = createFolders(path))
        throw StoreTextError(*failure);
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

void MetadataStore::write(const QList<MetadataField> &fields, const QString &folder,
                          const MetadataValues &values, const MetadataValues &original) const
{
    createFolder(folder);
    for (const MetadataField &field : fields) {
        const QString text = values.value(field.key);
        if (text == original.value(field.key))
            continue;
        // The demo account's password stays readable by its owner only.
        std::optional<QFileDevice::Permissions> permissions;
        if (field.key == QLatin1String("demo_password"))
            permissions = ownerOnlyFilePermissions;
        writeText(fieldFile(folder, field.key), text + QLatin1Char('\n'), permissions);
    }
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

void MetadataStore::save(const QString &locale, const MetadataValues &values,
                         const MetadataValues &original) const
{
    requireLocaleFolderName(locale);
    write(AppMetadata::localizedFields(), localeFolder(locale), values, original);
}

void MetadataStore::saveApp(const MetadataValues &values, const MetadataValues &original) const
{
    write(AppMetadata::appFields(), m_metadataDirectory, values, original);
}

void MetadataStore::saveReview(const MetadataValues &values, const MetadataValues &original) const
{
    write(AppMetadata::reviewFields(), m_metadataDirectory + QLatin1Char('/') + reviewFolderName,
          values, original);
}

QStringList MetadataStore::scaffold(const QString &locale, const std::optional<QString> &from) const
{
    requireLocaleFolderName(locale);
    if (from)
        requireLocaleFolderName(*from);
    const QString folder = localeFolder(locale);
    createFolder(folder);
    const MetadataValues source = from ? load(*from) : MetadataValues{};
    QStringList created;
    for (const MetadataField &field : AppMetadata::localizedFields()) {
        const QString path = fieldFile(folder, field.key);
        if (QFileInfo::exists(path))
            continue;
        writeText(path, source.value(field.key));
        created.append(field.key + QStringLiteral(".txt"));
    }
    return created;
}

} // namespace tsn
