// The media browser following the disk: the watchers over the library and the project
// folder, the looks at the disk they start (compared with what the view shows), a project
// folder that goes and comes back, and the view out of sight doing no work until shown.
#include "app/media/MediaBrowserModel.h"

#include "app/marketing/MarketingRunModel.h"
#include "app/platform/FolderWatcher.h"
#include "app/platform/NotificationCenter.h"
#include "core/support/Files.h"
#include "core/support/FutureResult.h"

#include <QtConcurrent/QtConcurrentRun>

namespace tsn {

void MediaBrowserModel::startFollowing()
{
    connect(&m_marketing, &MarketingRunModel::phaseChanged, this, &MediaBrowserModel::followWhenIdle);
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(outsideNoticeMilliseconds);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        m_outsideNotice.clear();
        Q_EMIT outsideNoticeChanged();
    });
    m_watcher = new FolderWatcher(this);
    m_presenceWatcher = new FolderWatcher(this);
    for (FolderWatcher *watcher : {m_watcher, m_presenceWatcher})
        connect(watcher, &FolderWatcher::changed, this, &MediaBrowserModel::followDisk);
    watchProjectFolders();
}

void MediaBrowserModel::watchProjectFolders()
{
    // Out of sight nothing is watched: what changed meanwhile is found when shown.
    if (!m_shown)
        return;
    // The library with its language folders; the selection, panoramas and staged captures;
    // the store-text languages of the picker.
    const QString fastlane = fastlaneFolder();
    m_watcher->watch({screenshotsFolder(), fastlane + QStringLiteral("/tessarinstudio"),
                      fastlane + QLatin1Char('/') + metadataSubfolder()},
                     2);
    // A project or fastlane folder renamed tells none of the watches below it: the folders
    // holding them see it go, and come back.
    m_presenceWatcher->watch(projectFolderHolders(m_project.url, fastlane), -1);
}

QString MediaBrowserModel::folderGoneNotice()
{
    return QStringLiteral("Der Projektordner ist nicht mehr da (umbenannt, gelöscht oder nicht eingehängt). Gezeigt "
                          "wird der zuletzt gelesene Stand; Importieren, Auswählen, Hochladen und Löschen gehen erst "
                          "wieder, wenn er zurück ist.");
}

void MediaBrowserModel::setFolderGone(bool gone)
{
    if (gone == m_folderGone)
        return;
    m_folderGone = gone;
    Q_EMIT folderGoneChanged();
}

void MediaBrowserModel::takeReading(const LibraryStamp &reading)
{
    // A project folder renamed, deleted or unmounted is no library emptied: the last reading
    // stays on show, marked as gone. Only a library never read has nothing to show.
    if (!reading.present && hasReading()) {
        setFolderGone(true);
        m_notifications.post(mediaLibraryReloadedNotification, {{QStringLiteral("projectID"), m_project.id}});
        return;
    }
    setFolderGone(!reading.present);
    applyReload(reading);
}

void MediaBrowserModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (!shown) {
        m_watcher->watch({});
        m_presenceWatcher->watch({});
        return;
    }
    watchProjectFolders();
    if (std::exchange(m_reloadBehind, false) || !m_stamp) {
        m_stagingBehind = false;
        reload();
        return;
    }
    if (std::exchange(m_stagingBehind, false))
        refreshStagingCount();
    // Whatever changed out of sight, also where no watcher reaches (another machine
    // writing on a network folder), shows now.
    followDisk();
}

void MediaBrowserModel::reloadWhenShown()
{
    if (m_shown)
        reload();
    else
        m_reloadBehind = true;
}

bool MediaBrowserModel::writingLibrary() const
{
    const bool marketingHere = m_marketing.phase().kind != MarketingRunModel::Phase::Kind::Idle;
    return m_reloadsRunning > 0 || m_transfersRunning > 0 || m_writingElsewhere || marketingHere;
}

void MediaBrowserModel::setWritingElsewhere(bool writing)
{
    if (writing == m_writingElsewhere)
        return;
    m_writingElsewhere = writing;
    followWhenIdle();
}

void MediaBrowserModel::followWhenIdle()
{
    if (m_followWanted && !m_following && !writingLibrary())
        followDisk();
}

void MediaBrowserModel::followDisk()
{
    if (!m_shown)
        return; // showing looks again
    // Without a first reading there is nothing to compare with; it comes with the reload.
    if (!m_stamp || m_following || writingLibrary()) {
        m_followWanted = true;
        return;
    }
    m_followWanted = false;
    m_following = true;
    const quint64 generation = m_stampGeneration;
    onResult(QtConcurrent::run(m_pool,
                               [fastlane = fastlaneFolder(), screenshots = screenshotsSubfolder(),
                                metadata = metadataSubfolder()] {
                                   return LibraryStamp::read(fastlane, screenshots, metadata, stagingSubfolder);
                               }),
             this, [this, generation, epoch = m_readEpoch](const LibraryStamp &now) {
                 if (epoch != m_readEpoch)
                     return; // another library: its own look follows
                 m_following = false;
                 // The application wrote in between: this look may have seen half of it.
                 if (generation != m_stampGeneration || writingLibrary())
                     m_followWanted = true;
                 else
                     applyFollowed(now);
                 followWhenIdle();
             });
}

void MediaBrowserModel::applyFollowed(const LibraryStamp &now)
{
    if (!m_stamp)
        return;
    if (!now.present) {
        setFolderGone(true);
        return;
    }
    if (m_folderGone) {
        // Back: the watches below it may still hold the folders that went.
        watchProjectFolders();
        if (!hasReading()) {
            reload(); // it stays gone until there is something to show
            return;
        }
        setFolderGone(false);
    }
    const LibraryStamp::Change change = now.changeFrom(*m_stamp, m_selectedLocale);
    if (!change.any())
        return;
    m_stamp = now;
    if (change.shown)
        showOutsideNotice();
    if (change.library)
        reload();
    else
        refreshStagingCount();
}

void MediaBrowserModel::showOutsideNotice()
{
    m_noticeTimer.start();
    if (m_outsideNotice == OutsideChange::reloadedNotice())
        return;
    m_outsideNotice = OutsideChange::reloadedNotice();
    Q_EMIT outsideNoticeChanged();
}

} // namespace tsn
