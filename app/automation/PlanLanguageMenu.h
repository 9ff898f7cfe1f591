#pragma once
#include "app/automation/ShotPlan.h"
#include "app/kit/Binding.h"

#include <QToolButton>

class QMenu;

namespace tsn {

// The menu button that chooses the languages a run captures: the project's own
// languages ("Vom Projekt unterstützt"), or without any the App Store's, plus the plan's
// languages that list lacks ("Nicht in der Liste"). Its label names the chosen languages.
// Writes through `plan`. GUI thread only.
class PlanLanguageMenu : public QToolButton {
    Q_OBJECT
public:
    PlanLanguageMenu(Binding<ScreenshotPlan> plan, QStringList supportedLocales, QWidget *parent = nullptr);

    void setSupportedLocales(QStringList supportedLocales);

    // On: appended unless already chosen; off: every occurrence removed.
    void setLanguage(const QString &code, bool selected);

    // "Sprachen wählen", or the display names of the languages in plan order.
    static QString languageSummary(const QStringList &languages);
    QString offeredTitle() const;
    QStringList offeredLocales() const;
    // The plan's languages the offered list lacks, in plan order.
    QStringList extraLocales() const;

    // The menu as it shows now.
    QMenu *languageMenu();

    QSize sizeHint() const override;

private:
    void follow();

    Binding<ScreenshotPlan> m_plan;
    QStringList m_supported;
};

} // namespace tsn
