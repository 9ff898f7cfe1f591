/*
 * Puts the settings page together: a scroll area holding a grid, and in it one card per topic,
 * each filled once during construction. Controls are bound straight to the model's SettingsStore,
 * so edits and outside changes pass through the store and the page has nothing to save or load.
 * What the context may lack, such as telemetry, translation or the window opener, is checked
 * before use. The colours come from a theme worked out from the page's palette and installed again
 * whenever that palette changes.
 */
#include "app/screens/SettingsView.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsSectionCard.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/kit/SettingsValueRow.h"
#include "app/model/AppModel.h"
#include "app/model/SettingsStore.h"
#include "app/model/TelemetryService.h"
#include "app/platform/OnDeviceTranslation.h"
#include "app/screens/CLIInstallView.h"
#include "app/screens/SettingsGridLayout.h"
#include "app/screens/SettingsPageParts.h"
#include "app/screens/SettingsStepper.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tsn {

using settingspage::Tone;

namespace {

// The page's look: white texts where the window is dark, as the cards were drawn for;
// on a light window the palette's label colours, so that the texts stay readable and
// match the command-line card, which follows the palette.
SettingsTheme pageTheme(const QWidget *page)
{
    const QColor accent = Colors::accent(page);
    // lightness() runs from 0 to 255, so 128 splits it in the middle: a window of grey 240 takes
    // the system colours, one of grey 30 the default theme below.
    if (page->palette().color(QPalette::Window).lightness() >= 128)
        return SettingsTheme::system(accent);
    // A copy, so that only this page's accent differs from the default theme.
    SettingsTheme theme = SettingsTheme::defaultTheme();
    theme.accent = accent;
    return theme;
}

QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(Labels::plainActionText(text), parent);
    // Inside a dialog a push button is auto-default and could be pressed by the Enter key; these
    // buttons act only when they are chosen themselves.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The order of the calls below is the order of the cards, both on the page and in cards().
// `options` has been moved from by the time the body runs, so everything reads m_options.
SettingsView::SettingsView(const AppContext &context, Options options, QWidget *parent)
    : QWidget(parent), m_context(context), m_options(std::move(options))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The grid takes the viewport's width and, through the layout's heightForWidth(), the height
    // its cards need at that width. Resizing the page can therefore change the number of columns
    // as well as the scroll range.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(m_scroll);

    m_grid = new QWidget(m_scroll);
    m_grid->setAutoFillBackground(false);
    // The layout has to be on the grid before setWidget(), which hands the grid over to the scroll
    // area.
    m_layout = new SettingsGridLayout(m_grid);
    m_scroll->setWidget(m_grid);
    m_scroll->viewport()->setAutoFillBackground(false);

    buildGeneral();
    buildAppStoreConnect();
    // Made without a parent; adding it to the card's layout gives it one, and with that an owner.
    m_cli = new CLIInstallView(m_options.cliBundleCopy);
    addCard(QStringLiteral("tessarin CLI"), "terminal.fill")->bodyLayout()->addWidget(m_cli);
    buildScreenshots();
    m_translation = new TranslationSettingsView(m_context.model->settings(), m_options.probes);
    // Without a translation service in the context the view keeps the availability it starts with.
    if (m_context.translation)
        m_translation->setOnDeviceTranslationAvailable(m_context.translation->isAvailable());
    addCard(QStringLiteral("Marketing-Bilder"), "text.bubble.fill")->bodyLayout()->addWidget(m_translation);
    buildPrivacy();
    buildInfo();
    applyTheme();
}

// Asks the same rule the layout uses, with the viewport's width: 736 or more gives two columns,
// less gives one.
int SettingsView::columnCount() const { return SettingsGridLayout::columnsFor(m_scroll->viewport()->width()); }

// The card is a child of the grid, which owns it; m_cards only remembers the order. The caller
// fills the card through bodyLayout().
SettingsSectionCard *SettingsView::addCard(const QString &title, Symbol icon)
{
    auto *card = new SettingsSectionCard(title, icon, SettingsCardStyle::Auto, m_grid);
    m_layout->addWidget(card);
    m_cards.append(card);
    return card;
}

