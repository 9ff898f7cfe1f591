#pragma once
#include "app/agent/AgentSessionSnapshot.h"
#include "core/ASCAppStatus.h"
#include "core/AppPlatform.h"
#include "core/XcodeProject.h"
#include "core/support/EnumTable.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace tsn {

class AppModel;

// The tabs of the project screen, in the order of its tab bar. The raw value is the
// label shown in the tab bar.
enum class ProjectTab { Media, Metadata, Capture, Automation, Agent };

template <>
struct EnumTraits<ProjectTab> {
    static constexpr std::array table{
        std::pair{ProjectTab::Media, std::string_view("Medien")},
        std::pair{ProjectTab::Metadata, std::string_view("Metadaten")},
        std::pair{ProjectTab::Capture, std::string_view("Aufnahme")},
        std::pair{ProjectTab::Automation, std::string_view("Automation")},
        std::pair{ProjectTab::Agent, std::string_view("Agent")},
    };
};

// The state of the screen of one project and the work it does while it is shown, apart
// from any widget: the chosen tab, the platform choice (kept per project in the user
// defaults under "project.platform.<id>"), the status key through which the screen reads
// the project's App Store status, the texts of the version prompts and the offer to
// resume the agent sessions of the previous run.
//
// The screen's task (start()) restores the platform choice, offers the saved agent
// sessions (once per project and run) and loads the status when the model has none. It
// runs again when the project's id changes, not when a rescan brings a new state of the
// same project. A change of the chosen platform loads the status of the new key when it
// is missing. `model` must outlive the state. GUI thread only.
class ProjectScreenState : public QObject {
    Q_OBJECT
public:
    // AppModel::platformChoiceKey().
    static QString platformKey(const QString &projectID);
    // Nothing when the project has no platform; `selected` when it has that one; else
    // its first platform.
    static std::optional<AppPlatform> effectivePlatform(AppPlatform selected, const QList<AppPlatform> &platforms);
    // The choice to restore from the stored text: the platform it names when the project
    // has it; else the project's first platform, or macOS when it has none.
    static AppPlatform restoredPlatform(const std::optional<QString> &stored, const QList<AppPlatform> &platforms);

    ProjectScreenState(AppModel &model, XcodeProject project, QObject *parent = nullptr);

    const XcodeProject &project() const { return m_project; }
    // Shows another project, or a new state of this one. The view state carries over;
    // a started task runs again when the id changed.
    void setProject(const XcodeProject &project);

    ProjectTab tab() const { return m_tab; }
    void setTab(ProjectTab tab);

    AppPlatform selectedPlatform() const { return m_selectedPlatform; }
    std::optional<AppPlatform> effectivePlatform() const;
    // "<id>#<platform>" of the effective platform, or the id alone without one. Once the
    // task has run, the key the sidebar reads too (AppModel::shownPlatform()).
    QString statusKey() const;
    std::optional<ASCAppStatus> status() const;
    std::optional<QString> statusError() const;

    // Makes `platform` the choice and stores it for the project (AppModel::choosePlatform).
    void choosePlatform(AppPlatform platform);
    // Takes the stored choice, or its fallback (which is not stored).
    void restorePlatformChoice();
    // Asks App Store Connect for the status of statusKey() unless the model has one or
    // a single refresh of the key is on its way. Finishes when the answer is applied.
    QFuture<void> loadStatusIfMissing();

    // The refresh of the action row: beside the App Store status, the views read the
    // project's files again (keeping every unsaved edit).
    void requestRefresh() { Q_EMIT refreshRequested(); }

    // The project's folder is gone (renamed, deleted, unmounted), as the header last found
    // it: actions that write into it are off until it is back.
    bool isFolderGone() const { return m_folderGone; }
    void setFolderGone(bool gone);

    // The screen's task; see above.
    void start();
    bool isStarted() const { return m_started; }

    // ---- The version prompts ----
    bool showNewVersion() const { return m_showNewVersion; }
    void setShowNewVersion(bool show);
    QString newVersionString() const { return m_newVersionString; }
    void setNewVersionString(const QString &text);
    bool showSetLocalVersion() const { return m_showSetLocalVersion; }
    void setShowSetLocalVersion(bool show);
    QString localVersionString() const { return m_localVersionString; }
    void setLocalVersionString(const QString &text);

    // ---- The resume offer ----
    // Offers the project's sessions saved at the end of the previous run, unless the
    // project was offered them before in this run.
    void offerResume();
    const QList<AgentSessionSnapshot> &pendingResume() const { return m_pendingResume; }
    bool showResumePrompt() const { return m_showResumePrompt; }
    // "Wieder aufnehmen": closes the prompt, restores the offered sessions in the
    // project's agent workspace and shows the agent tab.
    void acceptResume();
    // "Nicht aufnehmen": closes the prompt and forgets the project's saved sessions.
    void declineResume();

    // A session of the project's agent workspace is starting or its agent is busy.
    bool isAgentWorking() const;

Q_SIGNALS:
    void projectChanged();
    void tabChanged();
    void selectedPlatformChanged();
    void effectivePlatformChanged();
    void showNewVersionChanged();
    void newVersionStringChanged();
    void showSetLocalVersionChanged();
    void localVersionStringChanged();
    void pendingResumeChanged();
    void showResumePromptChanged();
    void agentWorkingChanged();
    void refreshRequested();
    void folderGoneChanged();

private:
    void setSelectedPlatform(AppPlatform platform);
    void setShowResumePrompt(bool show);
    // Emits effectivePlatformChanged() and agentWorkingChanged() when they changed.
    void followDerived();
    // Listens to the agent workspace of the present project.
    void watchWorkspace();

    AppModel &m_model;
    XcodeProject m_project;
    ProjectTab m_tab = ProjectTab::Media;
    bool m_showNewVersion = false;
    QString m_newVersionString;
    bool m_showSetLocalVersion = false;
    QString m_localVersionString;
    AppPlatform m_selectedPlatform = AppPlatform::MacOS;
    QList<AgentSessionSnapshot> m_pendingResume;
    bool m_showResumePrompt = false;
    bool m_started = false;
    bool m_folderGone = false;
    std::optional<AppPlatform> m_shownPlatform;
    bool m_shownWorking = false;
    QMetaObject::Connection m_workspaceWatch;
};

} // namespace tsn
