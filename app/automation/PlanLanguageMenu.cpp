/*
 * Keeps a button's text and its popup menu in step with the language list of a bound plan. A
 * toggled menu entry goes through setLanguage(), which edits a copy of the plan and writes it back
 * through the binding; the binding's observer then runs follow(), which renews the label. The menu
 * is not kept current in between: it is filled again from the plan and the offered list when it is
 * about to open.
 */
#include "app/automation/PlanLanguageMenu.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Symbols.h"
#include "core/AppStoreLocales.h"
#include "core/LocaleDisplayName.h"

#include <QMenu>

namespace tsn {

PlanLanguageMenu::PlanLanguageMenu(Binding<ScreenshotPlan> plan, QStringList supportedLocales, QWidget *parent)
    : QToolButton(parent), m_plan(std::move(plan)), m_supported(std::move(supportedLocales))
{
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    setMaximumWidth(420);
    const int size = Symbols::sizeFor(Fonts::style(TextStyle::Body));
    setIcon(Symbols::icon("globe", Colors::accent(this), size));
    setIconSize(QSize(size, size));
    setMenu(new QMenu(this));
    connect(menu(), &QMenu::aboutToShow, this, [this] { languageMenu(); });
    follow();
    m_plan.observe(this, [this] { follow(); });
}

void PlanLanguageMenu::setSupportedLocales(QStringList supportedLocales)
{
    // Storing is enough: the offered list is read when the menu is filled or the list is asked
    // for, and the label depends on the plan alone.
    m_supported = std::move(supportedLocales);
}

void PlanLanguageMenu::setLanguage(const QString &code, bool selected)
{
    ScreenshotPlan plan = m_plan.value();
    if (selected) {
        if (plan.languages.contains(code))
            return;
        plan.languages.append(code);
    } else {
        // removeAll() gives the number removed, so a code the plan lacks causes no write: turning
        // off "de" in "de, en, de" leaves "en", and turning it off again returns early.
        if (plan.languages.removeAll(code) == 0)
            return;
    }
    m_plan.setValue(plan);
}

QString PlanLanguageMenu::languageSummary(const QStringList &languages)
{
    if (languages.isEmpty())
        return QStringLiteral("Sprachen wählen");
    QStringList names;
    for (const QString &code : languages)
        names.append(localeDisplayName(code));
    return names.join(QStringLiteral(", "));
}

QString PlanLanguageMenu::offeredTitle() const
{
    return m_supported.isEmpty() ? QStringLiteral("App Store Connect") : QStringLiteral("Vom Projekt unterstützt");
}

QStringList PlanLanguageMenu::offeredLocales() const
{
    return m_supported.isEmpty() ? AppStoreLocales::all() : m_supported;
}

QStringList PlanLanguageMenu::extraLocales() const
{
    const QStringList offered = offeredLocales();
    QStringList extras;
    for (const QString &code : m_plan.value().languages) {
        // With "de" and "en" offered, a plan of "fr, de, fr" gives just "fr"; the second test
        // drops the repeat.
        if (!offered.contains(code) && !extras.contains(code))
            extras.append(code);
    }
    return extras;
}

QMenu *PlanLanguageMenu::languageMenu()
{
    QMenu *menu = this->menu();
    menu->clear();
    const QStringList chosen = m_plan.value().languages;
    const auto addToggles = [&](const QStringList &codes) {
        for (const QString &code : codes) {
            QAction *action = menu->addAction(Labels::plainActionText(localeDisplayName(code)));
            action->setCheckable(true);
            action->setChecked(chosen.contains(code));
            action->setData(code);
            // Connected after setChecked(), so ticking the languages already chosen does not call
            // setLanguage() while the menu is being filled.
            connect(action, &QAction::toggled, this, [this, code](bool on) { setLanguage(code, on); });
        }
    };
    const QStringList extras = extraLocales();
    if (!extras.isEmpty()) {
        menu->addSection(QStringLiteral("Nicht in der Liste"));
        addToggles(extras);
    }
    menu->addSection(offeredTitle());
    addToggles(offeredLocales());
    return menu;
}

QSize PlanLanguageMenu::sizeHint() const
{
    QSize hint = QToolButton::sizeHint();
    hint.setWidth(std::min(hint.width(), 420));
    return hint;
}

void PlanLanguageMenu::follow()
{
    const QString summary = languageSummary(m_plan.value().languages);
    setToolTip(Labels::plainToolTip(summary));
    // Room for the text beside the icon: an icon 16 wide leaves 420 - 16 - 24 = 380. The tooltip
    // and the accessible name keep the full summary.
    const int room = 420 - iconSize().width() - 24;
    setText(Labels::plainActionText(fontMetrics().elidedText(summary, Qt::ElideRight, room)));
    setAccessibleName(summary);
}

} // namespace tsn
