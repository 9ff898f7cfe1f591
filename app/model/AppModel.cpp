/*
 * Keeps the project list, the navigation state and the notices that screens read, and passes
 * status and store work on to its loader and store members. Project scans run one at a time on a
 * worker thread and come back through applyScan, which drops results that a later request has
 * overtaken. Setters emit their change signal only when the value really differs, so a repeated
 * call is silent. Demo mode is fixed at construction and replaces the secret store, the scanned
 * folder and the statuses, while the project cache is neither read nor written.
 */
#include "app/model/AppModel.h"

#include "app/agent/AgentTerminalSessionStore.h"
#include "app/marketing/MarketingRunModel.h"
#include "app/model/DemoEnvironment.h"
#include "app/platform/MemorySecretStore.h"
#include "core/UserDefaults.h"
#include "core/support/AssignIfChanged.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrentRun>
#include <algorithm>
#include <utility>

namespace tsn {

// Settles the mode before any member is built, because the other constructor picks the secret
// store from it.
AppModel::AppModel(UserDefaults &defaults, SecretStore &secrets, QObject *parent)
    : AppModel(defaults, secrets, DemoEnvironment::isActive() ? Mode::Demo : Mode::Normal, parent)
{
}

// m_asc takes its store from m_demoSecrets in demo mode, so the class must declare m_isDemo and
// m_demoSecrets before m_asc; the caller's store is then not used by it. The callback given to
// m_store lets a store operation start a full refresh.
AppModel::AppModel(UserDefaults &defaults, SecretStore &secrets, Mode mode, QObject *parent)
    : QObject(parent),
      m_isDemo(mode == Mode::Demo),
      m_demoSecrets(m_isDemo ? std::make_unique<MemorySecretStore>() : nullptr),
      m_settings(defaults),
      m_asc(m_isDemo ? *m_demoSecrets : secrets),
      m_hidden(defaults),
      m_agentSessions(std::make_unique<AgentTerminalSessionStore>(defaults)),
      m_marketingRun(std::make_unique<MarketingRunModel>()),
      m_cache(defaults),
      m_status(m_asc, m_settings, m_cache),
      m_store(m_settings, m_asc, m_status, m_messages, [this] { return refresh(); }, m_isDemo)
{
    // One thread makes the jobs run in the order they were queued, which the demo workspace and
    // the shared m_scanner both rely on.
    m_scanThread.setMaxThreadCount(1);
    // The sidebar and the project screen read one status per project: the one of the
    // platform the screen shows.
    m_status.setPlatformChooser([this](const XcodeProject &project) { return shownPlatform(project); });
    connect(&m_status, &AppStatusLoader::statusesChanged, this, &AppModel::statusesChanged);
    connect(&m_status, &AppStatusLoader::statusErrorsChanged, this, &AppModel::statusErrorsChanged);
    connect(&m_status, &AppStatusLoader::loadingStatusChanged, this, &AppModel::loadingStatusChanged);
    // A write may fail on any thread; the error reaches the model on the GUI thread.
    defaults.setWriteFailureHandler([model = QPointer(this)](const QString &error) {
        // The call is posted to the application object and not to the model, which may be gone by
        // the time it runs; the QPointer is therefore tested inside the queued call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, error] {
                // The same error reported twice in a row is announced once, but again after
                // dismissDefaultsWriteError has cleared it.
                if (model && assignIfChanged(model->m_defaultsWriteError, std::optional(error)))
                    Q_EMIT model->defaultsWriteErrorChanged();
            },
            Qt::QueuedConnection);
    });

    if (m_isDemo) {
        enterDemoMode();
        return;
    }
    m_showOnboarding = !m_settings.onboardingCompleted();
    if (m_showOnboarding)
        return; // the model starts empty behind the onboarding
    // The last known state is on screen at once, before any scan.
    m_projects = m_cache.loadProjects();
    m_status.setStatuses(m_cache.loadStatuses());
    // The members are set directly, without signals, since nothing can be connected to the model
    // yet. The first cached project is taken even if it is hidden, as in applyScan.
    if (!m_projects.isEmpty()) {
        m_selectedProjectID = m_projects.first().id;
        m_sidebarSelection = SidebarItem::project(m_projects.first().id);
    }
}

AppModel::~AppModel()
{
    // The defaults belong to the caller and can go on writing after the model is gone, so the
    // handler is taken back while m_settings still exists.
    m_settings.defaults().setWriteFailureHandler({});
}

void AppModel::dismissDefaultsWriteError()
{
    if (assignIfChanged(m_defaultsWriteError, std::optional<QString>()))
        Q_EMIT defaultsWriteErrorChanged();
}

void AppModel::addSetAsideNotice(const QString &notice)
{
    // A notice is listed once, however often it is reported, until the list is dismissed.
    if (m_setAsideNotices.contains(notice))
        return;
    m_setAsideNotices.append(notice);
    Q_EMIT setAsideNoticesChanged();
}

void AppModel::dismissSetAsideNotices()
{
    if (assignIfChanged(m_setAsideNotices, QStringList()))
        Q_EMIT setAsideNoticesChanged();
}

