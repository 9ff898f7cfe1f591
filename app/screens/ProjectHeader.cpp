/*
 * Builds the top of a project screen: a row of actions, a card with identity, tiles and notices,
 * and the prompts for versions and for resuming agents. Free functions turn project and store data
 * into texts, colours and links. The parts meet through ProjectScreenState and AppModel: a button
 * puts a suggested version and then a flag into the state, the prompts object opens a dialog on
 * the flag, and the dialog calls the model. Signals of both lead the widgets back into follow().
 * The card's recount() reads the folders and reports a missing one through the state, which
 * disables the local-version button.
 */
#include "app/screens/ProjectHeader.h"

#include "app/agent/ProjectAgent.h"
#include "app/appstoreconnect/ASCStateLabel.h"
#include "app/appstoreconnect/AppStoreConnectWebsite.h"
#include "app/automation/SimulatorLaunch.h"
#include "app/kit/ClickNotice.h"
#include "app/kit/Colors.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/Fonts.h"
#include "app/kit/IconActionButton.h"
#include "app/kit/Labels.h"
#include "app/kit/StatTile.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "app/kit/TextPrompt.h"
#include "app/model/AppModel.h"
#include "app/platform/Desktop.h"
#include "app/platform/FolderWatcher.h"
#include "app/platform/NotificationCenter.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/screens/ProjectScreenState.h"
#include "core/MetadataStore.h"
#include "core/ScreenshotLibrary.h"
#include "core/support/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace tsn {

