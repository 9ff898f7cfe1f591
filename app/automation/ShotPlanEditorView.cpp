/*
 * Builds the page on which a user edits a project's screenshot plan and keeps it in step with its
 * ShotPlanEditorModel. Widgets don't hold plan state: a click or an edit calls the model, the
 * model signals a change, and showMode(), followPlan() or showMessages() then read the model again
 * and update the widgets. Sheets take the same route: a button raises a flag in the model, the
 * flag's signal opens the dialog, and closing it lowers the flag. The constructor has an order to
 * keep: widgets first, then connections, then one pass that shows the current state, and
 * loadPlan() last, so that what the load signals finds listeners.
 */
#include "app/automation/ShotPlanEditorView.h"

#include "app/automation/AccessibilityInspector.h"
#include "app/automation/AutomationRunView.h"
#include "app/automation/PlanLaneCard.h"
#include "app/automation/PlanLanguageMenu.h"
#include "app/automation/PlanLaunchOptions.h"
#include "app/automation/ScreenshotRunSession.h"
#include "app/kit/ButtonColours.h"
#include "app/kit/ClickNotice.h"
#include "app/kit/Colors.h"
#include "app/kit/DisclosureLine.h"
#include "app/kit/Fonts.h"
#include "app/kit/GlassCard.h"
#include "app/kit/IconActionButton.h"
#include "app/kit/Labels.h"
#include "app/kit/OutsideChange.h"
#include "app/kit/PlaceholderPane.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/ReloadNoticeOverlay.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/Symbols.h"
#include "app/platform/Desktop.h"
#include "app/platform/PlaceSearch.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace tsn {

namespace {

// Sets neither font nor colour. A caption that should look secondary also has to be appended to
// m_captions, which applyColours() walks at the start and after a palette change.
QLabel *caption(const QString &text, QWidget *parent)
{
    QLabel *label = Labels::plain(text, parent);
    label->setWordWrap(true);
    return label;
}

// The order of the build picker's entries.
constexpr BuildConfiguration buildChoices[] = {BuildConfiguration::Release, BuildConfiguration::Debug};

// The line starts without text. showMessages() fills it and decides whether it is visible, and
// applyColours() gives it its colour, so a new message line needs an entry in both.
SymbolLabel *messageLine(Symbol symbol, QWidget *parent)
{
    auto *line = new SymbolLabel(symbol, QString(), parent);
    Labels::makeMessage(line->textLabel());
    return line;
}

// The question goes over the window of the view that holds the model.
ShotPlanEditorModel::Services askingOver(QWidget *view, ShotPlanEditorModel::Services services)
{
    // An `ask` that the caller supplied stays as it is; the dialog is just the default for an
    // empty one.
    if (!services.ask) {
        // window() is looked up when the question comes up, not here: this runs while the view is
        // being constructed, and the view may be placed in another window later. The raw pointer
        // relies on the model, which holds this function, being a child of that same view.
        services.ask = [view](const QStringList &places, std::function<void(OutsideChange::Answer)> answered) {
            OutsideChange::ask(view->window(), places, std::move(answered));
        };
    }
    return services;
}

} // namespace

