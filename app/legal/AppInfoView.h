#pragma once
#include "app/kit/Symbol.h"
#include "app/legal/LegalPage.h"

#include <optional>

namespace tsn {
class Desktop;
class DeveloperInfoCard;
struct LegalEntity;
class VersionInfoCard;

// A ready-made about page: the caller's hero, the version card (with the release text
// when there is one, verbatim), the caller's extra sections when there are any, and the
// developer card of `entity` with the current year in its copyright line (worked out anew
// whenever the page is shown or its environment changes). Its title, "About this app" in
// the language of the locale in effect, is the windowTitle. Takes ownership of the hero
// and the sections; `desktop` must outlive the page. GUI thread only.
class AppInfoView : public LegalPage {
    Q_OBJECT
public:
    AppInfoView(const LegalEntity &entity, std::optional<QString> released, bool showWebsiteLinks, QWidget *hero,
                Desktop &desktop, QWidget *parent = nullptr);
    AppInfoView(const LegalEntity &entity, std::optional<QString> released, bool showWebsiteLinks, QWidget *hero,
                const QList<QWidget *> &extraSections, Desktop &desktop, QWidget *parent = nullptr);
    // With a DefaultAppInfoHero of the application's name, tagline and symbol.
    AppInfoView(const QString &appName, std::optional<QString> tagline, Symbol iconSystemName,
                const LegalEntity &entity, std::optional<QString> released, bool showWebsiteLinks, Desktop &desktop,
                QWidget *parent = nullptr);

    QWidget *hero() const { return m_hero; }
    VersionInfoCard *versionCard() const { return m_versionCard; }
    DeveloperInfoCard *developerCard() const { return m_developerCard; }

private:
    QWidget *m_hero;
    VersionInfoCard *m_versionCard;
    DeveloperInfoCard *m_developerCard;
};

} // namespace tsn