namespace ProjectHeader {

// Raises the last number of the live version, or of the latest version when none is live: "1.2.9"
// becomes "1.2.10" and "2" becomes "3". A last piece that is no number leaves the text as it is,
// and no version at all gives an empty string, which callers take as "no suggestion".
QString suggestedVersion(const std::optional<ASCAppStatus> &status)
{
    std::optional<QString> base;
    if (status)
        base = status->liveVersion ? status->liveVersion : status->latestVersion;
    const QString text = base.value_or(QString());
    QStringList pieces = text.split(u'.', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return text;
    bool ok = false;
    const qlonglong last = pieces.last().toLongLong(&ok, 10);
    // The largest qlonglong is turned away as well, because adding 1 to it would overflow a signed
    // number.
    if (!ok || last == std::numeric_limits<qlonglong>::max())
        return text;
    pieces.last() = QString::number(last + 1);
    return pieces.join(u'.');
}

// The order of the checks is the rule: a missing key hides everything else, and the ellipsis
// appears just for a first load, so a reload keeps the known version on show. A live version also
// wins over an error of a later load; the error text then appears below the tiles.
QString liveTileValue(const StoreFacts &facts)
{
    if (!facts.credentials)
        return QStringLiteral("kein Key");
    if (facts.loading && !facts.status)
        return QStringLiteral("…");
    if (facts.status && facts.status->liveVersion)
        return *facts.status->liveVersion;
    if (facts.statusError)
        return QStringLiteral("Fehler");
    return QStringLiteral("–");
}

// Follows the same precedence as the live tile, but any known status wins over an error, even one
// without a version. With latest version "1.3.0" the tile shows the state's label followed by "
// (1.3.0)"; without a version it shows the label alone.
QString statusTileValue(const StoreFacts &facts)
{
    if (!facts.credentials)
        return QStringLiteral("–");
    if (facts.loading && !facts.status)
        return QStringLiteral("…");
    if (facts.status) {
        const QString label = ascStateLabel(facts.status->latestState);
        if (facts.status->latestVersion)
            return label + QStringLiteral(" (") + *facts.status->latestVersion + u')';
        return label;
    }
    if (facts.statusError)
        return QStringLiteral("Fehler");
    return QStringLiteral("–");
}

// Gives no colour for a missing status, a missing state or a state outside the three lists, so an
// unfamiliar state is shown untinted rather than under a wrong signal colour.
std::optional<QColor> statusTint(const std::optional<ASCAppStatus> &status, const QWidget *widget)
{
    if (!status || !status->latestState)
        return std::nullopt;
    static const QStringList released{QStringLiteral("READY_FOR_SALE"), QStringLiteral("PENDING_DEVELOPER_RELEASE"),
                                      QStringLiteral("PENDING_APPLE_RELEASE")};
    static const QStringList underway{QStringLiteral("IN_REVIEW"), QStringLiteral("WAITING_FOR_REVIEW"),
                                      QStringLiteral("PREPARE_FOR_SUBMISSION"),
                                      QStringLiteral("PROCESSING_FOR_APP_STORE")};
    static const QStringList refused{QStringLiteral("REJECTED"), QStringLiteral("METADATA_REJECTED"),
                                     QStringLiteral("INVALID_BINARY"), QStringLiteral("DEVELOPER_REJECTED")};
    const QString &state = *status->latestState;
    if (released.contains(state))
        return Colors::accent(widget);
    if (underway.contains(state))
        return Colors::orange();
    if (refused.contains(state))
        return Colors::red();
    return std::nullopt;
}

int languageCount(const XcodeProject &project, std::optional<AppPlatform> platform)
{
    // The folder the media and store-text tabs read: a project without a Fastfile gets its
    // images there too ("Aus Ordner").
    const QString fastlane = project.fastlaneFolder();
    // The platform may have a subfolder of its own. recount() watches the path formed by this same
    // call, so the two must stay alike or changes in the counted folder would go unnoticed.
    const QString subfolder = PlatformDirs::subfolder(QStringLiteral("metadata"), platform, fastlane);
    return int(MetadataStore(fastlane, subfolder).locales().size());
}

// Adds up the images of all the groups the library reports: groups of 5 and 3 images give 8. An
// empty result gives 0.
int screenshotCount(const XcodeProject &project, std::optional<AppPlatform> platform)
{
    const QString fastlane = project.fastlaneFolder();
    const QString subfolder = PlatformDirs::subfolder(QStringLiteral("screenshots"), platform, fastlane);
    int total = 0;
    for (int count : ScreenshotLibrary::counts(fastlane, subfolder))
        total += count;
    return total;
}

// Without an app ID the link leads to the list of apps. With one, macOS gets "mac" and everything
// else gets "ios", an empty platform included, since an empty optional never equals a value.
QUrl appStoreConnectUrl(const std::optional<QString> &appID, std::optional<AppPlatform> platform)
{
    if (!appID)
        return AppStoreConnectWebsite::url(QStringLiteral("/apps"));
    const QString distribution = platform == AppPlatform::MacOS ? QStringLiteral("mac") : QStringLiteral("ios");
    return AppStoreConnectWebsite::url(QStringLiteral("/apps/") + *appID + QStringLiteral("/distribution/") +
                                       distribution);
}

QUrl appStorePageUrl(const std::optional<QString> &appID)
{
    if (!appID)
        return {};
    // The ID comes from App Store Connect; an ID that would leave the path forms no link.
    const QUrl url(QStringLiteral("https://apps.apple.com/app/id") + *appID, QUrl::StrictMode);
    // Comparing the parsed path with the expected one catches an ID that holds URL syntax:
    // "12?x=1" parses to the path "/app/id12", which differs from "/app/id12?x=1", so the result
    // is an empty URL. ProjectActions::open() does nothing with an empty URL.
    if (!url.isValid() || url.path() != QStringLiteral("/app/id") + *appID)
        return {};
    return url;
}

// The platform is named just for a project with two or more of them. The sentence on the local
// version is added under the same condition under which openNewVersion() adds the button it
// describes, so the two have to change together.
QString newVersionMessage(const XcodeProject &project, std::optional<AppPlatform> platform,
                          const std::optional<QString> &localVersion, bool demo)
{
    QString message;
    if (project.platforms.size() < 2)
        message = QStringLiteral("Legt in App Store Connect eine neue, bearbeitbare Version an. Die Plattform "
                                 "übernimmt TSN von der bestehenden Version.");
    else
        message = QStringLiteral("Legt in App Store Connect eine neue, bearbeitbare Version für ") +
                  (platform ? rawValue(*platform) : QStringLiteral("die App")) + QStringLiteral(" an.");
    if (!demo && localVersion)
        message += QStringLiteral(" „Anlegen & lokal setzen“ zieht danach auch die lokale MARKETING_VERSION (") +
                   *localVersion + QStringLiteral(") auf dieselbe Nummer.");
    return message;
}

QString setLocalVersionMessage(const std::optional<QString> &localVersion)
{
    return QStringLiteral("Schreibt die MARKETING_VERSION in die project.pbxproj (nur den aktuell gezeigten Wert ") +
           localVersion.value_or(QStringLiteral("–")) +
           QStringLiteral("). Kommt die Version aus einer .xcconfig, wird nicht geschrieben, sondern darauf "
                          "hingewiesen.");
}

// Sorts a copy by ordinal, so the names come in ascending order whatever the order of the list.
// Snapshots with ordinals 2 and 1 read "waren … 2 Agents aktiv", with number 1 named first; a
// single one switches both the verb and the subject to the singular.
QString resumeMessage(const QString &projectName, const QList<AgentSessionSnapshot> &pending)
{
    QList<AgentSessionSnapshot> sorted = pending;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AgentSessionSnapshot &a, const AgentSessionSnapshot &b) { return a.ordinal < b.ordinal; });
    QStringList entries;
    for (const AgentSessionSnapshot &snapshot : sorted)
        entries.append(displayName(snapshot.agent) + u' ' + QString::number(snapshot.ordinal));
    const bool one = sorted.size() == 1;
    const QString verb = one ? QStringLiteral("war") : QStringLiteral("waren");
    const QString subject = one ? QStringLiteral("ein Agent") : QString::number(sorted.size()) + QStringLiteral(" Agents");
    return QStringLiteral("Beim letzten Beenden ") + verb + QStringLiteral(" in ") + projectName + u' ' + subject +
           QStringLiteral(" aktiv: ") + entries.join(QStringLiteral(", ")) +
           QStringLiteral(". Wieder aufnehmen und dort weitermachen?");
}

} // namespace ProjectHeader