// askingOver() gets `this` before the constructor body has run. That works because it merely
// stores the pointer in a lambda, and no question can come up before the model loads or saves.
ShotPlanEditorView::ShotPlanEditorView(XcodeProject project, Environment environment, QWidget *scrollAwayHeader,
                                       QWidget *stickyTabBar, QWidget *parent, Sheets sheets,
                                       ShotPlanEditorModel::Services services)
    : QWidget(parent), m_environment(environment), m_sheets(std::move(sheets)),
      m_model(new ShotPlanEditorModel(std::move(project), askingOver(this, std::move(services)), this))
{
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // Both placeholders and the editor are created once and stay in the layout; showMode() picks
    // the one that is visible.
    m_placeholder = new PlaceholderPane(
        "camera.viewfinder", QStringLiteral("Screenshot-Automation"),
        {QStringLiteral("Dieses Projekt hat kein fastlane-Verzeichnis"),
         QStringLiteral("Die Automation legt ihre Dateien additiv unter fastlane/tessarinstudio/ ab")},
        content);
    m_placeholder->setContentsMargins(0, 24, 0, 24);
    contentLayout->addWidget(m_placeholder);
    m_gonePlaceholder = new PlaceholderPane(
        "folder", QStringLiteral("Ordner nicht da"),
        {QStringLiteral("Der Projektordner oder sein fastlane-Ordner wurde umbenannt, gelöscht oder nicht eingehängt"),
         QStringLiteral("Der Aufnahmeplan erscheint, sobald der Ordner zurück ist")},
        content);
    m_gonePlaceholder->setContentsMargins(0, 24, 0, 24);
    contentLayout->addWidget(m_gonePlaceholder);

    m_editor = new QWidget(content);
    auto *column = new QVBoxLayout(m_editor);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(20);
    // First on the page: the plan file itself could not be used.
    m_fileNotice = messageLine("exclamationmark.triangle.fill", m_editor);
    column->addWidget(m_fileNotice);
    column->addWidget(makeSettings());
    column->addWidget(makeLanes());
    column->addWidget(makeFooter());
    m_note = messageLine("checkmark.circle.fill", m_editor);
    column->addWidget(m_note);
    // Room the page does not need stays below the editor, never inside a collapsed group.
    column->addStretch(1);
    contentLayout->addWidget(m_editor);
    contentLayout->addStretch(1);

    QWidget *sticky = ProjectScroll::stickyBars(stickyTabBar, makeStatusBar());
    // The status lines span the page, so that an error wraps at its width.
    sticky->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_scroll = new ProjectScroll(scrollAwayHeader, sticky, content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_reload = new ReloadNoticeOverlay(this, m_scroll->header());

    ShotPlanEditorModel &model = *m_model;
    // The model notifies on changes alone, so these connections don't bring the present state; the
    // calls after them do that once.
    connect(&model, &ShotPlanEditorModel::planChanged, this, &ShotPlanEditorView::followPlan);
    connect(&model, &ShotPlanEditorModel::projectChanged, this, [this] {
        showMode();
        followPlan();
    });
    // Covers later changes of the languages; the list known at construction was handed to the menu
    // in makeSettings(). The launch flags below work the same way.
    connect(&model, &ShotPlanEditorModel::supportedLocalesChanged, this,
            [this] { m_languageMenu->setSupportedLocales(m_model->supportedLocales()); });
    connect(&model, &ShotPlanEditorModel::availableFlagsChanged, this,
            [this] { m_launchOptions->setAvailableFlags(m_model->availableFlags()); });
    connect(&model, &ShotPlanEditorModel::saveNoteChanged, this, &ShotPlanEditorView::showMessages);
    connect(&model, &ShotPlanEditorModel::saveErrorChanged, this, &ShotPlanEditorView::showMessages);
    connect(&model, &ShotPlanEditorModel::fileNoticeChanged, this, &ShotPlanEditorView::showMessages);
    connect(&model, &ShotPlanEditorModel::flagsNoticeChanged, this, &ShotPlanEditorView::showMessages);
    // Both are needed: showMode() disables or enables the editor, showMessages() shows or hides
    // the line with the reason and withdraws the autosave caption.
    connect(&model, &ShotPlanEditorModel::goneNoticeChanged, this, [this] {
        showMode();
        showMessages();
    });
    connect(&model, &ShotPlanEditorModel::hasPlanChanged, this, &ShotPlanEditorView::showMode);
    connect(&model, &ShotPlanEditorModel::savedChanged, this, &ShotPlanEditorView::showMessages);
    connect(&model, &ShotPlanEditorModel::reloadNoticeChanged, this, &ShotPlanEditorView::showMessages);
    connect(&model, &ShotPlanEditorModel::changedOutsideChanged, this, &ShotPlanEditorView::showMessages);
    // Undone when the view is taken down (see the destructor).
    connect(qApp, &QApplication::focusChanged, m_model, [this](QWidget *, QWidget *now) { followFocus(now); });
    // The signal also arrives when the flag is lowered, hence the test of the flag. The test of
    // m_recorderSheet keeps a second dialog from opening while the first one still exists. The run
    // and location sheets follow the same pattern.
    connect(&model, &ShotPlanEditorModel::showRecorderChanged, this, [this] {
        if (m_model->showRecorder() && !m_recorderSheet)
            openRecorder();
    });
    connect(&model, &ShotPlanEditorModel::showRunChanged, this, [this] {
        if (m_model->showRun() && !m_runSheet)
            openRun();
    });
    connect(&model, &ShotPlanEditorModel::showLocationChanged, this, [this] {
        if (m_model->showLocation() && !m_locationSheet)
            openLocation();
    });

    // The messages have to be shown once even when there are none: this is what hides the empty
    // lines and the status bar.
    applyColours();
    showMode();
    followPlan();
    showMessages();
    // Coming on screen reads the plan; a project without a fastlane folder gets nothing.
    if (model.project().fastlaneDirectory)
        model.loadPlan();
}

QString ShotPlanEditorView::inspectorUnavailableHelp()
{
    return QStringLiteral("Accessibility Inspector gibt es nur unter macOS.");
}

// The focus connection was made with the model as its context object, so it is the model, not this
// view, that has to be named when disconnecting. Naming `this` would leave the connection in
// place.
ShotPlanEditorView::~ShotPlanEditorView()
{
    // Taking the widgets down moves the focus: by then this is no editor view any more,
    // and the model (a child) is still there to receive it.
    disconnect(qApp, &QApplication::focusChanged, m_model, nullptr);
}

// No widget is touched here. The view follows through projectChanged and the other signals of the
// model.
void ShotPlanEditorView::setProject(const XcodeProject &project) { m_model->setProject(project); }

// Holds the messages that must stay in sight while the page scrolls: folder gone, save error,
// places changed outside. The bar has margins of its own, so showMessages() hides it whole when
// none of its lines is shown; otherwise an empty strip would remain.
QWidget *ShotPlanEditorView::makeStatusBar()
{
    m_statusBar = new QWidget;
    auto *column = new QVBoxLayout(m_statusBar);
    column->setContentsMargins(24, 8, 24, 8);
    column->setSpacing(4);
    m_gone = messageLine("exclamationmark.triangle.fill", m_statusBar);
    column->addWidget(m_gone);
    m_error = messageLine("exclamationmark.triangle.fill", m_statusBar);
    column->addWidget(m_error);
    m_outside = messageLine("exclamationmark.triangle", m_statusBar);
    column->addWidget(m_outside);
    return m_statusBar;
}

// Called for focus changes in the whole application, not just on this page. `now` is null when no
// widget of the application has the focus, for example after a switch to another program, and that
// ends the typing as well. Buttons and the build picker, a combo box without a text field, don't
// count as typing.
void ShotPlanEditorView::followFocus(QWidget *now)
{
    // Typing into a field of the plan: its place counts as being edited.
    const bool typing = now && m_editor->isAncestorOf(now)
        && (qobject_cast<QLineEdit *>(now) || qobject_cast<QAbstractSpinBox *>(now));
    m_model->setTyping(typing);
}

// Builds the collapsible group with the cards for languages, launch options and simulator tools.
// It reads m_model and m_environment, and parents the group to m_editor, so all three have to be
// set before the call.
QWidget *ShotPlanEditorView::makeSettings()
{
    auto *group = new QWidget(m_editor);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_settingsLine = new DisclosureLine("gearshape", QStringLiteral("Einstellungen"), Fonts::style(TextStyle::Headline),
                                        group);
    m_settingsToggle = m_settingsLine->toggle();
    column->addWidget(m_settingsLine);

    m_settingsBody = new QWidget(group);
    auto *cards = new QVBoxLayout(m_settingsBody);
    cards->setContentsMargins(0, 8, 0, 0);
    cards->setSpacing(16);

    // One binding serves the language menu and the launch options. Their edits arrive in
    // setPlan(), the model's single entry for plan changes, and so are saved like any other edit.
    const auto planBinding = Binding<ScreenshotPlan>::of(m_model, &ShotPlanEditorModel::plan,
                                                         &ShotPlanEditorModel::setPlan,
                                                         &ShotPlanEditorModel::planChanged);
    auto *languages = new QWidget;
    auto *languagesColumn = new QVBoxLayout(languages);
    languagesColumn->setContentsMargins(0, 0, 0, 0);
    languagesColumn->setSpacing(8);
    QLabel *languagesCaption = caption(
        QStringLiteral("Über diese Sprachen wird aufgenommen. Jede wird zu einem Store-Locale-Ordner."), languages);
    m_captions.append(languagesCaption);
    languagesColumn->addWidget(languagesCaption);
    m_languageMenu = new PlanLanguageMenu(planBinding, m_model->supportedLocales(), languages);
    languagesColumn->addWidget(m_languageMenu, 0, Qt::AlignLeft);
    cards->addWidget(new GlassCard(QStringLiteral("Sprachen"), "character.bubble", languages));

    auto *launch = new QWidget;
    auto *launchColumn = new QVBoxLayout(launch);
    launchColumn->setContentsMargins(0, 0, 0, 0);
    launchColumn->setSpacing(8);
    // Sits in the card it concerns rather than in the status bar: it explains why no flags are
    // offered right below it.
    m_flagsNotice = messageLine("exclamationmark.triangle.fill", launch);
    launchColumn->addWidget(m_flagsNotice);
    m_launchOptions = new PlanLaunchOptions(
        planBinding, m_model->availableFlags(),
        Binding<bool>::of(m_model, &ShotPlanEditorModel::showAdvancedLaunch, &ShotPlanEditorModel::setShowAdvancedLaunch,
                          &ShotPlanEditorModel::showAdvancedLaunchChanged),
        launch);
    launchColumn->addWidget(m_launchOptions);
    cards->addWidget(new GlassCard(QStringLiteral("Start-Optionen"), "slider.horizontal.3", launch));

    auto *tools = new QWidget;
    auto *toolsRow = new QHBoxLayout(tools);
    toolsRow->setContentsMargins(0, 0, 0, 0);
    toolsRow->setSpacing(8);
    // The click handler keeps a reference to this object, so the Desktop has to outlive the
    // button.
    Desktop &desktop = m_environment.desktop;
    m_inspectorButton = new IconActionButton(QStringLiteral("Inspector"), "scope", std::nullopt,
                                             [&desktop] { openAccessibilityInspector(desktop); }, tools);
    // The button stays visible but disabled, with the reason as its tool tip, so that the tool
    // doesn't just vanish on other platforms.
    if (!desktop.opensApplications()) {
        m_inspectorButton->setEnabled(false);
        m_inspectorButton->setToolTip(inspectorUnavailableHelp());
    }
    toolsRow->addWidget(m_inspectorButton);
    // Raises the flag and nothing more; the dialog is opened by the constructor's connection to
    // showLocationChanged.
    m_locationButton = new IconActionButton(QStringLiteral("Standort"), "location", std::nullopt,
                                            [this] { m_model->setShowLocation(true); }, tools);
    toolsRow->addWidget(m_locationButton);
    toolsRow->addStretch(1);
    cards->addWidget(new GlassCard(QStringLiteral("Simulator-Werkzeuge"), "wrench.and.screwdriver", tools));
    column->addWidget(m_settingsBody);

    // Toggle and model follow each other without a loop: a click calls setShowSettings(), the
    // signal leads back here, and setChecked() with the value the toggle already has emits
    // nothing.
    const auto followSettings = [this] {
        const bool open = m_model->showSettings();
        m_settingsToggle->setChecked(open);
        m_settingsBody->setVisible(open);
    };
    connect(m_settingsToggle, &QToolButton::toggled, this, [this](bool open) { m_model->setShowSettings(open); });
    connect(m_model, &ShotPlanEditorModel::showSettingsChanged, this, followSettings);
    followSettings();
    return group;
}

// The cards get a layout of their own between the title and the add button, so rebuildLanes() can
// take them out and append them again without moving those two. It stays empty until followPlan()
// runs for the first time.
QWidget *ShotPlanEditorView::makeLanes()
{
    auto *section = new QWidget(m_editor);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_lanesTitle = new SymbolLabel("square.stack.3d.up", QStringLiteral("Lanes"), section);
    m_lanesTitle->setTextFont(Fonts::style(TextStyle::Headline));
    column->addWidget(m_lanesTitle);
    m_lanesLayout = new QVBoxLayout;
    m_lanesLayout->setContentsMargins(0, 0, 0, 0);
    m_lanesLayout->setSpacing(16);
    column->addLayout(m_lanesLayout);
    m_addLane = new QPushButton(QStringLiteral("Lane hinzufügen"), section);
    // Inside a dialog, an auto-default button could be triggered by Enter pressed in a text field;
    // this rules it out.
    m_addLane->setAutoDefault(false);
    connect(m_addLane, &QPushButton::clicked, m_model, &ShotPlanEditorModel::addLane);
    column->addWidget(m_addLane, 0, Qt::AlignLeft);
    return section;
}

QWidget *ShotPlanEditorView::makeFooter()
{
    auto *footer = new QWidget(m_editor);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_runAll = new QPushButton(QStringLiteral("Alle starten"), footer);
    m_runAll->setAutoDefault(false);
    connect(m_runAll, &QPushButton::clicked, m_model, &ShotPlanEditorModel::runAll);
    row->addWidget(m_runAll);

    auto *buildLabel = Labels::plain(QStringLiteral("Build"), footer);
    row->addWidget(buildLabel);
    m_buildPicker = new QComboBox(footer);
    // The entries must stand in the order of buildChoices, because the index is the only link
    // between them: index 0 is "Produktion" and Release, index 1 is "Entwicklung" and Debug.
    m_buildPicker->addItems({QStringLiteral("Produktion"), QStringLiteral("Entwicklung")});
    m_buildPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_buildPicker->setAccessibleName(QStringLiteral("Build"));
    m_buildPicker->setToolTip(QStringLiteral("Entwicklung oder Produktion bauen. Für Screenshots meist Produktion."));
    buildLabel->setBuddy(m_buildPicker);
    // Turns the configuration into its position in buildChoices: Debug is found one past the
    // beginning and gives index 1. A value that is not in the array would give 2, which the picker
    // of two entries takes as no selection.
    const auto followBuild = [this] {
        const auto *found = std::find(std::begin(buildChoices), std::end(buildChoices), m_model->buildConfig());
        m_buildPicker->setCurrentIndex(int(found - std::begin(buildChoices)));
    };
    connect(m_buildPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A combo box reports -1 when nothing is selected, which must not be used as an array
        // index.
        if (index >= 0 && index < int(std::size(buildChoices)))
            m_model->setBuildConfig(buildChoices[index]);
    });
    connect(m_model, &ShotPlanEditorModel::buildConfigChanged, this, followBuild);
    followBuild();
    row->addWidget(m_buildPicker);
    row->addStretch(1);

    m_export = new QToolButton(footer);
    m_export->setAutoRaise(true);
    m_export->setText(QStringLiteral("Exportieren"));
    m_export->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click opens the menu at once; the button has no action of its own.
    m_export->setPopupMode(QToolButton::InstantPopup);
    m_export->setToolTip(QStringLiteral("Erzeugt eine XCUITest-Datei im fastlane-snapshot-Stil "
                                        "(fastlane/tessarinstudio/) zum Einbinden in ein eigenes UITest-Target"));
    auto *menu = new QMenu(m_export);
    menu->addAction(QStringLiteral("Als fastlane-snapshot-Test exportieren"), this, [this] {
        m_model->exportSnapshotTest();
        // Told at the button that was clicked, for as long as the path takes to read; the
        // note line sits at the end of a page that is usually scrolled further up.
        if (!m_model->saveError() && m_model->saveNote())
            ClickNotice::show(m_export, *m_model->saveNote(), ClickNotice::Kind::Confirmation);
    });
    m_export->setMenu(menu);
    row->addWidget(m_export);
    column->addLayout(row);

    m_runCaption = caption(QStringLiteral("Startet im Simulator und legt die Bilder additiv unter „Vorbereitet“ ab."),
                           footer);
    m_captions.append(m_runCaption);
    column->addWidget(m_runCaption);
    m_autosaveCaption =
        new SymbolLabel("checkmark.circle", QStringLiteral("Änderungen am Plan werden automatisch gespeichert."), footer);
    m_autosaveCaption->setTextFont(Fonts::style(TextStyle::Caption));
    column->addWidget(m_autosaveCaption);
    return footer;
}

