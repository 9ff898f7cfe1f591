/*
 * Keeps the state behind one project's screen and signals a change only when a value really
 * differs. The effective platform, worked out from the selection and the project's platforms,
 * forms the key under which status and error are looked up in the model, so neither is stored
 * here. Until start() has run, platform changes load nothing and no resume offer is made;
 * afterwards each change of selection asks for a status that is missing. Values derived from
 * several sources are remembered as last announced and compared again in followDerived().
 */
#include "app/screens/ProjectScreenState.h"

#include "app/agent/AgentTerminalSessionStore.h"
#include "app/agent/AgentTerminalWorkspace.h"
#include "app/model/AppModel.h"
#include "app/model/AppStatusLoader.h"
#include "core/UserDefaults.h"
#include "core/support/AssignIfChanged.h"

namespace tsn {

QString ProjectScreenState::platformKey(const QString &projectID) { return AppModel::platformChoiceKey(projectID); }

// A selection the project lacks counts as its first platform: with A and B in the list, a selected
// C gives A. Only an empty list gives none.
std::optional<AppPlatform> ProjectScreenState::effectivePlatform(AppPlatform selected,
                                                                 const QList<AppPlatform> &platforms)
{
    if (platforms.isEmpty())
        return std::nullopt;
    return platforms.contains(selected) ? selected : platforms.first();
}

AppPlatform ProjectScreenState::restoredPlatform(const std::optional<QString> &stored,
                                                 const QList<AppPlatform> &platforms)
{
    // Stored text that names no platform, or one the project no longer has, is treated like no
    // stored choice.
    const std::optional<AppPlatform> named = stored ? fromRawValue<AppPlatform>(*stored) : std::nullopt;
    if (named && platforms.contains(*named))
        return *named;
    return platforms.isEmpty() ? AppPlatform::MacOS : platforms.first();
}

ProjectScreenState::ProjectScreenState(AppModel &model, XcodeProject project, QObject *parent)
    : QObject(parent), m_model(model), m_project(std::move(project))
{
    // Both values are taken before anything is connected, so followDerived() has a starting point
    // and does not announce the initial state as a change.
    m_shownPlatform = effectivePlatform();
    m_shownWorking = isAgentWorking();
    connect(this, &ProjectScreenState::selectedPlatformChanged, this, [this] {
        if (m_started)
            loadStatusIfMissing();
    });
    // The sidebar reads the status of the stored choice: once the task has taken the
    // choice, the screen follows it, so that both read one status.
    connect(&m_model, &AppModel::platformChoiceChanged, this, [this](const QString &projectID) {
        if (m_started && projectID == m_project.id)
            restorePlatformChoice();
    });
    watchWorkspace();
}

void ProjectScreenState::watchWorkspace()
{
    // Drops the link to the previous project's workspace; on the constructor's call there is none
    // yet.
    disconnect(m_workspaceWatch);
    // Asking for the workspace makes it: showing the screen is enough for that.
    m_workspaceWatch = connect(&m_model.agentSessions().workspace(m_project.id),
                               &AgentTerminalWorkspace::sessionActivityChanged, this, &ProjectScreenState::followDerived);
}

void ProjectScreenState::setProject(const XcodeProject &project)
{
    if (project == m_project)
        return;
    // Both comparisons need the old project, so they come before the assignment.
    const bool otherProject = project.id != m_project.id;
    const bool otherPlatforms = project.platforms != m_project.platforms;
    m_project = project;
    if (otherProject)
        watchWorkspace();
    else if (otherPlatforms && m_started)
        restorePlatformChoice(); // a rescan found other platforms: the choice is taken anew
    Q_EMIT projectChanged();
    // Needed even when the selection stays: before start(), a selected B remains when the
    // platforms shrink from A and B to A, yet the effective platform becomes A.
    followDerived();
    // Comes last, when listeners already know the new project; until then the previous selection
    // is merely fitted to the new platforms.
    if (otherProject && m_started)
        start();
}

void ProjectScreenState::setTab(ProjectTab tab)
{
    if (assignIfChanged(m_tab, tab))
        Q_EMIT tabChanged();
}

std::optional<AppPlatform> ProjectScreenState::effectivePlatform() const
{
    return effectivePlatform(m_selectedPlatform, m_project.platforms);
}

QString ProjectScreenState::statusKey() const { return AppStatusLoader::statusKey(m_project.id, effectivePlatform()); }

std::optional<ASCAppStatus> ProjectScreenState::status() const
{
    const auto found = m_model.statuses().constFind(statusKey());
    if (found == m_model.statuses().cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> ProjectScreenState::statusError() const
{
    const auto found = m_model.statusErrors().constFind(statusKey());
    if (found == m_model.statusErrors().cend())
        return std::nullopt;
    return *found;
}

void ProjectScreenState::choosePlatform(AppPlatform platform)
{
    // The selection is set first, so a platformChoiceChanged that leads back here with the same
    // choice finds nothing to change and ends there.
    setSelectedPlatform(platform);
    m_model.choosePlatform(m_project.id, platform);
}

void ProjectScreenState::restorePlatformChoice()
{
    const std::optional<QString> stored = m_model.settings().defaults().optionalString(platformKey(m_project.id));
    setSelectedPlatform(restoredPlatform(stored, m_project.platforms));
}

QFuture<void> ProjectScreenState::loadStatusIfMissing()
{
    const QString key = statusKey();
    // A refresh already on its way for the key is as good as a new one: the platform
    // change and the task may both ask for the same key at once. A full load's request
    // is not: the screen asks anyway, so that its answer, an error included, reaches
    // the card whichever request answers last.
    if (m_model.statuses().contains(key) || m_model.isRefreshingStatus(key))
        return QtFuture::makeReadyFuture();
    return m_model.refreshStatus(m_project, effectivePlatform());
}

void ProjectScreenState::start()
{
    // Set before the choice is restored, so that the resulting platform change already loads the
    // status. The call at the end covers a restored choice equal to the current one, which raises
    // no signal.
    m_started = true;
    restorePlatformChoice();
    offerResume();
    loadStatusIfMissing();
}

void ProjectScreenState::setFolderGone(bool gone)
{
    if (assignIfChanged(m_folderGone, gone))
        Q_EMIT folderGoneChanged();
}

void ProjectScreenState::setShowNewVersion(bool show)
{
    if (assignIfChanged(m_showNewVersion, show))
        Q_EMIT showNewVersionChanged();
}

void ProjectScreenState::setNewVersionString(const QString &text)
{
    if (assignIfChanged(m_newVersionString, text))
        Q_EMIT newVersionStringChanged();
}

void ProjectScreenState::setShowSetLocalVersion(bool show)
{
    if (assignIfChanged(m_showSetLocalVersion, show))
        Q_EMIT showSetLocalVersionChanged();
}

void ProjectScreenState::setLocalVersionString(const QString &text)
{
    if (assignIfChanged(m_localVersionString, text))
        Q_EMIT localVersionStringChanged();
}

void ProjectScreenState::offerResume()
{
    AgentResumeStore &resume = m_model.agentSessions().resume();
    const QString &id = m_project.id;
    if (resume.prompted().contains(id))
        return;
    const QList<AgentSessionSnapshot> saved = resume.pending().value(id);
    if (saved.isEmpty())
        return;
    // Marked only once there is something to offer; a project without saved sessions can still be
    // offered them later.
    resume.insertPrompted(id);
    if (assignIfChanged(m_pendingResume, saved))
        Q_EMIT pendingResumeChanged();
    // Raised after the list is in place, so whoever reacts to the prompt finds the sessions it is
    // about.
    setShowResumePrompt(true);
}

void ProjectScreenState::acceptResume()
{
    setShowResumePrompt(false);
    m_model.agentSessions().workspace(m_project.id).restoreSessions(m_pendingResume, m_project);
    setTab(ProjectTab::Agent);
}

void ProjectScreenState::declineResume()
{
    setShowResumePrompt(false);
    // Replaces the project's saved sessions with an empty list. m_pendingResume keeps its content
    // after either answer; only the prompt flag tells whether an offer is open.
    m_model.agentSessions().resume().setSnapshots({}, m_project.id);
}

bool ProjectScreenState::isAgentWorking() const
{
    return m_model.agentSessions().workspace(m_project.id).hasWorkingSession();
}

void ProjectScreenState::setSelectedPlatform(AppPlatform platform)
{
    if (!assignIfChanged(m_selectedPlatform, platform))
        return;
    // Announced before the effective platform, which may stay the same, for example when the
    // project has no platforms.
    Q_EMIT selectedPlatformChanged();
    followDerived();
}

void ProjectScreenState::setShowResumePrompt(bool show)
{
    if (assignIfChanged(m_showResumePrompt, show))
        Q_EMIT showResumePromptChanged();
}

// May be called after any change, since it compares with what was last announced: a second session
// starting work beside a busy one leaves the value true and raises no signal.
void ProjectScreenState::followDerived()
{
    if (assignIfChanged(m_shownPlatform, effectivePlatform()))
        Q_EMIT effectivePlatformChanged();
    if (assignIfChanged(m_shownWorking, isAgentWorking()))
        Q_EMIT agentWorkingChanged();
}

} // namespace tsn