namespace {

using Field = StoreMessages::Field;

// Gathers one consistent picture for both tiles. Loading is looked up under this screen's status
// key, so a load that runs under another key does not turn these tiles to "…".
ProjectHeader::StoreFacts storeFacts(ProjectScreenState &state, AppModel &model)
{
    return {model.asc().isConfigured(), model.loadingStatus().contains(state.statusKey()), state.status(),
            state.statusError()};
}

// Calls `slot` whenever something the header shows may have changed.
template <typename Slot>
void followScreen(QObject *receiver, ProjectScreenState &state, AppModel &model, Slot slot)
{
    // The receiver is the context object of each connection, so the connections end with it and
    // the slot does not run on a destroyed widget. The slot is copied into each of them and must
    // therefore capture nothing that dies earlier.
    QObject::connect(&state, &ProjectScreenState::projectChanged, receiver, slot);
    QObject::connect(&state, &ProjectScreenState::effectivePlatformChanged, receiver, slot);
    QObject::connect(&model, &AppModel::statusesChanged, receiver, slot);
    QObject::connect(&model, &AppModel::statusErrorsChanged, receiver, slot);
    QObject::connect(&model, &AppModel::loadingStatusChanged, receiver, slot);
    QObject::connect(&model.messages(), &StoreMessages::changed, receiver, slot);
    // Whether the credentials are configured decides on buttons and tile texts, so their loading
    // and every edit of a key field count as a change of the header.
    QObject::connect(&model.asc(), &ASCCredentialsStore::loaded, receiver, slot);
    QObject::connect(&model.asc(), &ASCCredentialsStore::keyIDChanged, receiver, slot);
    QObject::connect(&model.asc(), &ASCCredentialsStore::issuerIDChanged, receiver, slot);
    QObject::connect(&model.asc(), &ASCCredentialsStore::p8PathChanged, receiver, slot);
}

// The titles are also the keys by which button() finds its widget. They must differ from one
// another, and follow() uses the results without a null check, so a title used there has to be
// added in the constructor.
const QString xcodeTitle = QStringLiteral("Xcode");
const QString simulatorTitle = QStringLiteral("Simulator");
const QString localTitle = QStringLiteral("Lokale Version");
const QString connectTitle = QStringLiteral("App Store Connect");
const QString storeTitle = QStringLiteral("App Store");
const QString newVersionTitle = QStringLiteral("Neue Version anlegen");

} // namespace

// ---- Action row ----

ProjectActions::ProjectActions(ProjectScreenState &state, AppModel &model, RunCenter *runs, Desktop *desktop,
                               QWidget *parent)
    : QWidget(parent), m_state(state), m_model(model), m_runs(runs), m_desktop(desktop)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *flowHost = new QWidget(this);
    auto *flow = new FlowLayout(8, 8, flowHost);
    flow->setContentsMargins(0, 0, 0, 0);
    // Button and title are appended together, so that the same index belongs to both lists;
    // button() depends on this.
    const auto add = [&](const QString &title, Symbol symbol, std::function<void()> action) {
        auto *button = new IconActionButton(title, symbol, std::nullopt, std::move(action), flowHost);
        flow->addWidget(button);
        m_buttons.append(button);
        m_titles.append(title);
    };
    add(xcodeTitle, Symbol("hammer"), [this] { openXcode(); });
    add(simulatorTitle, Symbol("play.fill"), [this] { launchInSimulator(); });
    // A live "1.3.0" suggests "1.3.1"; without a store version the project's present version is
    // offered unchanged. The text has to be set before the flag, because raising the flag opens
    // the prompt, which reads the text while it is being built.
    add(localTitle, Symbol("number.square"), [this] {
        const QString suggested = ProjectHeader::suggestedVersion(m_state.status());
        m_state.setLocalVersionString(suggested.isEmpty() ? localVersion().value_or(QString()) : suggested);
        m_state.setShowSetLocalVersion(true);
    });
    add(connectTitle, Symbol("arrow.up.forward.square"), [this] { openInAppStoreConnect(); });
    add(storeTitle, Symbol("arrow.up.forward.square"), [this] { openAppStorePage(); });
    // Here too the text comes before the flag. There is no fallback to the local version: without
    // a store version the field starts empty.
    add(newVersionTitle, Symbol("plus.circle.fill"), [this] {
        m_state.setNewVersionString(ProjectHeader::suggestedVersion(m_state.status()));
        m_state.setShowNewVersion(true);
    });
    row->addWidget(flowHost, 1);

    auto *refresh = new QToolButton(this);
    refresh->setAutoRaise(false);
    refresh->setIcon(Symbols::icon("arrow.clockwise", Colors::label(this), 16));
    refresh->setToolTip(QStringLiteral("Status aus App Store Connect neu laden"));
    refresh->setAccessibleName(QStringLiteral("Status neu laden"));
    connect(refresh, &QToolButton::clicked, this, &ProjectActions::refreshStatus);
    row->addWidget(refresh, 0, Qt::AlignVCenter);
    m_refresh = refresh;

    followScreen(this, state, model, [this] { follow(); });
    // The status card's recount() sets this state, so the action row learns about a missing folder
    // without looking at the disk itself.
    connect(&state, &ProjectScreenState::folderGoneChanged, this, &ProjectActions::follow);
    follow();
}