// Exactly one of three panes is visible. Without a fastlane folder in the project it is the first
// placeholder; with one, but after a load that found the folder gone, the second; otherwise the
// editor. When the folder disappears while a plan is shown, hasPlan() is still true, so the editor
// stays visible and is merely disabled.
void ShotPlanEditorView::showMode()
{
    const bool editing = m_model->project().fastlaneDirectory.has_value();
    m_placeholder->setVisible(!editing);
    m_gonePlaceholder->setVisible(editing && !m_model->hasPlan());
    m_editor->setVisible(editing && m_model->hasPlan());
    // The plan stays in view as it was; nothing in it can be changed or run.
    m_editor->setEnabled(!m_model->isFolderGone());
}

QList<PlanLaneCard *> ShotPlanEditorView::laneCards() const { return m_laneCards; }

// Runs after each change of the plan, including those the model took in from the file. The buttons
// are renewed here because what they allow depends on the plan: the export, for one, needs at
// least one shot.
void ShotPlanEditorView::followPlan()
{
    rebuildLanes();
    m_runAll->setEnabled(m_model->canRunAll());
    m_export->setEnabled(m_model->canExport());
}

// Matches cards to lanes by id and reuses the ones that exist, so a card keeps its widget when its
// lane is renamed or moved. With cards A, B, C and the lanes C, A, D in the plan, `wanted` becomes
// C, A and a new card for D, while B is left in `previous` and is removed.
void ShotPlanEditorView::rebuildLanes()
{
    QList<PlanLaneCard *> previous = m_laneCards;
    QList<PlanLaneCard *> wanted;
    for (const Lane &lane : m_model->plan().lanes) {
        const bool shown = std::any_of(wanted.cbegin(), wanted.cend(),
                                       [&](const PlanLaneCard *card) { return card->laneID() == lane.id; });
        if (shown)
            continue; // lanes that share an id show once
        const auto found = std::find_if(previous.begin(), previous.end(),
                                        [&](const PlanLaneCard *card) { return card->laneID() == lane.id; });
        if (found != previous.end()) {
            wanted.append(*found);
            // Taking each reused card out leaves `previous` with just the cards whose lane is no
            // longer in the plan.
            previous.erase(found);
        } else {
            wanted.append(new PlanLaneCard(*m_model, lane.id, m_editor));
        }
    }
    // A lane removed from inside its own card: the card outlives that handler.
    for (PlanLaneCard *gone : std::as_const(previous)) {
        // The deletion waits until control is back in the event loop, so the card is hidden now; a
        // hidden widget takes no room in the layout.
        gone->hide();
        gone->deleteLater();
    }
    // Same cards in the same order, as after an edit within a shot: the layout is left alone. If a
    // card was dropped above, the lists differ, so m_laneCards never keeps a pointer to one that
    // is going to be deleted.
    if (wanted == m_laneCards)
        return;
    m_laneCards = wanted;
    // addWidget() appends at the end, so the cards are taken out first and then added in the order
    // of the plan. For a card that is new this does nothing.
    for (PlanLaneCard *card : std::as_const(m_laneCards))
        m_lanesLayout->removeWidget(card);
    for (PlanLaneCard *card : std::as_const(m_laneCards)) {
        m_lanesLayout->addWidget(card);
        // A child widget created after its parent is on screen starts hidden.
        card->show();
    }
}

