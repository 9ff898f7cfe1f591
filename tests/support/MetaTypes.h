#pragma once
// Types that the tests of several files put into test tables and QVariants. The tests of
// one folder compile together, where a second declaration of a type would redefine it:
// such a type is declared here, once, and every test that needs it includes this header.
#include "app/agent/AgentLaunchConfiguration.h"
#include "app/automation/ShotPlan.h"
#include "app/marketing/MarketingRunSpec.h"
#include "core/AppPlatform.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QStringList>)
Q_DECLARE_METATYPE(std::optional<tsn::AppPlatform>)
Q_DECLARE_METATYPE(tsn::AgentLaunchMode)
Q_DECLARE_METATYPE(tsn::MarketingTranslationEngine)
Q_DECLARE_METATYPE(tsn::ShotStep)
