#include "app/marketing/MarketingRunModel.h"

#include "core/support/AssignIfChanged.h"
#include "core/support/Files.h"

namespace tsn {

MarketingRunModel::MarketingRunModel(QObject *parent) : QObject(parent) {}

void MarketingRunModel::cancelRun()
{
    setTConfig(std::nullopt);
    setPhase(Phase::idle());
}

void MarketingRunModel::setPhase(const Phase &phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void MarketingRunModel::setTConfig(const std::optional<TranslationConfig> &config)
{
    if (m_tConfig == config)
        return;
    m_tConfig = config;
    Q_EMIT tConfigChanged();
}

void MarketingRunModel::setWarnings(const QStringList &warnings)
{
    if (assignIfChanged(m_warnings, warnings))
        Q_EMIT warningsChanged();
}

void MarketingRunModel::setWarningsOwnerPath(const std::optional<QString> &path)
{
    if (assignIfChanged(m_warningsOwnerPath, path))
        Q_EMIT warningsOwnerPathChanged();
}

void MarketingRunModel::setTranslationReminder(bool reminder)
{
    if (assignIfChanged(m_translationReminder, reminder))
        Q_EMIT translationReminderChanged();
}

void MarketingRunModel::noteRunFinished()
{
    ++m_finishedCount;
    Q_EMIT finishedCountChanged();
}

QString MarketingRunModel::panoramaManifestPath(const QString &fastlaneDirectory)
{
    return fastlaneDirectory + QStringLiteral("/tessarinstudio/panoramas.json");
}

PanoramaManifest MarketingRunModel::readPanoramaManifest(const QString &fastlaneDirectory)
{
    const std::optional<QByteArray> bytes = readFile(panoramaManifestPath(fastlaneDirectory), FileKind::Json);
    if (!bytes)
        return {};
    return panoramaManifestFromJson(*bytes).value_or(PanoramaManifest());
}

} // namespace tsn