void SettingsView::buildGeneral()
{
    SettingsStore &settings = m_context.model->settings();
    SettingsSectionCard *card = addCard(QStringLiteral("Allgemein"), "gearshape.fill");
    m_projectsRoot = new SettingsValueRow(QStringLiteral("Projekte-Ordner"), settings.projectsRoot(), std::nullopt,
                                          true, card);
    // The row shows a copied string, so it has to be set again on each change. The row is the
    // connection's context, which ends the connection together with the row; the store belongs to
    // the model, which outlives the page.
    connect(&settings, &SettingsStore::projectsRootChanged, m_projectsRoot,
            [this, &settings] { m_projectsRoot->setValue(settings.projectsRoot()); });
    card->bodyLayout()->addWidget(m_projectsRoot);

    m_onboarding = plainButton(QStringLiteral("Onboarding erneut zeigen"), card);
    connect(m_onboarding, &QPushButton::clicked, this, [this] { m_context.model->setShowOnboarding(true); });
    card->bodyLayout()->addWidget(
        settingspage::controlRow(settingspage::rowTitle(QStringLiteral("Einrichtung"), card), m_onboarding, card));
}

void SettingsView::buildAppStoreConnect()
{
    // A pointer, because the binding's functions below copy it and run long after this method has
    // returned.
    SettingsStore *settings = &m_context.model->settings();
    SettingsSectionCard *card = addCard(QStringLiteral("App Store Connect"), "person.badge.key.fill");

    // Written by hand because the store keeps an enum while the picker works with strings: reading
    // turns the enum into its raw value, writing turns the raw value back. The picker's items
    // carry the same raw values as data, so findData() matches them.
    const Binding<QString> preference(
        [settings] { return rawValue(settings->ascVersionPreference()); },
        [settings](const QString &raw) {
            // A string that names no version source is stored as EditableThenLive instead of being
            // dropped.
            settings->setAscVersionPreference(fromRawValue<VersionSource>(raw).value_or(VersionSource::EditableThenLive));
        },
        [settings](QObject *context, std::function<void()> onChange) {
            // `context` is the observer, here the combo box, so the connection ends when the box
            // is destroyed.
            return QObject::connect(settings, &SettingsStore::ascVersionPreferenceChanged, context,
                                    [onChange = std::move(onChange)] { onChange(); });
        });
    m_versionPicker = settingspage::picker({{QStringLiteral("In Vorbereitung, sonst Live"),
                                             rawValue(VersionSource::EditableThenLive)},
                                            {QStringLiteral("Live"), rawValue(VersionSource::Live)}},
                                           preference, QStringLiteral("Version"), card);
    card->bodyLayout()->addWidget(settingspage::controlRow(
        settingspage::text(QStringLiteral("Version für Download und Status"), Fonts::style(TextStyle::Body),
                           Tone::Primary, card),
        m_versionPicker, card));

    // Binding::of() joins getter, setter and change signal of one setting, which is enough where
    // the control and the store use the same type.
    m_confirmUpload = new SettingsToggleRow(
        QStringLiteral("Vor dem Upload nachfragen"), std::nullopt, "hand.raised.fill", std::nullopt, std::nullopt,
        Binding<bool>::of(settings, &SettingsStore::confirmBeforeUpload, &SettingsStore::setConfirmBeforeUpload,
                          &SettingsStore::confirmBeforeUploadChanged),
        card);
    card->bodyLayout()->addWidget(m_confirmUpload);
    m_preload = new SettingsToggleRow(
        QStringLiteral("Beim Start alles vorab laden"),
        QStringLiteral("Status und lokale Medien-Infos aller Projekte. Aus: erst beim Öffnen."),
        "square.and.arrow.down.on.square", std::nullopt, std::nullopt,
        Binding<bool>::of(settings, &SettingsStore::preloadStatusOnLaunch, &SettingsStore::setPreloadStatusOnLaunch,
                          &SettingsStore::preloadStatusOnLaunchChanged),
        card);
    card->bodyLayout()->addWidget(m_preload);
}