// A linear search by title; an unknown title gives null.
IconActionButton *ProjectActions::button(const QString &title) const
{
    const qsizetype index = m_titles.indexOf(title);
    return index < 0 ? nullptr : m_buttons.at(index);
}

// The version depends on the platform in effect, so it is asked for anew on each call instead of
// being kept.
std::optional<QString> ProjectActions::localVersion() const
{
    return m_state.project().marketingVersionFor(m_state.effectivePlatform());
}

// Derives every button's state from scratch on each signal, so the order in which project, status
// and credentials change does not matter.
void ProjectActions::follow()
{
    const XcodeProject &project = m_state.project();
    const std::optional<ASCAppStatus> status = m_state.status();
    const bool credentials = m_model.asc().isConfigured();
    const bool hasAppID = status && status->appID;
    const bool xcode = project.xcodeprojPath.has_value();
    button(xcodeTitle)->setVisible(xcode);
    button(simulatorTitle)->setVisible(xcode);
    // The button stays visible but disabled without a bundle identifier, whereas a project without
    // an Xcode project file loses it altogether.
    button(simulatorTitle)->setEnabled(project.bundleIdentifier.has_value());
    button(localTitle)->setVisible(xcode && !m_model.isDemo() && localVersion());
    // It writes the project file: nothing is written into a folder that is gone.
    button(localTitle)->setEnabled(!m_state.isFolderGone());
    // The store page needs a released version: an app that has an ID but no live version gets no
    // button.
    button(storeTitle)->setVisible(status && status->liveVersion && status->appID);
    button(newVersionTitle)->setVisible(credentials && hasAppID);
    // Locks the button while a message of a version creation stands, so that a second one is not
    // started from here. The field is read without naming a project, unlike in the status card,
    // which asks for its own project's messages.
    button(newVersionTitle)->setEnabled(!m_model.messages().value(Field::VersionCreate));
    m_refresh->setVisible(credentials);
    // Disabled while a load runs under this screen's key, which keeps a second click from asking
    // for the same status again.
    m_refresh->setEnabled(!m_model.loadingStatus().contains(m_state.statusKey()));
}

// The title serves to find the button at which a failure is reported. An invalid URL or a missing
// desktop ends the call silently, so callers need not check their links first.
void ProjectActions::open(const QString &title, const QUrl &url)
{
    if (!url.isValid() || !m_desktop)
        return;
    if (!m_desktop->openUrl(url))
        ClickNotice::show(button(title), Desktop::cannotOpenMessage(url));
}

// Passes the project file to the desktop as a local file URL, which also encodes spaces and other
// special characters of the path.
void ProjectActions::openXcode()
{
    if (const std::optional<QString> path = m_state.project().xcodeprojPath)
        open(xcodeTitle, QUrl::fromLocalFile(*path));
}

// Starts a debug run through the run center, with the project's folder and a title made from its
// name. Nothing happens when no script can be formed or the row was built without a run center.
void ProjectActions::launchInSimulator()
{
    const XcodeProject &project = m_state.project();
    const std::optional<QString> script = SimulatorLaunch::projectScript(project, BuildConfiguration::Debug);
    if (!script || !m_runs)
        return;
    m_runs->start(SimulatorLaunch::launchRun(QStringLiteral("Simulator: ") + project.name, *script, project.url));
}

// Passes on a missing ID as well, which makes this link lead to the list of apps; the store page
// below has no such fallback and opens nothing then.
void ProjectActions::openInAppStoreConnect()
{
    const std::optional<ASCAppStatus> status = m_state.status();
    open(connectTitle,
         ProjectHeader::appStoreConnectUrl(status ? status->appID : std::nullopt, m_state.effectivePlatform()));
}

void ProjectActions::openAppStorePage()
{
    const std::optional<ASCAppStatus> status = m_state.status();
    open(storeTitle, ProjectHeader::appStorePageUrl(status ? status->appID : std::nullopt));
}

// The model reloads the store's status, while requestRefresh() makes the status card count
// languages and screenshots again. Both are needed, as the status signals alone lead to follow(),
// which does not count.
void ProjectActions::refreshStatus()
{
    m_model.refreshStatus(m_state.project(), m_state.effectivePlatform());
    m_state.requestRefresh();
}

// ---- Status card ----

