/*
 * Holds the fixed tables of store-text fields, split by where their files are kept, and the hash
 * that lets a field serve as a key in Qt's hash containers. Each table is built on its first use
 * and then returned by reference.
 */
#include "core/AppMetadata.h"

#include <QHash>

namespace tsn {

// Chains the seed through the same four members that operator== compares, so equal fields hash
// alike; a new member belongs in here too. The leading "::" reaches Qt's global overloads, which
// this function's own name hides from plain lookup.
size_t qHash(const MetadataField &field, size_t seed)
{
    seed = ::qHash(field.key, seed);
    seed = ::qHash(field.label, seed);
    seed = ::qHash(field.multiline, seed);
    return ::qHash(field.maxLength, seed);
}

namespace AppMetadata {

const QList<MetadataField> &localizedFields()
{
    // Each row gives key, label, multiline and maxLength. The key doubles as the file name, so
    // changing one means existing files are no longer found under it.
    static const QList<MetadataField> fields{
        {QStringLiteral("name"), QStringLiteral("Name"), false, 30},
        {QStringLiteral("subtitle"), QStringLiteral("Untertitel"), false, 30},
        {QStringLiteral("promotional_text"), QStringLiteral("Werbetext"), true, 170},
        {QStringLiteral("description"), QStringLiteral("Beschreibung"), true, 4000},
        {QStringLiteral("keywords"), QStringLiteral("Keywords (mit Komma getrennt)"), false, 100},
        {QStringLiteral("release_notes"), QStringLiteral("Was ist neu"), true, 4000},
        {QStringLiteral("marketing_url"), QStringLiteral("Marketing-URL"), false, 255},
        {QStringLiteral("support_url"), QStringLiteral("Support-URL"), false, 255},
        {QStringLiteral("privacy_url"), QStringLiteral("Datenschutz-URL"), false, 255},
    };
    return fields;
}

const QList<MetadataField> &appFields()
{
    static const QList<MetadataField> fields{
        {QStringLiteral("copyright"), QStringLiteral("Copyright"), false, 0},
    };
    return fields;
}

const QList<MetadataField> &reviewFields()
{
    // Only the notes span several lines and have a limit.
    static const QList<MetadataField> fields{
        {QStringLiteral("first_name"), QStringLiteral("Vorname (Kontakt)"), false, 0},
        {QStringLiteral("last_name"), QStringLiteral("Nachname (Kontakt)"), false, 0},
        {QStringLiteral("email_address"), QStringLiteral("E-Mail (Kontakt)"), false, 0},
        {QStringLiteral("phone_number"), QStringLiteral("Telefon (Kontakt)"), false, 0},
        {QStringLiteral("demo_user"), QStringLiteral("Demo-Benutzer"), false, 0},
        {QStringLiteral("demo_password"), QStringLiteral("Demo-Passwort"), false, 0},
        {QStringLiteral("notes"), QStringLiteral("Notizen für die Review"), true, 4000},
    };
    return fields;
}

} // namespace AppMetadata

} // namespace tsn