void SettingsView::buildScreenshots()
{
    SettingsStore *settings = &m_context.model->settings();
    SettingsSectionCard *card = addCard(QStringLiteral("Screenshots"), "camera.fill");
    // The range limits only what the buttons write: a stored 8 is shown as 8, and the first click
    // on minus writes 6.
    m_workers = new SettingsStepper(Binding<int>::of(settings, &SettingsStore::parallelWorkers,
                                                     &SettingsStore::setParallelWorkers,
                                                     &SettingsStore::parallelWorkersChanged),
                                    minimumWorkers, maximumWorkers, card);
    card->bodyLayout()->addWidget(settingspage::controlRow(
        settingspage::titleWithCaption(QStringLiteral("Parallele Simulator-Worker"),
                                       QStringLiteral("Mehr ist schneller, aber GPU-lastiger. iPhone 3, iPad 2 sind "
                                                      "erprobt."),
                                       card),
        m_workers, card));
}

void SettingsView::buildPrivacy()
{
    SettingsStore *settings = &m_context.model->settings();
    SettingsSectionCard *card = addCard(QStringLiteral("Datenschutz"), "hand.raised.fill");
    m_telemetry = new SettingsToggleRow(
        QStringLiteral("Anonyme Nutzungsstatistik senden"),
        QStringLiteral("Nur aggregierte Nutzung (z. B. App-Start), ohne Namen, Projekte oder Inhalte. Cookiefrei, "
                       "jederzeit abschaltbar."),
        "chart.bar.fill", std::nullopt, std::nullopt,
        Binding<bool>::of(settings, &SettingsStore::telemetryEnabled, &SettingsStore::setTelemetryEnabled,
                          &SettingsStore::telemetryEnabledChanged),
        card);
    // The switch has stored the choice already; the service then starts a new visitor
    // and reports the opt-in (an opt-out is never sent, being stored first).
    connect(m_telemetry, &SettingsToggleRow::edited, this, [this](bool on) {
        // Without a telemetry service the switch still stores the setting through its binding;
        // there is just nobody to tell.
        if (m_context.telemetry)
            m_context.telemetry->setEnabled(on);
    });
    card->bodyLayout()->addWidget(m_telemetry);
}

void SettingsView::buildInfo()
{
    // Refers to the member, which lives as long as the page. These rows are filled once and follow
    // no signal, as the values describe the running program.
    const ProgramInfo &info = m_options.info;
    SettingsSectionCard *card = addCard(QStringLiteral("Info"), "info.circle.fill");
    m_program = new SettingsValueRow(QStringLiteral("Programm"), info.name, std::nullopt, true, card);
    // Version "2.1" with build "57" reads "2.1 (57)".
    m_version = new SettingsValueRow(QStringLiteral("Version"),
                                     info.version + QStringLiteral(" (") + info.build + QLatin1Char(')'), std::nullopt,
                                     true, card);
    m_bundleID = new SettingsValueRow(QStringLiteral("Bundle-ID"),
                                      info.bundleIdentifier.isEmpty() ? QStringLiteral("—") : info.bundleIdentifier,
                                      std::nullopt, true, card);
    card->bodyLayout()->addWidget(m_program);
    card->bodyLayout()->addWidget(m_version);
    card->bodyLayout()->addWidget(m_bundleID);

    m_about = plainButton(QStringLiteral("Über ") + info.name + QStringLiteral("…"), card);
    connect(m_about, &QPushButton::clicked, this, [this] {
        // The opener may be unset in the context; the button then does nothing.
        if (m_context.openWindow)
            m_context.openWindow(QStringLiteral("about"));
    });
    card->bodyLayout()->addWidget(
        settingspage::controlRow(settingspage::rowTitle(QStringLiteral("Über"), card), m_about, card));
    m_copyright = settingspage::text(info.copyright, Fonts::style(TextStyle::Caption), Tone::Secondary, card);
    card->bodyLayout()->addWidget(m_copyright);
}

// Works the theme out from the palette the page has at this moment, so it has to run again after
// each palette change.
void SettingsView::applyTheme() { Env<SettingsTheme>::install(this, pageTheme(this)); }

void SettingsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Covers a switch between light and dark while the page is open; without it the texts could
    // keep colours chosen for the other background.
    if (event->type() == QEvent::PaletteChange)
        applyTheme();
}

} // namespace tsn