// Reads all messages anew whichever of them changed, so one function can serve all the signals and
// the order in which they arrive doesn't matter.
void ShotPlanEditorView::showMessages()
{
    // Visibility depends on whether there is a text at all, not on its length: no value hides the
    // line.
    const auto show = [](SymbolLabel *line, const std::optional<QString> &text) {
        line->setText(Labels::boundedMessage(text.value_or(QString())));
        line->setVisible(text.has_value());
    };
    show(m_note, m_model->saveNote());
    show(m_gone, m_model->goneNotice());
    show(m_error, m_model->saveError());
    show(m_fileNotice, m_model->fileNotice());
    show(m_flagsNotice, m_model->flagsNotice());
    m_reload->setText(m_model->reloadNotice().value_or(QString()));
    QStringList places;
    for (const ShotPlanPlace &place : m_model->changedOutside())
        places.append(place.label);
    // Joins the places into a single line: the labels "A" and "B" give the mark followed by ": A,
    // B". An empty list becomes no value, which hides the line.
    show(m_outside, places.isEmpty() ? std::nullopt
                                     : std::optional(OutsideChange::changedOutsideMark() + QStringLiteral(": ")
                                                     + places.join(QStringLiteral(", "))));
    // isHidden() tells whether the line itself was hidden. isVisible() would also be false while
    // the bar or the page around it is not shown, so a bar once hidden could never come back. The
    // lines must have been updated before this.
    m_statusBar->setVisible(!m_gone->isHidden() || !m_error->isHidden() || !m_outside->isHidden());
    // The promise holds only while every change is on disk.
    m_autosaveCaption->setVisible(m_model->isSaved() && !m_model->isFolderGone());
}

