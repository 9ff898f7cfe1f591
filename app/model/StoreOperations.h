#pragma once
#include "app/appstoreconnect/ASCClient.h"
#include "app/model/StoreMessages.h"
#include "core/AppPlatform.h"
#include "core/XcodeProject.h"
#include "core/support/CancelToken.h"
#include "core/support/Outcome.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QtConcurrentRun>
#include <functional>
#include <memory>
#include <optional>

namespace tsn {

class AppStatusLoader;
class ASCCredentialsStore;
class SettingsStore;

// The store operations of the application model: a project's store texts and screenshots
// between its fastlane folder and App Store Connect, new App Store versions, and the
// marketing version in the project file. They report only through the model's message
// fields (StoreMessages: a progress, an error and, where there is one, a success text per
// operation); they return no result and throw nothing. The returned futures finish once
// an operation's messages are final.
//
// In demo mode every operation ends at once, changing nothing and saying nothing; so do
// the App Store Connect operations without credentials or without a bundle identifier.
// Each App Store Connect call runs on a new ASCClient on a worker; every progress report
// reaches the GUI thread as an event of its own. Operations may overlap; their messages
// then interleave. Files are read and written off the GUI thread.
// GUI thread only; the services passed in must outlive the object.
class StoreOperations : public QObject {
    Q_OBJECT
public:
    using TextCallback = std::function<void(const QString &)>;
    using FractionCallback = std::function<void(double)>;
    // Rescans the projects; the future finishes when the new list is shown.
    using Rescan = std::function<QFuture<void>()>;

    StoreOperations(const SettingsStore &settings, const ASCCredentialsStore &credentials,
                    AppStatusLoader &status, StoreMessages &messages, Rescan rescan, bool demo,
                    QObject *parent = nullptr);
    // Cancels the calls still running and waits for them, which takes a moment: a
    // request in flight is aborted. Their outcomes are not shown.
    ~StoreOperations() override;

    // ---- Store texts and versions (StoreOperationsTexts.cpp, StoreOperationsVersions.cpp) ----

    // Writes the texts of the live or the editable version (setting "asc.versionPreference")
    // into the project's store-text tree.
    QFuture<void> downloadMetadata(const XcodeProject &project, std::optional<AppPlatform> platform);
    // Sends the saved texts of `locale`, or of every language, to the editable version.
    QFuture<void> uploadMetadata(const XcodeProject &project, std::optional<AppPlatform> platform,
                                 const std::optional<QString> &locale);
    // Creates the App Store version `version` (trimmed of spaces and tabs); the project's
    // status shows it at once and is then loaded again.
    QFuture<void> createVersion(const XcodeProject &project, const QString &version,
                                std::optional<AppPlatform> platform);
    // Rewrites every literal MARKETING_VERSION of the project's current version (of
    // `platform`, else the general one) in project.pbxproj, atomically, then rescans.
    // Needs neither credentials nor a bundle identifier.
    QFuture<void> setLocalVersion(const XcodeProject &project, std::optional<AppPlatform> platform,
                                  const QString &version);

    // ---- Screenshots (StoreOperationsScreenshots.cpp) ----

    // Uploads the upload selection of `locale`, or of every language, to the editable
    // version. Progress texts and fractions are also handed to the callbacks, on the GUI
    // thread, one event per report.
    QFuture<void> uploadScreenshots(const XcodeProject &project, std::optional<AppPlatform> platform,
                                    const std::optional<QString> &locale,
                                    TextCallback onProgress = {}, FractionCallback onFraction = {});
    // Fills the project's screenshot folders from the live or the editable version; every
    // language downloaded then has all images of its folder as its upload selection.
    QFuture<void> downloadScreenshots(const XcodeProject &project,
                                      std::optional<AppPlatform> platform,
                                      TextCallback onProgress = {});

private:
    // The progress text of every operation once it has something to do.
    static inline const QString startText = QStringLiteral("Starte …");

    // What an App Store Connect operation works on, worked out on the GUI thread.
    struct Target {
        QString bundleID;
        QString fastlaneDirectory;
        std::optional<AppPlatform> platform;
        ASCCredentials credentials;
        ASCClient::Config client;
    };
    // Nothing in demo mode, without credentials or without a bundle identifier. The platform is `platform`,
    // else the project's first one; the fastlane folder the project's, else its folder
    // "fastlane".
    std::optional<Target> target(const XcodeProject &project,
                                 std::optional<AppPlatform> platform) const;
    // Runs `work` on a worker and catches what it throws.
    template <typename T>
    QFuture<Outcome<T>> onWorker(std::function<T()> work);
    // A callback for a client on a worker: each text goes into `field` on the GUI thread,
    // then to `forward` when given.
    ASCClient::ProgressCallback progressInto(StoreMessages::Field field, TextCallback forward = {});
    // Hands each fraction to `forward` on the GUI thread; nothing without one.
    ASCClient::FractionCallback fractionsTo(FractionCallback forward);

    // A started promise: an operation of several steps returns its future and finishes
    // it once its messages are final.
    static std::shared_ptr<QPromise<void>> newOperation();

    void show(StoreMessages::Field field, const std::optional<QString> &text);

    const SettingsStore &m_settings;
    const ASCCredentialsStore &m_credentials;
    AppStatusLoader &m_status;
    StoreMessages &m_messages;
    Rescan m_rescan;
    const bool m_demo;
    // Every call's client watches it; cancelled when the object goes.
    CancelToken m_cancel;
    // The calls wait for the network; a pool of their own keeps the shared one free.
    QThreadPool m_workers;
};

template <typename T>
QFuture<Outcome<T>> StoreOperations::onWorker(std::function<T()> work)
{
    return QtConcurrent::run(&m_workers, [work = std::move(work)] { return outcomeOf(work); });
}

} // namespace tsn
