#include "app/automation/ShotStore.h"

#include "core/support/Files.h"
#include "core/support/Folders.h"
#include "core/support/Json.h"
#include "core/support/Text.h"

namespace tsn {

ShotStore::ShotStore(QString fastlaneDirectory) : m_fastlaneDirectory(std::move(fastlaneDirectory)) {}

QString ShotStore::folder() const { return m_fastlaneDirectory + QLatin1String("/tessarinstudio"); }

QString ShotStore::planFile() const { return folder() + QLatin1String("/shots.json"); }

std::optional<ScreenshotPlan> ShotStore::load() const
{
    const std::optional<QByteArray> bytes = readFile(planFile());
    if (!bytes)
        return std::nullopt;
    const std::optional<QJsonObject> object = jsonObject(*bytes);
    if (!object)
        return std::nullopt;
    try {
        return screenshotPlanFromJson(*object);
    } catch (const ShotPlanFormatError &) {
        return std::nullopt;
    }
}

void ShotStore::save(const ScreenshotPlan &plan) const
{
    // Encoded in full before anything is written: a plan that cannot be encoded leaves
    // the file as it was.
    const QByteArray bytes = jsonBytes(toJson(plan), JsonStyle::Pretty);
    writeFileCreatingFolder(planFile(), bytes);
}

QString ShotStore::write(const QString &text, const QString &name) const
{
    if (!isSafeFileName(name))
        throw Error(QStringLiteral("Ungültiger Dateiname „%1“: Er muss ein einzelner Dateiname ohne Ordner sein.").arg(name));
    const QString path = folder() + QLatin1Char('/') + name;
    writeFileCreatingFolder(path, text.toUtf8());
    return path;
}

} // namespace tsn
