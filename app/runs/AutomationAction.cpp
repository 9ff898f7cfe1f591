/*
 * Holds the fixed table of store actions and the hash that goes with their equality.
 */
#include "app/runs/AutomationAction.h"

#include <QHashFunctions>

namespace tsn {

const QList<AutomationAction> &AutomationAction::builtIn()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The values are positional and must follow the order of the struct's members. The
    // downloads name no project lane; each upload names one spelled like its id.
    static const QList<AutomationAction> actions{
        {QStringLiteral("download_metadata"), QStringLiteral("Metadaten laden"),
         QStringLiteral("Holt die Store-Texte aus App Store Connect in metadata/"), "square.and.arrow.down",
         {QStringLiteral("deliver"), QStringLiteral("download_metadata"), QStringLiteral("--use_live_version"),
          QStringLiteral("true")},
         std::nullopt, false},
        {QStringLiteral("download_screenshots"), QStringLiteral("Screenshots laden"),
         QStringLiteral("Holt die Screenshots aus App Store Connect in screenshots/"), "photo.badge.arrow.down",
         {QStringLiteral("deliver"), QStringLiteral("download_screenshots"), QStringLiteral("--use_live_version"),
          QStringLiteral("true")},
         std::nullopt, false},
        {QStringLiteral("upload_metadata"), QStringLiteral("Metadaten hochladen"),
         QStringLiteral("Nur Texte, ohne Binary und ohne Screenshots"), "square.and.arrow.up",
         {QStringLiteral("deliver"), QStringLiteral("--skip_binary_upload"), QStringLiteral("--skip_screenshots"),
          QStringLiteral("--force")},
         QStringLiteral("upload_metadata"), true},
        {QStringLiteral("upload_screenshots"), QStringLiteral("Screenshots hochladen"),
         QStringLiteral("Nur Bilder, ohne Binary und ohne Texte"), "icloud.and.arrow.up",
         {QStringLiteral("deliver"), QStringLiteral("--skip_binary_upload"), QStringLiteral("--skip_metadata"),
          QStringLiteral("--force")},
         QStringLiteral("upload_screenshots"), true},
    };
    return actions;
}

size_t qHash(const AutomationAction &action, size_t seed)
{
    // Takes in each member that operator== compares, so equal actions hash alike; a member added
    // to the struct belongs here too. has_value() is hashed separately because a missing lane and
    // an empty one both yield an empty string from value_or().
    return qHashMulti(seed, action.id, action.title, action.subtitle, action.systemImage.name(), action.arguments,
                      action.preferredLane.has_value(), action.preferredLane.value_or(QString()), action.isUpload);
}

} // namespace tsn