// Opens a dialog without blocking and makes sure `closed` runs however it ends. `slot` is what the
// openers test for an open dialog; as a QPointer it turns null by itself when the dialog is
// deleted.
void ShotPlanEditorView::present(QDialog *sheet, QPointer<QDialog> &slot, std::function<void()> closed)
{
    // A sheet factory may return no dialog. The model's flag has to be lowered even then, or
    // raising it again would be no change and would send no signal.
    if (!sheet) {
        closed();
        return;
    }
    slot = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // Connected twice because a dialog can be deleted without finishing, for example together with
    // its parent window. After a normal close `closed` therefore runs twice, so it must bear
    // repetition; lowering a flag that is already down does.
    connect(sheet, &QDialog::finished, this, closed);
    connect(sheet, &QObject::destroyed, this, closed);
    sheet->open();
}

// Hands the recorder the project, build configuration and launch settings taken from the model at
// the moment of opening. The recorded shot comes back through onSave and is added by the model.
void ShotPlanEditorView::openRecorder()
{
    const ScreenshotPlan &plan = m_model->plan();
    RecorderView::Inputs inputs;
    inputs.project = m_model->project();
    inputs.configuration = m_model->buildConfig();
    inputs.launchEnvironment = plan.launchEnvironment();
    inputs.launchArguments = plan.launchArgumentList();
    inputs.initialLocation = plan.location;
    // The dialog's parent is the window, not this view, so it can outlive the view and its model.
    // The QPointer then reads null and the shot is dropped instead of reaching a deleted object.
    // The closing handlers of the sheets are guarded for the same reason.
    inputs.onSave = [model = QPointer<ShotPlanEditorModel>(m_model)](const Shot &shot) {
        if (model)
            model->insertRecordedShot(shot);
    };
    QDialog *sheet = m_sheets.recorder ? m_sheets.recorder(std::move(inputs), window())
                                       : new RecorderView(std::move(inputs), m_environment.defaults, window());
    present(sheet, m_recorderSheet, [model = QPointer<ShotPlanEditorModel>(m_model)] {
        if (model)
            model->setShowRecorder(false);
    });
}

