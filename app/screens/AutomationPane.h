#pragma once
#include "app/runs/AutomationAction.h"
#include "app/runs/RunRequest.h"
#include "core/XcodeProject.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>
#include <string_view>

class QMessageBox;
class QVBoxLayout;

namespace tsn {

class AppModel;
class Desktop;
class RunCenter;

// The automation tab of a project screen: the four built-in store actions, the lanes of
// the project's Fastfile and the scripts in its folder "scripts", each started as a run
// in the run center. Uploads ask first while "upload.confirmBeforeUpload" is on. fastlane
// runs get the App Store Connect credentials as environment variables and, for the
// built-in actions, as a temporary API-key file, which is removed when the run stops;
// every run that ends is followed by a quiet rescan of the projects. Runs outlive the
// pane. The pane follows the model's project list (a project of the same id replaces
// its own) and the stored credentials.
//
// A request whose confirmation is still open when the pane goes away is dropped with
// its key file; at quit, RunKeyFile::removeAll() removes the key files of pending
// requests and running runs alike.
//
// `model`, `runs` and `desktop` must outlive the pane; the headers (either may be
// null) are handed to the scroll container. GUI thread only.
class AutomationPane : public QWidget {
    Q_OBJECT
public:
    // A lane whose name, in lower case, contains one of these counts as an upload.
    static constexpr std::array<std::string_view, 6> uploadLaneWords{"release", "deliver", "upload",
                                                                     "publish", "deploy",  "beta"};

    AutomationPane(AppModel &model, RunCenter &runs, Desktop &desktop, XcodeProject project,
                   QWidget *scrollAwayHeader = nullptr, QWidget *stickyTabBar = nullptr, QWidget *parent = nullptr);
    ~AutomationPane() override;

    const XcodeProject &project() const { return m_project; }
    // Shows another state of the project (or another project).
    void setProject(const XcodeProject &project);

    bool hasFastlaneFolder() const { return m_project.fastlaneDirectory.has_value(); }
    // The project's scripts, read from disk now (ProjectScripts::list).
    QStringList projectScripts() const;

    // The fastlane arguments of `action`: the project's lane of the same job when its
    // Fastfile has one (then without a key file); otherwise the action's arguments
    // followed by "--api_key_path" and a new temporary key file, or alone when no key
    // file can be written (no credentials, unreadable key).
    QStringList arguments(const AutomationAction &action) const;
    // Asks for confirmation first for an upload while the setting is on; else starts.
    void request(const RunRequest &request);
    // Hands a fastlane run of the request to the run center. Without a fastlane folder
    // nothing runs, and the request's key file is removed.
    void start(const RunRequest &request);
    // Requests a run of the project lane `name` ("Lane <name>").
    void runLane(const QString &name);
    // Starts a shell run of the script at `path` in the project folder ("Script: <name>").
    void runScript(const QString &path);

    static bool isUploadLane(const QString &name);
    // The temporary key file named after the first "--api_key_path", when it is one of
    // ours ("tsn-asc-…" ending ".json"); nothing otherwise.
    static std::optional<QString> temporaryKeyFile(const QStringList &arguments);

    // The request waiting for the upload confirmation, and its alert.
    const std::optional<RunRequest> &pendingUpload() const { return m_pendingUpload; }
    QMessageBox *uploadAlert() const;

    // The alert's texts.
    static QString uploadAlertTitle() { return QStringLiteral("Wirklich hochladen?"); }
    static QString uploadAlertMessage(const QString &runTitle);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showUploadAlert(const RunRequest &request);
    void uploadAlertFinished(QMessageBox *alert, bool upload);
    // Forgets the pending request and removes its key file.
    void dropPendingUpload();
    void rebuild();
    void updateKeyHint();

    QWidget *actionRow(const AutomationAction &action);
    QWidget *laneRow(const QString &lane);
    QWidget *scriptRow(const QString &path);
    QWidget *fastlaneWarning();
    QWidget *keyHint();

    AppModel &m_model;
    RunCenter &m_runs;
    Desktop &m_desktop;
    XcodeProject m_project;
    std::optional<RunRequest> m_pendingUpload;
    QPointer<QMessageBox> m_uploadAlert;

    QVBoxLayout *m_columnLayout = nullptr;
    QWidget *m_sections = nullptr; // everything in the column; replaced as a whole
    QWidget *m_keyHint = nullptr;
    QStringList m_shownScripts;
};

} // namespace tsn