ProjectStatusCard::ProjectStatusCard(ProjectScreenState &state, AppModel &model, QWidget *parent)
    : QWidget(parent), m_state(state), m_model(model)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 8);
    auto *card = new SurfaceWidget(SurfaceStyle::glass(20), this);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    m_identity = new QWidget(card);
    auto *identity = new QHBoxLayout(m_identity);
    identity->setContentsMargins(0, 0, 0, 0);
    identity->setSpacing(16);
    auto *box = new SymbolView(Symbol("shippingbox.fill"), Colors::accent(this), 34, m_identity);
    identity->addWidget(box, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    m_name = Labels::plain(QString(), m_identity);
    Labels::setStyle(m_name, Fonts::style(TextStyle::Title2, QFont::Bold), Colors::label(this));
    m_bundle = new ElidedLabel(QString(), Qt::ElideMiddle, m_identity);
    Labels::setStyle(m_bundle, Fonts::style(TextStyle::Subheadline), Colors::secondaryLabel(this));
    m_folder = new ElidedLabel(QString(), Qt::ElideMiddle, m_identity);
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Labels::setStyle(m_folder, Fonts::style(TextStyle::Caption), Colors::tertiaryLabel(this));
    // The badge shares the name's line, centred on it rather than on the whole block.
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    // The name takes all the spare width, and the badge's fixed size policy below keeps it at its
    // own width beside it.
    nameRow->addWidget(m_name, 1, Qt::AlignVCenter);
    m_badge = new SymbolLabel(Symbol("checkmark.seal.fill"), QString(), m_identity);
    m_badge->setTextFont(Fonts::style(TextStyle::Caption));
    m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    nameRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    names->addLayout(nameRow);
    names->addWidget(m_bundle);
    names->addWidget(m_folder);
    identity->addLayout(names, 1);
    column->addWidget(m_identity);

    // The tiles wrap onto a second line where the card is too narrow for all five, so that
    // none is cut at its edge.
    auto *tiles = new QWidget(card);
    auto *tileFlow = new FlowLayout(10, 10, tiles);
    tileFlow->setContentsMargins(0, 4, 0, 4);
    // follow() addresses the tiles by position, so the order of the calls below is binding: 0
    // local version, 1 live version, 2 status, 3 languages, 4 screenshots.
    const auto tile = [&](const QString &label, Symbol symbol) {
        auto *made = new StatTile(label, QStringLiteral("–"), symbol, std::nullopt, std::nullopt, tiles);
        tileFlow->addWidget(made);
        m_tiles.append(made);
    };
    tile(QStringLiteral("Lokal"), "number");
    tile(QStringLiteral("Veröffentlicht"), "checkmark.seal");
    tile(QStringLiteral("Status"), "clock.badge");
    tile(QStringLiteral("Sprachen"), "character.bubble");
    tile(QStringLiteral("Screenshots"), "photo");
    column->addWidget(tiles);

    m_goneNotice = new SymbolLabel(Symbol("exclamationmark.triangle.fill"), QString(), card);
    m_goneNotice->setObjectName(QStringLiteral("folderGone"));
    m_goneNotice->setTextFont(Fonts::style(TextStyle::Caption));
    m_goneNotice->setColour(Colors::orange());
    Labels::makeMessage(m_goneNotice->textLabel());
    m_goneNotice->hide();
    column->addWidget(m_goneNotice);

    m_error = Labels::plain(QString(), card);
    Labels::makeMessage(m_error);
    Labels::setStyle(m_error, Fonts::style(TextStyle::Caption), Colors::red());
    column->addWidget(m_error);
    m_createMessage = new SymbolLabel(Symbol("clock"), QString(), card);
    m_createMessage->setTextFont(Fonts::style(TextStyle::Caption));
    Labels::makeMessage(m_createMessage->textLabel());
    column->addWidget(m_createMessage);
    m_setMessage = new SymbolLabel(Symbol("checkmark.circle.fill"), QString(), card);
    m_setMessage->setTextFont(Fonts::style(TextStyle::Caption));
    Labels::makeMessage(m_setMessage->textLabel());
    column->addWidget(m_setMessage);

    // This connection is made before those to recount(), so on a change of project follow() runs
    // first with the old counts. recount() comes next in the same signal and ends in follow()
    // again, which puts the right counts in place.
    followScreen(this, state, model, [this] { follow(); });
    connect(&state, &ProjectScreenState::projectChanged, this, &ProjectStatusCard::recount);
    connect(&state, &ProjectScreenState::effectivePlatformChanged, this, &ProjectStatusCard::recount);
    connect(&state, &ProjectScreenState::refreshRequested, this, &ProjectStatusCard::recount);
    connect(&model, &AppModel::projectsChanged, this, &ProjectStatusCard::recount);
    // The notification is posted for any project; the ID in it keeps this card from counting for
    // another one's library.
    connect(&model.notifications(), &NotificationCenter::posted, this, [this](const QString &name, const QVariantMap &info) {
        if (name == mediaLibraryReloadedNotification && info.value(QStringLiteral("projectID")).toString() == m_state.project().id)
            recount();
    });
    // Languages and screenshot folders that others add or remove (the tool, an agent) count
    // within a second; images inside a folder count when the library is read again.
    m_watcher = new FolderWatcher(this);
    // Two watchers are needed because they look at different levels: one at the metadata and
    // screenshot folders, the other at the folders that hold the project. Either one leads to a
    // full recount, which also sets both to the current paths.
    m_presenceWatcher = new FolderWatcher(this);
    for (FolderWatcher *watcher : {m_watcher, m_presenceWatcher})
        connect(watcher, &FolderWatcher::changed, this, &ProjectStatusCard::recount);
    recount();
}