void AppModel::enterDemoMode()
{
    // Generating the workspace writes some hundred files: the scan thread does it, and
    // every scan queued behind it finds the workspace complete.
    m_demoRoot = DemoEnvironment::workspaceURL();
    m_scanThread.start([root = m_demoRoot] { DemoEnvironment::prepareWorkspace(root); });
    // These values go through m_asc, which the constructor has put on the in-memory store, so the
    // user's own secret store is not written.
    m_asc.setKeyID(DemoEnvironment::demoKeyID);
    m_asc.setIssuerID(DemoEnvironment::demoIssuerID);
    m_asc.setP8Path(DemoEnvironment::demoKeyPath);
    m_status.setStatuses(DemoEnvironment::demoStatuses(m_demoRoot));
    // No onboarding, nothing from the cache, no selection until the first refresh.
}

void AppModel::setSection(Section section)
{
    if (assignIfChanged(m_section, section))
        Q_EMIT sectionChanged();
}

// The id need not be in the project list; selectedProject then finds nothing.
void AppModel::setSelectedProjectID(const std::optional<QString> &id)
{
    if (assignIfChanged(m_selectedProjectID, id))
        Q_EMIT selectedProjectIDChanged();
}

void AppModel::setShowHidden(bool show)
{
    if (assignIfChanged(m_showHidden, show))
        Q_EMIT showHiddenChanged();
}

void AppModel::setShowOnboarding(bool show)
{
    if (assignIfChanged(m_showOnboarding, show))
        Q_EMIT showOnboardingChanged();
}

void AppModel::setSidebarSelection(const std::optional<SidebarItem> &item)
{
    // This signal goes out before the section and the selected project follow, so a slot that
    // reads those here still sees the old values.
    if (assignIfChanged(m_sidebarSelection, item))
        Q_EMIT sidebarSelectionChanged();
    if (!item)
        return; // section and selected project stay as they are
    // Runs even when the item was already selected, so choosing it again restores its section
    // after a direct setSection. Connection and Settings leave the selected project alone.
    switch (item->kind) {
    case SidebarItem::Kind::Project:
        setSection(Section::Projects);
        setSelectedProjectID(item->projectID);
        break;
    case SidebarItem::Kind::Connection:
        setSection(Section::Connection);
        break;
    case SidebarItem::Kind::Settings:
        setSection(Section::Settings);
        break;
    }
}

QList<XcodeProject> AppModel::visibleProjects() const
{
    if (m_showHidden)
        return m_projects;
    QList<XcodeProject> visible;
    for (const XcodeProject &project : m_projects) {
        if (!m_hidden.isHidden(project.id))
            visible.append(project);
    }
    return visible;
}

// Looks the id up in the whole list, hidden projects included. The result is empty when nothing is
// selected or when a rescan no longer found the project.
std::optional<XcodeProject> AppModel::selectedProject() const
{
    if (!m_selectedProjectID)
        return std::nullopt;
    for (const XcodeProject &project : m_projects) {
        if (project.id == *m_selectedProjectID)
            return project;
    }
    return std::nullopt;
}

// Besides updating the list, this selects a project if there is no selection and loads the
// statuses if the settings ask for it; rescanQuietly updates the list alone.
QFuture<void> AppModel::refresh()
{
    return scan(true);
}

QFuture<void> AppModel::rescanQuietly()
{
    return scan(false);
}

// The number taken here identifies the newest request. The job works on a copy of the root and a
// plain pointer to m_scanner, which must outlive it; the continuation runs on the model's thread,
// so applyScan may touch members and emit signals.
QFuture<void> AppModel::scan(bool refresh)
{
    const int request = ++m_scanRequest;
    if (refresh)
        setRefreshPending(true);
    const QString root = m_isDemo ? m_demoRoot : m_settings.projectsRoot();
    return QtConcurrent::run(&m_scanThread,
                             [scanner = &m_scanner, root] { return scanner->scan(root); })
        .then(this, [this, request](const QList<XcodeProject> &scanned) { applyScan(request, scanned); });
}

// If a refresh is request 1 and a quiet rescan follows as request 2, result 1 is dropped. Result 2
// then also does the refresh's remaining work, because m_refreshPending is still set.
void AppModel::applyScan(int request, const QList<XcodeProject> &scanned)
{
    if (request != m_scanRequest)
        return; // a newer scan owns the list
    if (m_isDemo) {
        QList<XcodeProject> ordered = scanned;
        // The sort is stable, so projects that demoOrder ranks equal keep the scanner's order.
        std::stable_sort(ordered.begin(), ordered.end(), DemoEnvironment::demoOrder);
        setProjects(ordered);
    } else {
        setProjects(scanned);
        m_cache.saveProjects(scanned);
    }
    if (!m_refreshPending)
        return; // a quiet rescan with no refresh waiting for it
    // The first project of the whole list, hidden or not; a selection that exists stays,
    // even when its project is gone.
    if (!m_sidebarSelection && !m_projects.isEmpty())
        setSidebarSelection(SidebarItem::project(m_projects.first().id));
    if (!m_isDemo && m_settings.preloadStatusOnLaunch())
        loadStatuses();
    // Cleared last, so that listeners to isScanningChanged find the list and the selection already
    // updated.
    setRefreshPending(false);
}

