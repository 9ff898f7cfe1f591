/*
 * Lays out the automation tab as one column of cards and turns clicks into runs. An action or lane
 * click becomes a RunRequest that passes through request(), waits in m_pendingUpload while an
 * upload alert is open, and reaches the run center through start(); a script goes there directly,
 * without a question. A temporary key file travels inside the request's arguments, so a request
 * that ends must either remove the file or tie it to a run. The cards are not edited in place:
 * rebuild() replaces them all, and only the key hint is also shown and hidden between rebuilds.
 */
#include "app/screens/AutomationPane.h"

#include "app/kit/ClickNotice.h"
#include "app/kit/Colors.h"
#include "app/kit/Confirmation.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "app/model/AppModel.h"
#include "app/platform/Desktop.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/ProjectScripts.h"
#include "app/runs/RunCenter.h"
#include "app/runs/RunKeyFile.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace tsn {

namespace {

constexpr int columnSpacing = 20;
constexpr int columnSideMargin = 24;
constexpr int cardRadius = 14;
constexpr int cardPadding = 14;
constexpr int paneRowSpacing = 14;
constexpr int rowSideMargin = 18;
constexpr int rowTopMargin = 12;
constexpr int rowTextSpacing = 2;
constexpr int iconColumnWidth = 28;
constexpr int keyHintSpacing = 10;

// Written by arguments() and searched for by temporaryKeyFile(); both must use the same text, or
// key files would no longer be found and removed.
const QString apiKeyPathOption = QStringLiteral("--api_key_path");

// A glass card with a horizontal row inside.
SurfaceWidget *card(QWidget *parent, int spacing, const QMargins &padding, QHBoxLayout *&row)
{
    auto *surface = new SurfaceWidget(SurfaceStyle::glass(cardRadius), parent);
    surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The layout goes back through the reference parameter, so the caller can fill the row; the
    // surface owns it.
    row = new QHBoxLayout(surface);
    row->setContentsMargins(padding);
    row->setSpacing(spacing);
    return surface;
}

SurfaceWidget *rowCard(QWidget *parent, QHBoxLayout *&row)
{
    return card(parent, paneRowSpacing, QMargins(rowSideMargin, rowTopMargin, rowSideMargin, rowTopMargin), row);
}

QLabel *heading(const QString &text, QWidget *parent)
{
    QLabel *label = Labels::plain(text, parent);
    label->setFont(Fonts::style(TextStyle::Headline));
    return label;
}

SymbolView *rowIcon(Symbol symbol, const QColor &colour, QWidget *parent)
{
    auto *icon = new SymbolView(symbol, colour, Symbols::sizeFor(Fonts::style(TextStyle::Title3)), parent);
    // One fixed width for every icon lets the texts of all rows begin at the same place.
    icon->setFixedWidth(iconColumnWidth);
    return icon;
}

// A title over a caption in the secondary colour.
QVBoxLayout *titleAndCaption(QLabel *title, const QString &caption, QWidget *parent)
{
    auto *texts = new QVBoxLayout;
    texts->setSpacing(rowTextSpacing);
    QLabel *below = Labels::plain(caption, parent);
    Labels::setStyle(below, Fonts::style(TextStyle::Caption), Colors::secondaryLabel(parent));
    texts->addWidget(title);
    texts->addWidget(below);
    return texts;
}

QPushButton *borderedButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(Labels::plainActionText(text), parent);
    button->setAutoDefault(false);
    return button;
}

QFont monospacedBody() { return Fonts::style(TextStyle::Body, QFont::Normal, FontDesign::Monospaced); }

void removeKeyFile(const std::optional<QString> &path)
{
    if (path)
        RunKeyFile::remove(*path);
}

// Every run of the pane ends with a quiet rescan, started from the event loop like a
// task of its own, so that changed lanes, versions and screenshot counts show at once.
LaneRunModel::FinishHandler rescanAfterRun(AppModel &model)
{
    // The run may outlive the model, hence the weak pointer. It is tested when the run ends and
    // again when the queued call arrives, as the model can go away in between. The handler ignores
    // its number, so a failed run is followed by a rescan too.
    return [model = QPointer<AppModel>(&model)](int) {
        if (!model)
            return;
        QMetaObject::invokeMethod(
            model.data(),
            [model] {
                if (model)
                    model->rescanQuietly();
            },
            Qt::QueuedConnection);
    };
}

} // namespace