// Spontaneous events come from the window system, for instance when a window is restored, and did
// not pause the card. The flag is cleared before recount() is called, since recount() returns at
// once while it is set.
void ProjectStatusCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && std::exchange(m_paused, false))
        recount();
}

// A card hidden by the application stops counting and gives both watchers an empty list, so a
// folder change causes no work for it. A minimised window sends a spontaneous event and leaves the
// watching as it is.
void ProjectStatusCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    m_paused = true;
    m_watcher->watch({});
    m_presenceWatcher->watch({});
}

// Sets the watchers, drops counts that belong to another project or platform, counts if the folder
// is there, and then reports and draws. Changes that arrive during a pause are not remembered one
// by one: the single recount in showEvent() covers them.
void ProjectStatusCard::recount()
{
    // A card put out of view (another tab's) counts when it comes into view again.
    if (m_paused)
        return;
    const XcodeProject &project = m_state.project();
    const QString fastlane = project.fastlaneFolder();
    const std::optional<AppPlatform> platform = m_state.effectivePlatform();
    // The paths are set on every recount, because a new project, another platform or a newly made
    // subfolder can change which folders are counted.
    m_watcher->watch({fastlane + u'/' + PlatformDirs::subfolder(QStringLiteral("metadata"), platform, fastlane),
                      fastlane + u'/' + PlatformDirs::subfolder(QStringLiteral("screenshots"), platform, fastlane)},
                     0);
    // A project folder renamed or unmounted tells nothing to the folders in it: the folder
    // holding it sees it go and come back.
    m_presenceWatcher->watch(projectFolderHolders(project.url, fastlane), -1);
    // The counts of another project or platform say nothing about this one.
    const QString countedFor = project.id + u'#' + (platform ? rawValue(*platform) : QString());
    // The key joins project and platform, so switching the platform alone also clears the counts.
    // Without this, a new project whose folder is gone would show the numbers of the previous one;
    // with it, its tiles show a dash.
    if (std::exchange(m_countedFor, countedFor) != countedFor) {
        m_languages.reset();
        m_screenshots.reset();
    }
    // A folder that is gone is no project without languages and screenshots: the last
    // counts stay, marked as such.
    m_gone = isProjectFolderGone(fastlane);
    // While the folder is gone, the knowledge of the fastlane folder is kept along with the
    // counts, so the badge does not change just because a volume is not mounted.
    if (!m_gone) {
        m_languages = ProjectHeader::languageCount(project, platform);
        m_screenshots = ProjectHeader::screenshotCount(project, platform);
        m_hasFastlaneFolder = QFileInfo(fastlane).isDir();
    }
    // The state is told before the card draws itself; the action row reacts to it and disables the
    // button that writes the project file.
    m_state.setFolderGone(m_gone);
    follow();
}