void AppModel::setProjects(const QList<XcodeProject> &projects)
{
    if (assignIfChanged(m_projects, projects))
        Q_EMIT projectsChanged();
}

void AppModel::setRefreshPending(bool pending)
{
    if (assignIfChanged(m_refreshPending, pending))
        Q_EMIT isScanningChanged();
}

// The flag is stored first, so the next start goes straight to the cached state. The refresh then
// fills the list the constructor left empty and selects the first project.
void AppModel::completeOnboarding()
{
    m_settings.setOnboardingCompleted(true);
    setShowOnboarding(false);
    refresh();
}

// The project is marked hidden before visibleProjects is asked, so it cannot be picked as its own
// successor. With A, B and C listed, hiding the selected A selects B, and hiding the selected C
// selects A.
void AppModel::hide(const QString &projectID)
{
    m_hidden.hide(projectID);
    if (m_showHidden)
        return; // it stays listed and selected
    if (m_sidebarSelection != SidebarItem::project(projectID))
        return;
    const QList<XcodeProject> visible = visibleProjects();
    // With nothing left to show only the sidebar selection is cleared; m_selectedProjectID keeps
    // the hidden project.
    if (visible.isEmpty())
        setSidebarSelection(std::nullopt);
    else
        setSidebarSelection(SidebarItem::project(visible.first().id));
}

std::optional<AppPlatform> AppModel::chosenPlatform(const XcodeProject &project) const
{
    const std::optional<QString> stored = m_settings.defaults().optionalString(platformChoiceKey(project.id));
    const std::optional<AppPlatform> named = stored ? fromRawValue<AppPlatform>(*stored) : std::nullopt;
    // A stored choice counts only while the project has that platform. The entry itself is kept,
    // so it applies again if the platform returns.
    if (named && project.platforms.contains(*named))
        return named;
    return std::nullopt;
}

// Choosing the stored platform again neither writes nor signals. The platform is not checked
// against the project here; chosenPlatform does that on reading.
void AppModel::choosePlatform(const QString &projectID, AppPlatform platform)
{
    const QString key = platformChoiceKey(projectID);
    if (m_settings.defaults().optionalString(key) == rawValue(platform))
        return;
    m_settings.defaults().setString(key, rawValue(platform));
    Q_EMIT platformChoiceChanged(projectID);
}

// Also serves as the status loader's platform chooser, so a change here alters which platform's
// status is read for the sidebar too.
std::optional<AppPlatform> AppModel::shownPlatform(const XcodeProject &project) const
{
    if (const std::optional<AppPlatform> chosen = chosenPlatform(project))
        return chosen;
    return AppStatusLoader::platformFor(project);
}

void AppModel::loadStatuses()
{
    if (m_isDemo)
        return; // the demo statuses stay
    m_status.loadAll(m_projects);
}

QFuture<void> AppModel::refreshStatus(const XcodeProject &project, std::optional<AppPlatform> platform)
{
    // A finished future lets callers chain on the result in demo mode as well, while the demo
    // statuses stay untouched.
    if (m_isDemo)
        return QtFuture::makeReadyFuture();
    return m_status.refresh(project, platform);
}

std::optional<bool> AppModel::isUnreleased(const XcodeProject &project) const
{
    return m_status.isUnreleased(project);
}

// This and the store operations below have no demo check of their own, because m_store was told
// the mode when it was built.
QFuture<void> AppModel::downloadMetadata(const XcodeProject &project,
                                         std::optional<AppPlatform> platform)
{
    return m_store.downloadMetadata(project, platform);
}

QFuture<void> AppModel::uploadMetadata(const XcodeProject &project,
                                       std::optional<AppPlatform> platform,
                                       const std::optional<QString> &locale)
{
    return m_store.uploadMetadata(project, platform, locale);
}

QFuture<void> AppModel::createVersion(const XcodeProject &project, const QString &version,
                                      std::optional<AppPlatform> platform)
{
    return m_store.createVersion(project, version, platform);
}

QFuture<void> AppModel::setLocalVersion(const XcodeProject &project,
                                        std::optional<AppPlatform> platform,
                                        const QString &version)
{
    return m_store.setLocalVersion(project, platform, version);
}

// An empty locale is passed on as it is. The callbacks are taken by value and moved into the store
// operation, so the model keeps no copy of them.
QFuture<void> AppModel::uploadScreenshots(const XcodeProject &project,
                                          std::optional<AppPlatform> platform,
                                          const std::optional<QString> &locale,
                                          StoreOperations::TextCallback onProgress,
                                          StoreOperations::FractionCallback onFraction)
{
    return m_store.uploadScreenshots(project, platform, locale, std::move(onProgress),
                                     std::move(onFraction));
}

QFuture<void> AppModel::downloadScreenshots(const XcodeProject &project,
                                            std::optional<AppPlatform> platform,
                                            StoreOperations::TextCallback onProgress)
{
    return m_store.downloadScreenshots(project, platform, std::move(onProgress));
}

} // namespace tsn
