#include "app/legal/AppInfoView.h"

#include "app/kit/ThemeFollower.h"
#include "app/legal/DefaultAppInfoHero.h"
#include "app/legal/DeveloperInfoCard.h"
#include "app/legal/LegalEntity.h"
#include "app/legal/LegalStrings.h"
#include "app/legal/VersionInfoCard.h"

#include <QDate>

namespace tsn {

namespace {
int currentYear() { return QDate::currentDate().year(); }
} // namespace

// Passes an empty list of sections, so the developer card directly follows the version card.
AppInfoView::AppInfoView(const LegalEntity &entity, std::optional<QString> released, bool showWebsiteLinks,
                         QWidget *hero, Desktop &desktop, QWidget *parent)
    : AppInfoView(entity, std::move(released), showWebsiteLinks, hero, {}, desktop, parent)
{
}

AppInfoView::AppInfoView(const LegalEntity &entity, std::optional<QString> released, bool showWebsiteLinks,
                         QWidget *hero, const QList<QWidget *> &extraSections, Desktop &desktop, QWidget *parent)
    : LegalPage(parent), m_hero(hero)
{
    m_versionCard = new VersionInfoCard(std::move(released));
    // The year given here is set again at once by the follower below, which runs on registration;
    // an unchanged year does nothing there.
    m_developerCard = new DeveloperInfoCard(entity, currentYear(), showWebsiteLinks, desktop);
    addItem(m_hero);
    addItem(m_versionCard);
    // Sections keep the order of the list.
    for (QWidget *section : extraSections)
        addItem(section);
    addItem(m_developerCard);

    // A page left open over New Year shows the new year when it is next shown.
    followEnvironment(this, [this] { m_developerCard->setCopyrightYear(currentYear()); });
    followLegalStrings(this, [this](const LegalStrings &strings, const QLocale &) {
        setWindowTitle(strings.text(QStringLiteral("appinfo.title")));
    });
}

// The hero is created without a parent and handed on like one supplied by a caller.
AppInfoView::AppInfoView(const QString &appName, std::optional<QString> tagline, Symbol iconSystemName,
                         const LegalEntity &entity, std::optional<QString> released, bool showWebsiteLinks,
                         Desktop &desktop, QWidget *parent)
    : AppInfoView(entity, std::move(released), showWebsiteLinks,
                  new DefaultAppInfoHero(appName, std::move(tagline), iconSystemName), desktop, parent)
{
}

} // namespace tsn