// Draws from the project, the store's facts and the counts that recount() stored. It does not
// count, so the frequent store signals cost no walk through the folders.
void ProjectStatusCard::follow()
{
    const XcodeProject &project = m_state.project();
    m_name->setText(project.name);
    m_bundle->setFullText(project.bundleIdentifier.value_or(QString()));
    m_bundle->setVisible(project.bundleIdentifier.has_value());
    m_folder->setFullText(project.url);
    if (project.hasFastlane) {
        m_badge->setSymbol(Symbol("checkmark.seal.fill"));
        m_badge->setText(QStringLiteral("fastlane"));
        m_badge->setColour(Colors::accent(this));
    } else {
        // Images imported into a project without a Fastfile live in a fastlane folder of
        // their own: "kein fastlane" would deny the folder the tabs show.
        m_badge->setSymbol(Symbol("exclamationmark.triangle"));
        // The folder test comes from the last recount that found the project there, so this text
        // changes with a recount and not with a store signal.
        m_badge->setText(m_hasFastlaneFolder ? QStringLiteral("fastlane ohne Fastfile") : QStringLiteral("kein fastlane"));
        m_badge->setColour(Colors::secondaryLabel(this));
    }

    // The facts are taken once, so both store tiles and the error line below them describe the
    // same moment. The next line's reference points into this local copy and must not outlive the
    // function.
    const ProjectHeader::StoreFacts facts = storeFacts(m_state, m_model);
    const std::optional<ASCAppStatus> &status = facts.status;
    // A build number "42" becomes "Build 42"; a missing number stays empty and leaves the tile
    // without a subtitle.
    const auto build = [](const std::optional<QString> &number) -> std::optional<QString> {
        if (!number)
            return std::nullopt;
        return QStringLiteral("Build ") + *number;
    };
    m_tiles[0]->setValue(project.marketingVersionFor(m_state.effectivePlatform()).value_or(QStringLiteral("–")));
    m_tiles[1]->setValue(ProjectHeader::liveTileValue(facts));
    m_tiles[1]->setTint(Colors::accent(this));
    m_tiles[1]->setSubtitle(status ? build(status->liveBuild) : std::nullopt);
    m_tiles[2]->setValue(ProjectHeader::statusTileValue(facts));
    m_tiles[2]->setTint(ProjectHeader::statusTint(status, this));
    m_tiles[2]->setSubtitle(status ? build(status->latestBuild) : std::nullopt);
    // Keeps "not counted yet" apart from "none": an empty value shows a dash, a counted 0 shows
    // "0".
    const auto count = [](const std::optional<int> &value) {
        return value ? QString::number(*value) : QStringLiteral("–");
    };
    m_tiles[3]->setValue(count(m_languages));
    m_tiles[4]->setValue(count(m_screenshots));
    m_goneNotice->setVisible(m_gone);
    // recount() sets and clears both counts together, so testing the languages speaks for the
    // screenshots too. With a last count the notice explains the old numbers, without one it
    // explains the dashes.
    m_goneNotice->setText(
        QStringLiteral("Der Projektordner ist nicht mehr da (umbenannt, gelöscht oder nicht eingehängt). ")
        + (m_languages ? QStringLiteral("Sprachen und Screenshots zeigen den zuletzt gezählten Stand.")
                       : QStringLiteral("Sprachen und Screenshots lassen sich erst zählen, wenn er zurück ist.")));

    // An error is shown even when an earlier status still fills the tiles, so a failed reload
    // stays noticeable. The text is bounded because its length is not known beforehand.
    m_error->setText(Labels::boundedMessage(facts.statusError.value_or(QString())));
    m_error->setVisible(facts.statusError.has_value());
    followMessages();
}

void ProjectStatusCard::followMessages()
{
    const StoreMessages &messages = m_model.messages();
    const QString project = m_state.project().id;
    struct Shown {
        Field field;
        Symbol symbol;
        QColor colour;
    };
    // Each label shows one message: the first field in the given order that holds a text for this
    // project wins, and a label without any is hidden. The order in the lists below is therefore a
    // precedence.
    const auto show = [&](SymbolLabel *label, std::initializer_list<Shown> order) {
        for (const Shown &shown : order) {
            // Another project's version action says nothing about this one.
            if (const std::optional<QString> text = messages.valueFor(shown.field, project)) {
                label->setSymbol(shown.symbol);
                label->setText(Labels::boundedMessage(*text));
                label->setColour(shown.colour);
                label->setVisible(true);
                return;
            }
        }
        label->setVisible(false);
    };
    // A running creation hides the result of an earlier one, and an error hides a success.
    show(m_createMessage, {{Field::VersionCreate, "clock", Colors::secondaryLabel(this)},
                           {Field::VersionCreateError, "exclamationmark.triangle.fill", Colors::red()},
                           {Field::VersionCreateSuccess, "checkmark.seal.fill", Colors::accent(this)}});
    show(m_setMessage, {{Field::VersionSetError, "exclamationmark.triangle.fill", Colors::red()},
                        {Field::VersionSetSuccess, "checkmark.circle.fill", Colors::accent(this)}});
}

// ---- Prompts ----

ProjectPrompts::ProjectPrompts(ProjectScreenState &state, AppModel &model, QWidget *window)
    : QObject(window), m_state(state), m_model(model), m_window(window)
{
    // The flags are requests: just the change to true opens a dialog, while the change back to
    // false, made when the dialog finishes, passes through here without effect.
    connect(&state, &ProjectScreenState::showNewVersionChanged, this, [this] {
        if (m_state.showNewVersion())
            openNewVersion();
    });
    connect(&state, &ProjectScreenState::showSetLocalVersionChanged, this, [this] {
        if (m_state.showSetLocalVersion())
            openSetLocalVersion();
    });
    connect(&state, &ProjectScreenState::showResumePromptChanged, this, [this] {
        if (m_state.showResumePrompt())
            openResume();
    });
    // The request may have been made before this object was connected, in which case no signal
    // will come. The queued call opens the dialog from the event loop, after the constructor has
    // returned.
    if (state.showResumePrompt())
        QMetaObject::invokeMethod(this, &ProjectPrompts::openResume, Qt::QueuedConnection);
}