AutomationPane::AutomationPane(AppModel &model, RunCenter &runs, Desktop &desktop, XcodeProject project,
                               QWidget *scrollAwayHeader, QWidget *stickyTabBar, QWidget *parent)
    : QWidget(parent), m_model(model), m_runs(runs), m_desktop(desktop), m_project(std::move(project))
{
    auto *column = new QWidget;
    m_columnLayout = new QVBoxLayout(column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    // The tab bar is replaced by an empty widget when there is none; the header is handed on even
    // when null.
    auto *scroll = new ProjectScroll(scrollAwayHeader, stickyTabBar ? stickyTabBar : new QWidget, column, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // The project is found again by its id. When the new list no longer holds it, the pane keeps
    // showing the last known state.
    connect(&model, &AppModel::projectsChanged, this, [this] {
        const QList<XcodeProject> &projects = m_model.projects();
        const auto same = std::find_if(projects.begin(), projects.end(),
                                       [this](const XcodeProject &p) { return p.id == m_project.id; });
        if (same != projects.end())
            setProject(*same);
    });
    // A credential change touches only the visibility of the hint, so the cards stay as they are.
    ASCCredentialsStore &credentials = model.asc();
    for (auto changed : {&ASCCredentialsStore::keyIDChanged, &ASCCredentialsStore::issuerIDChanged,
                         &ASCCredentialsStore::p8PathChanged, &ASCCredentialsStore::loaded})
        connect(&credentials, changed, this, &AutomationPane::updateKeyHint);
    rebuild();
}

// A request that was started has already left m_pendingUpload, so the key file of a running run is
// not touched here.
AutomationPane::~AutomationPane()
{
    // The alert is a child and goes with the pane; only the key file needs removing.
    if (m_pendingUpload)
        removeKeyFile(temporaryKeyFile(m_pendingUpload->arguments));
}

void AutomationPane::setProject(const XcodeProject &project)
{
    m_project = project;
    rebuild();
}

QStringList AutomationPane::projectScripts() const { return ProjectScripts::list(m_project.url); }

// Not a plain query: a call may write a new key file, and the caller then has to pass the result
// to request() or start(), which see to its removal.
QStringList AutomationPane::arguments(const AutomationAction &action) const
{
    const QStringList &lanes = m_project.lanes;
    // The project's own lane wins over the built-in arguments. The test below also catches an
    // action whose single argument happens to be the name of a project lane; it gets no key file
    // either.
    const QStringList base = action.preferredLane && lanes.contains(*action.preferredLane)
        ? QStringList{*action.preferredLane}
        : action.arguments;
    // A project lane gets the credentials through the environment only.
    if (base.size() == 1 && lanes.contains(base.first()))
        return base;
    const std::optional<QString> keyFile = m_model.asc().writeFastlaneAPIKeyFile();
    if (!keyFile)
        return base;
    // Registered before anything else can happen to it, so the file can still be removed at quit
    // if the request never becomes a run.
    RunKeyFile::track(*keyFile);
    return base + QStringList{apiKeyPathOption, *keyFile};
}

void AutomationPane::request(const RunRequest &request)
{
    // Both conditions are needed for the question. With the setting off an upload starts at once,
    // just like any other request.
    if (request.isUpload && m_model.settings().confirmBeforeUpload())
        showUploadAlert(request);
    else
        start(request);
}

void AutomationPane::start(const RunRequest &request)
{
    // From here on this method answers for the key file: it is either removed at once or bound to
    // the run.
    const std::optional<QString> keyFile = temporaryKeyFile(request.arguments);
    if (!m_project.fastlaneDirectory) {
        removeKeyFile(keyFile);
        return;
    }
    auto run = LaneRunModel::fastlane(request.title, request.arguments, *m_project.fastlaneDirectory,
                                      m_model.asc().fastlaneEnvironment());
    // Removed when the run ends (before the rescan below), is cancelled or dismissed.
    if (keyFile)
        RunKeyFile::removeWhenRunStops(*run, *keyFile);
    // The handler refers to the model and not to the pane, because the run may end after the pane
    // is gone.
    run->setOnFinish(rescanAfterRun(m_model));
    // Ownership moves to the run center, so the key file and the finish handler must be set up
    // before this line.
    m_runs.start(std::move(run));
}

void AutomationPane::runLane(const QString &name)
{
    // The lane name is the only argument, so no key file is involved. A lane "beta_build" is
    // titled "Lane beta_build" and counts as an upload because its name contains "beta".
    request(RunRequest{QUuid::createUuid(), QStringLiteral("Lane ") + name, {name}, isUploadLane(name)});
}

void AutomationPane::runScript(const QString &path)
{
    // The path goes to the shell as an argument, never into the command line.
    auto run = LaneRunModel::shell(QStringLiteral("Script: ") + QFileInfo(path).fileName(),
                                   ProjectScripts::commandLine(path), m_project.url,
                                   {QFileInfo(path).absoluteFilePath()});
    // Set before the run is handed over, since the pointer is empty after the move below.
    run->setOnFinish(rescanAfterRun(m_model));
    m_runs.start(std::move(run));
}

bool AutomationPane::isUploadLane(const QString &name)
{
    // The words are matched anywhere in the name: "Deploy_Store" becomes "deploy_store" and
    // matches "deploy", and "prerelease_check" matches "release" as well. Such a broad match costs
    // no more than an extra question. The words in uploadLaneWords must be lower case to be found.
    const QString lower = name.toLower();
    return std::any_of(uploadLaneWords.begin(), uploadLaneWords.end(), [&lower](std::string_view word) {
        return lower.contains(QLatin1String(word.data(), qsizetype(word.size())));
    });
}

std::optional<QString> AutomationPane::temporaryKeyFile(const QStringList &arguments)
{
    // For {"upload", "--api_key_path", "/tmp/tsn-asc-1.json"} the option is at 1 and the path at
    // 2. An option at the very end has no value and gives nothing.
    const qsizetype option = arguments.indexOf(apiKeyPathOption);
    if (option < 0 || option + 1 >= arguments.size())
        return std::nullopt;
    const QString &path = arguments.at(option + 1);
    // Both marks are required because callers delete the file returned here; a key file of the
    // project's own, such as "fastlane/key.json", must not be taken for a temporary one.
    if (path.endsWith(QLatin1String(".json")) && path.contains(QLatin1String("tsn-asc-")))
        return path;
    return std::nullopt;
}

// Null while no question is open.
QMessageBox *AutomationPane::uploadAlert() const { return m_uploadAlert; }

QString AutomationPane::uploadAlertMessage(const QString &runTitle)
{
    return QLatin1Char('"') + runTitle + QStringLiteral("\" lädt zu App Store Connect hoch.");
}

void AutomationPane::showUploadAlert(const RunRequest &request)
{
    // The alert is window-modal, so a second upload cannot be asked for while it is
    // open; should one arrive anyway, it replaces the first.
    dropPendingUpload();
    // Stored only after the drop above, which would otherwise throw away the new request together
    // with its key file.
    m_pendingUpload = request;

    QMessageBox *alert = Confirmation::make(QMessageBox::Question, uploadAlertTitle(),
                                            uploadAlertMessage(request.title), this);
    QPushButton *upload = Confirmation::addChoice(alert, QStringLiteral("Hochladen"), QMessageBox::AcceptRole);
    // Only a click on the upload button counts as consent; closing the alert in any other way is a
    // refusal. The alert is passed along so that a late signal from a replaced one can be told
    // apart.
    connect(alert, &QMessageBox::finished, this,
            [this, alert, upload] { uploadAlertFinished(alert, alert->clickedButton() == upload); });
    m_uploadAlert = alert;
    // Returns at once; the answer arrives through the finished signal connected above.
    alert->open();
}

void AutomationPane::uploadAlertFinished(QMessageBox *alert, bool upload)
{
    // Comes before the early returns, so a replaced alert is disposed of as well.
    alert->deleteLater();
    if (m_uploadAlert != alert)
        return; // replaced or dropped already
    m_uploadAlert = nullptr;
    if (!m_pendingUpload)
        return;
    if (upload) {
        // The request is taken out before it starts. Were it still pending, dropPendingUpload() or
        // the destructor could delete the key file of the running upload.
        const RunRequest request = *std::exchange(m_pendingUpload, std::nullopt);
        start(request);
    } else {
        // m_uploadAlert is already null here, so this clears just the request and its key file.
        dropPendingUpload();
    }
}

void AutomationPane::dropPendingUpload()
{
    // The exchange empties the member and yields the old request in one step, so its file is
    // removed only once.
    if (m_pendingUpload)
        removeKeyFile(temporaryKeyFile(std::exchange(m_pendingUpload, std::nullopt)->arguments));
    // The pointer is cleared before close(), because closing emits finished at once.
    // uploadAlertFinished() then sees a different alert and returns early. The second
    // deleteLater() is harmless, as Qt deletes the object once.
    if (QMessageBox *alert = std::exchange(m_uploadAlert, nullptr)) {
        alert->close();
        alert->deleteLater();
    }
}

void AutomationPane::changeEvent(QEvent *event)
{
    // The rows take their colours from the palette when they are made.
    if (event->type() == QEvent::PaletteChange && m_columnLayout)
        rebuild();
    QWidget::changeEvent(event);
}

// The lists are compared first, so the cards are replaced only when a script was added, removed or
// renamed, not on every return to the tab.
void AutomationPane::showEvent(QShowEvent *event)
{
    // Scripts are not watched: coming back to the tab reads the folder again.
    if (projectScripts() != m_shownScripts)
        rebuild();
    QWidget::showEvent(event);
}

// Replaces all cards with new ones made from m_project, the scripts on disk and the current
// palette. It needs m_columnLayout, which is why the constructor calls it last.
void AutomationPane::rebuild()
{
    if (m_sections) {
        // Not deleted at once: this may run inside a signal of one of its buttons.
        m_sections->hide();
        // Leaving the parent takes the old cards out of the column at once, before the new ones
        // join it. They are hidden first because a widget without a parent is a window of its own.
        m_sections->setParent(nullptr);
        m_sections->deleteLater();
    }
    // Every card is made as a child of this widget, so the whole set goes away with it.
    m_sections = new QWidget(m_columnLayout->parentWidget());
    auto *column = new QVBoxLayout(m_sections);
    const int vertical = style()->pixelMetric(QStyle::PM_LayoutTopMargin);
    column->setContentsMargins(columnSideMargin, vertical, columnSideMargin, vertical);
    column->setSpacing(columnSpacing);

    if (!hasFastlaneFolder())
        column->addWidget(fastlaneWarning());
    column->addWidget(heading(QStringLiteral("Standard-Automation"), m_sections));
    for (const AutomationAction &action : AutomationAction::builtIn())
        column->addWidget(actionRow(action));
    if (!m_project.lanes.isEmpty()) {
        column->addWidget(heading(QStringLiteral("Projekteigene Lanes"), m_sections));
        for (const QString &lane : std::as_const(m_project.lanes))
            column->addWidget(laneRow(lane));
    }
    // One reading serves both the rows and the comparison in showEvent(), so the remembered list
    // is the one on display.
    m_shownScripts = projectScripts();
    if (!m_shownScripts.isEmpty()) {
        column->addWidget(heading(QStringLiteral("Projekt-Scripts"), m_sections));
        for (const QString &script : std::as_const(m_shownScripts))
            column->addWidget(scriptRow(script));
    }
    // The hint is always built, even with credentials present, so that updateKeyHint() can show it
    // later without a rebuild. The pointer has to be renewed here because the old hint goes with
    // the old cards.
    m_keyHint = keyHint();
    column->addWidget(m_keyHint);
    updateKeyHint();
    m_columnLayout->addWidget(m_sections);
}

void AutomationPane::updateKeyHint()
{
    // There is no hint before the first rebuild().
    if (m_keyHint)
        m_keyHint->setVisible(!m_model.asc().isConfigured());
}

QWidget *AutomationPane::actionRow(const AutomationAction &action)
{
    QHBoxLayout *row = nullptr;
    SurfaceWidget *surface = rowCard(m_sections, row);
    surface->setObjectName(QStringLiteral("action:") + action.id);
    row->addWidget(rowIcon(action.systemImage, action.isUpload ? Colors::orange() : Colors::accent(this), surface));
    QLabel *title = Labels::plain(action.title, surface);
    title->setFont(Fonts::style(TextStyle::Body, QFont::Medium));
    row->addLayout(titleAndCaption(title, action.subtitle, surface), 1);
    QPushButton *run = borderedButton(action.isUpload ? QStringLiteral("Hochladen") : QStringLiteral("Laden"), surface);
    // Fixed when the card is made; setProject() rebuilds the cards, so the button follows a
    // fastlane folder that appears or disappears.
    run->setEnabled(hasFastlaneFolder());
    // The action is copied, as the button outlives the loop that made it. arguments() runs on the
    // click and not before, so a key file is written only for a requested run and the lanes are
    // those known at that moment.
    connect(run, &QPushButton::clicked, this, [this, action] {
        request(RunRequest{QUuid::createUuid(), action.title, arguments(action), action.isUpload});
    });
    row->addWidget(run);
    return surface;
}

QWidget *AutomationPane::laneRow(const QString &lane)
{
    QHBoxLayout *row = nullptr;
    SurfaceWidget *surface = rowCard(m_sections, row);
    surface->setObjectName(QStringLiteral("lane:") + lane);
    row->addWidget(rowIcon("bolt.horizontal.circle.fill", Colors::accent(this), surface));
    QLabel *name = Labels::plain(lane, surface);
    name->setFont(monospacedBody());
    row->addWidget(name, 1);
    QPushButton *run = borderedButton(QStringLiteral("Starten"), surface);
    run->setEnabled(hasFastlaneFolder());
    // Goes through runLane(), so a lane with an upload word in its name asks first too.
    connect(run, &QPushButton::clicked, this, [this, lane] { runLane(lane); });
    row->addWidget(run);
    return surface;
}

QWidget *AutomationPane::scriptRow(const QString &path)
{
    const QString fileName = QFileInfo(path).fileName();
    QHBoxLayout *row = nullptr;
    SurfaceWidget *surface = rowCard(m_sections, row);
    surface->setObjectName(QStringLiteral("script:") + fileName);
    row->addWidget(rowIcon("terminal.fill", Colors::accent(this), surface));
    QLabel *name = Labels::plain(fileName, surface);
    name->setFont(monospacedBody());
    row->addLayout(titleAndCaption(name, QStringLiteral("scripts/") + fileName, surface), 1);
    auto *reveal = new QPushButton(QStringLiteral("Im Finder"), surface);
    reveal->setFlat(true);
    reveal->setAutoDefault(false);
    reveal->setFont(Fonts::style(TextStyle::Callout));
    // The button is the context of the continuation: if a rebuild deletes it before the answer
    // arrives, the notice is dropped instead of being shown on a dead widget.
    connect(reveal, &QPushButton::clicked, this, [this, reveal, path] {
        m_desktop.revealFile(path).then(reveal, [reveal, path](bool shown) {
            if (!shown)
                ClickNotice::show(reveal, Desktop::cannotRevealMessage(path));
        });
    });
    row->addWidget(reveal);
    // Stays enabled without a fastlane folder, since a script runs through the shell and needs
    // none.
    QPushButton *run = borderedButton(QStringLiteral("Starten"), surface);
    connect(run, &QPushButton::clicked, this, [this, path] { runScript(path); });
    row->addWidget(run);
    return surface;
}

QWidget *AutomationPane::fastlaneWarning()
{
    QHBoxLayout *row = nullptr;
    // The label is the only item in the row, so no spacing is needed.
    SurfaceWidget *surface =
        card(m_sections, 0, QMargins(cardPadding, cardPadding, cardPadding, cardPadding), row);
    surface->setObjectName(QStringLiteral("fastlaneWarning"));
    auto *label = new SymbolLabel("exclamationmark.triangle.fill",
                                  QStringLiteral("Dieses Projekt hat kein fastlane. Die Aktionen brauchen ein "
                                                 "eingerichtetes fastlane im Projektordner."),
                                  surface);
    label->setColour(Colors::orange());
    label->textLabel()->setWordWrap(true);
    row->addWidget(label, 1);
    return surface;
}

QWidget *AutomationPane::keyHint()
{
    QHBoxLayout *row = nullptr;
    SurfaceWidget *surface =
        card(m_sections, keyHintSpacing, QMargins(cardPadding, cardPadding, cardPadding, cardPadding), row);
    surface->setObjectName(QStringLiteral("keyHint"));
    const QFont callout = Fonts::style(TextStyle::Callout);
    row->addWidget(new SymbolView("person.badge.key", Colors::secondaryLabel(this), Symbols::sizeFor(callout), surface));
    QLabel *text = Labels::plain(
        QStringLiteral("Noch kein App-Store-Connect-API-Key hinterlegt. Upload und Download brauchen ihn."), surface);
    Labels::setStyle(text, callout, Colors::secondaryLabel(this));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    QPushButton *setUp = borderedButton(QStringLiteral("Einrichten"), surface);
    // Leads to the connection page. Once credentials are stored there, their change signals reach
    // updateKeyHint() and the card disappears by itself.
    connect(setUp, &QPushButton::clicked, this,
            [this] { m_model.setSidebarSelection(SidebarItem::connection()); });
    row->addWidget(setUp);
    return surface;
}

} // namespace tsn
