#include "app/marketing/MarketingRunModel.h"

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

} // namespace tsn