void ProjectPrompts::openNewVersion()
{
    // Project and platform are copied when the prompt opens, and the buttons capture these copies.
    // If the selection changes meanwhile, the version is still created for the project the message
    // names.
    const XcodeProject project = m_state.project();
    const std::optional<AppPlatform> platform = m_state.effectivePlatform();
    const std::optional<QString> local = project.marketingVersionFor(platform);
    const bool demo = m_model.isDemo();
    auto *prompt = new TextPrompt(QStringLiteral("Neue Version anlegen"),
                                  ProjectHeader::newVersionMessage(project, platform, local, demo),
                                  QStringLiteral("Version, z. B. 1.3.0"), m_window);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->lineEdit()->setText(m_state.newVersionString());
    // textEdited reports what the user types and not what setText() puts in, so the line above
    // does not write the state's own text back into it.
    connect(prompt->lineEdit(), &QLineEdit::textEdited, &m_state, &ProjectScreenState::setNewVersionString);
    AppModel *model = &m_model;
    prompt->addButton(QStringLiteral("Abbrechen"), true);
    prompt->addButton(QStringLiteral("Anlegen"), false, [model, project, platform](const QString &text) {
        model->createVersion(project, text, platform);
    });
    // A project without a local version has nothing to bring into line, and the demo mode leaves
    // the local project alone, so neither gets this button.
    if (!demo && local) {
        prompt->addButton(QStringLiteral("Anlegen & lokal setzen"), false, [model, project, platform](const QString &text) {
            // The local version is set after the creation has finished, and only if no error is
            // noted then: a refused version number must not end up in the project. The model is
            // the context of the continuation, so it runs in the model's thread and does not
            // depend on the prompt, which is deleted by then.
            model->createVersion(project, text, platform).then(model, [model, project, platform, text] {
                if (!model->messages().value(Field::VersionCreateError))
                    model->setLocalVersion(project, platform, text);
            });
        });
    }
    // finished covers every way out, the buttons as well as Escape, so the flag cannot stay raised
    // without a dialog and a later click can raise it again.
    connect(prompt, &QDialog::finished, &m_state, [state = &m_state] { state->setShowNewVersion(false); });
    // Remembered so that openResume() does not put a second dialog over this one.
    m_open = prompt;
    prompt->open();
}

// Works like the prompt for a new version, with the project and platform of this moment held in
// the button's action, but writes to the local project alone and leaves the store as it is.
void ProjectPrompts::openSetLocalVersion()
{
    const XcodeProject project = m_state.project();
    const std::optional<AppPlatform> platform = m_state.effectivePlatform();
    auto *prompt = new TextPrompt(QStringLiteral("Lokale Version setzen"),
                                  ProjectHeader::setLocalVersionMessage(project.marketingVersionFor(platform)),
                                  QStringLiteral("Version, z. B. 1.3.0"), m_window);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    // Starts with the text that the button in the action row put into the state before it raised
    // the flag.
    prompt->lineEdit()->setText(m_state.localVersionString());
    connect(prompt->lineEdit(), &QLineEdit::textEdited, &m_state, &ProjectScreenState::setLocalVersionString);
    AppModel *model = &m_model;
    prompt->addButton(QStringLiteral("Abbrechen"), true);
    prompt->addButton(QStringLiteral("Setzen"), false, [model, project, platform](const QString &text) {
        model->setLocalVersion(project, platform, text);
    });
    // The state is both the context and the target, so the reset does not need this object to
    // exist, and it is dropped if the state goes first.
    connect(prompt, &QDialog::finished, &m_state, [state = &m_state] { state->setShowSetLocalVersion(false); });
    m_open = prompt;
    prompt->open();
}

// May be reached by the signal and by the queued call of the constructor. The check makes the
// second arrival harmless: it ends when the request has been settled meanwhile or when a dialog is
// already remembered as open.
void ProjectPrompts::openResume()
{
    if (!m_state.showResumePrompt() || m_open)
        return;
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Agent wieder aufnehmen?"), QString(),
                                QMessageBox::NoButton, m_window);
    // The project's name is the folder's: shown as it is, never as markup.
    Labels::setPlainTexts(*box, ProjectHeader::resumeMessage(m_state.project().name, m_state.pendingResume()));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton *accept = box->addButton(QStringLiteral("Wieder aufnehmen"), QMessageBox::AcceptRole);
    QPushButton *decline = box->addButton(QStringLiteral("Nicht aufnehmen"), QMessageBox::RejectRole);
    // Return accepts and Escape presses the declining button, so the keyboard reaches the same two
    // slots as the mouse.
    box->setDefaultButton(accept);
    box->setEscapeButton(decline);
    // The answers go straight to the state, which holds the pending sessions; unlike the version
    // prompts, this dialog does not reset the flag itself.
    connect(accept, &QPushButton::clicked, &m_state, &ProjectScreenState::acceptResume);
    connect(decline, &QPushButton::clicked, &m_state, &ProjectScreenState::declineResume);
    m_open = box;
    box->open();
}

} // namespace tsn
