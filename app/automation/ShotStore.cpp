/*
 * Loads and saves the screenshot plan and writes other text files in one folder below the fastlane
 * directory. read() does the loading and turns format errors into a problem text; load() passes on
 * just the plan and that text. Both writers hand the fastlane directory to writeFileCreatingFolder
 * along with the path.
 */
#include "app/automation/ShotStore.h"

#include "core/support/Files.h"
#include "core/support/Folders.h"
#include "core/support/Json.h"
#include "core/support/Text.h"

#include <QFileInfo>
#include <QJsonArray>

namespace tsn {

ShotStore::ShotStore(QString fastlaneDirectory) : m_fastlaneDirectory(std::move(fastlaneDirectory)) {}

QString ShotStore::folder() const { return m_fastlaneDirectory + QLatin1String("/tessarinstudio"); }

QString ShotStore::planFile() const { return folder() + QLatin1String("/shots.json"); }

std::optional<ScreenshotPlan> ShotStore::load(QString *problem) const
{
    ShotPlanFile file = read();
    if (problem)
        *problem = file.problem;
    return std::move(file.plan);
}

ShotPlanFile ShotStore::read() const
{
    ShotPlanFile file;
    const FileRead read = readFileChecked(planFile(), FileKind::Json);
    const QFileInfo info(planFile());
    // QFileInfo::exists() follows links, so a link without a target counts as missing there;
    // isSymLink() still finds it.
    file.present = read.status != FileRead::Status::Missing || info.exists() || info.isSymLink();
    QString why;
    if (const std::optional<QJsonObject> object = jsonObject(read, &why)) {
        try {
            file.plan = screenshotPlanFromJson(*object);
            // Reached only once the plan is decoded. A missing "lanes", or one that is not an
            // array, also reads as an empty array here.
            file.laneAdded = object->value(QStringLiteral("lanes")).toArray().isEmpty();
        } catch (const ShotPlanFormatError &error) {
            why = error.message();
        }
    } else if (read.status == FileRead::Status::Missing && info.isSymLink()) {
        why = QStringLiteral("Verknüpfung ohne Ziel");
    }
    if (!file.plan)
        file.problem = why;
    return file;
}

void ShotStore::save(const ScreenshotPlan &plan) const
{
    // Encoded in full before anything is written: a plan that cannot be encoded leaves
    // the file as it was.
    const QByteArray bytes = jsonBytes(toJson(plan), JsonStyle::Pretty);
    writeFileCreatingFolder(planFile(), bytes, m_fastlaneDirectory);
}

QString ShotStore::write(const QString &text, const QString &name) const
{
    // Checked before the path is built, so a refused name touches nothing on disk.
    if (!isSafeFileName(name))
        throw Error(QStringLiteral("Ungültiger Dateiname „%1“: Er muss ein einzelner Dateiname ohne Ordner sein.").arg(name));
    const QString path = folder() + QLatin1Char('/') + name;
    writeFileCreatingFolder(path, text.toUtf8(), m_fastlaneDirectory);
    return path;
}

} // namespace tsn
