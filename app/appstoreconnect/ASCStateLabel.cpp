/*
 * Turns a raw version state into display text: an exact, case-sensitive match in a fixed table
 * wins, and anything else is split at its underscores and put into title case.
 */
#include "app/appstoreconnect/ASCStateLabel.h"

#include <QStringList>
#include <array>
#include <utility>

namespace tsn {

namespace {

// Raw state first, label second. The labels hold umlauts as UTF-8, so they are read with fromUtf8,
// while the ASCII states can be compared as Latin-1.
constexpr std::array<std::pair<const char *, const char *>, 13> labels{{
    {"READY_FOR_SALE", "Im Store"},
    {"PROCESSING_FOR_APP_STORE", "Wird verarbeitet"},
    {"PENDING_DEVELOPER_RELEASE", "Freigabe durch dich"},
    {"PENDING_APPLE_RELEASE", "Wartet auf Apple"},
    {"IN_REVIEW", "In Prüfung"},
    {"WAITING_FOR_REVIEW", "Wartet auf Prüfung"},
    {"PREPARE_FOR_SUBMISSION", "In Vorbereitung"},
    {"DEVELOPER_REJECTED", "Von dir zurückgezogen"},
    {"REJECTED", "Abgelehnt"},
    {"METADATA_REJECTED", "Metadaten abgelehnt"},
    {"INVALID_BINARY", "Ungültiges Binary"},
    {"DEVELOPER_REMOVED_FROM_SALE", "Aus dem Verkauf genommen"},
    {"REMOVED_FROM_SALE", "Aus dem Verkauf"},
}};

} // namespace

QString ascStateLabel(const std::optional<QString> &state)
{
    if (!state)
        return QStringLiteral("unbekannt");
    for (const auto &[raw, label] : labels) {
        if (*state == QLatin1String(raw))
            return QString::fromUtf8(label);
    }
    // Doubled or outer underscores leave no empty words: "_A__B" becomes "A B".
    QStringList words = state->split(u'_', Qt::SkipEmptyParts);
    for (QString &word : words)
        word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(u' ');
}

} // namespace tsn
