#pragma once
#include "app/agent/AgentSessionSnapshot.h"
#include "core/ASCAppStatus.h"
#include "core/AppPlatform.h"
#include "core/XcodeProject.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;

namespace tsn {

class AppModel;
class Desktop;
class ElidedLabel;
class FolderWatcher;
class IconActionButton;
class ProjectScreenState;
class RunCenter;
class StatTile;
class SymbolLabel;

// What the project's header shows and offers, as pure functions of the screen's state.
namespace ProjectHeader {

// The App Store facts the two store tiles are drawn from.
struct StoreFacts {
    bool credentials = false;
    bool loading = false;
    std::optional<ASCAppStatus> status;
    std::optional<QString> statusError;
};

// The live version (else the latest) with its last dot-separated number increased by
// one; empty pieces are dropped. Text without pieces, or whose last piece is no decimal
// integer, comes back unchanged; no status gives "".
QString suggestedVersion(const std::optional<ASCAppStatus> &status);
QString liveTileValue(const StoreFacts &facts);
QString statusTileValue(const StoreFacts &facts);
// Accent for released states, orange for those under way, red for refusals; else none.
std::optional<QColor> statusTint(const std::optional<ASCAppStatus> &status, const QWidget *widget = nullptr);

int languageCount(const XcodeProject &project, std::optional<AppPlatform> platform);
int screenshotCount(const XcodeProject &project, std::optional<AppPlatform> platform);

// The project's page on App Store Connect, or the list of apps without an app ID.
QUrl appStoreConnectUrl(const std::optional<QString> &appID, std::optional<AppPlatform> platform);
// The app's public page; invalid without an app ID.
QUrl appStorePageUrl(const std::optional<QString> &appID);

QString newVersionMessage(const XcodeProject &project, std::optional<AppPlatform> platform,
                          const std::optional<QString> &localVersion, bool demo);
QString setLocalVersionMessage(const std::optional<QString> &localVersion);
QString resumeMessage(const QString &projectName, const QList<AgentSessionSnapshot> &pending);

} // namespace ProjectHeader

// The action buttons of the project screen's bar: Xcode, Simulator, local version, App
// Store Connect, App Store, new version, and the status refresh. They follow the screen's
// state and the model; the version buttons open their prompts. An address or file that
// no program can open is told at its button. GUI thread only.
class ProjectActions : public QWidget {
    Q_OBJECT
public:
    ProjectActions(ProjectScreenState &state, AppModel &model, RunCenter *runs, Desktop *desktop,
                   QWidget *parent = nullptr);

    IconActionButton *button(const QString &title) const;
    QAbstractButton *refreshButton() const { return m_refresh; }

    void openXcode();
    void launchInSimulator();
    void openInAppStoreConnect();
    void openAppStorePage();
    void refreshStatus();

private:
    void follow();
    std::optional<QString> localVersion() const;
    // Opens `url`; when nothing can, tells so at the button titled `title`.
    void open(const QString &title, const QUrl &url);

    ProjectScreenState &m_state;
    AppModel &m_model;
    RunCenter *m_runs;
    Desktop *m_desktop;
    QList<IconActionButton *> m_buttons;
    QStringList m_titles;
    QAbstractButton *m_refresh = nullptr;
};

// The card at the top of the project screen: name, bundle identifier, folder, fastlane
// badge, the five tiles, the status error and the version operations' messages. The
// counts are taken again when the project or the platform changes, the library was read
// again, the refresh is pressed, or a language or screenshot folder comes or goes on
// disk (the tool, an agent); a card hidden with its tab counts when it shows again. A
// project folder that is gone (renamed, deleted, unmounted) keeps the last counts ("–"
// where there are none) under a notice that says so, and is counted again when it is back.
// GUI thread only.
class ProjectStatusCard : public QWidget {
    Q_OBJECT
public:
    ProjectStatusCard(ProjectScreenState &state, AppModel &model, QWidget *parent = nullptr);

    StatTile *tile(int index) const { return m_tiles.value(index); }
    // "fastlane", "fastlane ohne Fastfile" or "kein fastlane".
    SymbolLabel *fastlaneBadge() const { return m_badge; }
    // The status error below the tiles.
    QLabel *errorLabel() const { return m_error; }
    // The notice that the project folder is gone; hidden while it is there.
    SymbolLabel *folderGoneNotice() const { return m_goneNotice; }
    // Lists the folders again (after the library changed on disk); while the card is out
    // of view, when it comes into view.
    void recount();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();
    void followMessages();

    ProjectScreenState &m_state;
    AppModel &m_model;
    QLabel *m_name;
    ElidedLabel *m_bundle;
    ElidedLabel *m_folder;
    SymbolLabel *m_badge = nullptr;
    QList<StatTile *> m_tiles;
    QLabel *m_error;
    SymbolLabel *m_createMessage = nullptr;
    SymbolLabel *m_setMessage = nullptr;
    QWidget *m_identity;
    SymbolLabel *m_goneNotice = nullptr;
    // Counted for the project and platform in m_countedFor; none before the first count.
    std::optional<int> m_languages;
    std::optional<int> m_screenshots;
    QString m_countedFor;
    bool m_gone = false;
    bool m_hasFastlaneFolder = false;
    // Hidden with its tab: neither counting nor watching the folders until shown again.
    bool m_paused = false;
    FolderWatcher *m_watcher = nullptr;
    FolderWatcher *m_presenceWatcher = nullptr;
};

// Opens the prompts of the screen's state as they are asked for: the two version prompts
// and the resume offer. GUI thread only.
class ProjectPrompts : public QObject {
    Q_OBJECT
public:
    ProjectPrompts(ProjectScreenState &state, AppModel &model, QWidget *window);

    QWidget *openPrompt() const { return m_open; }

private:
    void openNewVersion();
    void openSetLocalVersion();
    void openResume();

    ProjectScreenState &m_state;
    AppModel &m_model;
    QWidget *m_window;
    QPointer<QWidget> m_open;
};

} // namespace tsn