// runPlan() has already settled whether this is the whole plan or one lane, so the lane to run
// must be chosen in the model before the flag is raised.
void ShotPlanEditorView::openRun()
{
    // The run keeps the plan of this moment for its whole life.
    auto *session = new ScreenshotRunSession(m_model->project(), m_model->runPlan(), m_model->buildConfig(),
                                             m_environment.defaults, m_environment.notifications);
    present(new AutomationRunView(session, window()), m_runSheet, [model = QPointer<ShotPlanEditorModel>(m_model)] {
        if (model)
            model->setShowRun(false);
    });
}

// Both actions go back to the model, which changes the plan; the sheet gets just the two starting
// coordinates and no access to the plan itself.
void ShotPlanEditorView::openLocation()
{
    const PlanLocation start = m_model->locationStart();
    const QPointer<ShotPlanEditorModel> model(m_model);
    SimulatorLocationSheet::ApplyAction apply = [model](double latitude, double longitude) {
        if (model)
            model->applyLocation(latitude, longitude);
    };
    SimulatorLocationSheet::ClearAction clear = [model] {
        if (model)
            model->clearLocation();
    };
    QDialog *sheet = m_sheets.location
        ? m_sheets.location(start.latitude, start.longitude, std::move(apply), std::move(clear), window())
        : new SimulatorLocationSheet(start.latitude, start.longitude, std::move(apply), std::move(clear), window());
    present(sheet, m_locationSheet, [model] {
        if (model)
            model->setShowLocation(false);
    });
}

void ShotPlanEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Kept while another tab is shown: what the plan reads besides "shots.json" may have
    // changed meanwhile in a way no watch tells (a network folder).
    if (!event->spontaneous())
        m_model->refresh();
}

void ShotPlanEditorView::changeEvent(QEvent *event)
{
    // Icons are drawn in a fixed colour and the labels get theirs set explicitly, so neither would
    // follow a switch between light and dark on its own.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

// Needs all widgets of the page, so it can run only after the constructor has built them. It sets
// appearance alone and can be repeated at any time after that.
void ShotPlanEditorView::applyColours()
{
    const QColor secondary = Colors::secondaryLabel(this);
    for (QLabel *label : std::as_const(m_captions))
        Labels::setStyle(label, Fonts::style(TextStyle::Caption), secondary);
    m_autosaveCaption->setColour(secondary);
    m_note->setColour(Colors::accent(this));
    m_error->setColour(Colors::red());
    m_fileNotice->setColour(Colors::orange());
    m_gone->setColour(Colors::orange());
    m_flagsNotice->setColour(Colors::orange());
    m_outside->setColour(Colors::orange());

    m_settingsLine->setSymbolColour(Colors::label(this));
    // Icons are drawn at the size that suits body text, and the export button's icon size is set
    // to match.
    const int body = Symbols::sizeFor(Fonts::style(TextStyle::Body));
    m_addLane->setIcon(Symbols::icon("plus.rectangle.on.rectangle", Colors::accent(this), body));
    m_runAll->setIcon(Symbols::icon("play.circle.fill", palette().color(QPalette::HighlightedText), body));
    ButtonColours::prominent(m_runAll);
    m_export->setIcon(Symbols::icon("square.and.arrow.up", Colors::accent(this), body));
    m_export->setIconSize(QSize(body, body));
}

} // namespace tsn
