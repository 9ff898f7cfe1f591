// The version operations of StoreOperations: a new App Store version, and the local
// marketing version in project.pbxproj.
#include "app/model/StoreOperations.h"

#include "app/appstoreconnect/ASCCreatedVersion.h"
#include "app/model/AppStatusLoader.h"
#include "core/MarketingVersionWriter.h"
#include "core/support/Files.h"
#include "core/support/Text.h"

#include <QFile>

namespace tsn {

namespace {

using Field = StoreMessages::Field;

const QString noVersionText = QStringLiteral("Keine Versionsnummer angegeben.");

// How rewriting project.pbxproj ended: nothing on success, else the error text.
std::optional<QString> rewriteMarketingVersion(const QString &path, const QString &oldVersion,
                                               const QString &newVersion)
{
    // Every file failure goes through this prefix, so the caller can show the returned text as it
    // is.
    const auto failed = [](const QString &reason) -> QString {
        return QStringLiteral("Konnte die project.pbxproj nicht schreiben: ") + reason;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    const QByteArray text = file.readAll();
    // readAll() returns whatever it got even when reading broke off. Without this check a
    // truncated text would be rewritten as if it were the whole project file.
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    file.close();

    // Consulted only when apply() returns no text.
    MarketingVersionWriter::NoPlanReason reason{};
    const std::optional<QByteArray> changed =
        MarketingVersionWriter::apply(text, oldVersion, newVersion, &reason);
    if (!changed) {
        if (reason == MarketingVersionWriter::NoPlanReason::InvalidNewVersion)
            return QStringLiteral("Ungültige Versionsnummer.");
        // Every reason other than an invalid new version ends here, with the old version named so
        // that the user can look for it.
        return QStringLiteral("MARKETING_VERSION ") + oldVersion
            + QStringLiteral(" steht nicht direkt in der project.pbxproj — kommt vermutlich "
                             "aus einer .xcconfig oder Variable. Bitte dort setzen.");
    }
    QString error;
    if (!writeFileAtomically(path, *changed, &error))
        return failed(error);
    return std::nullopt;
}

} // namespace

// Creates the version on a worker and reports through three message fields; the returned future
// carries no result, only the end of the operation. Without a target it is finished at once and no
// message is touched. After a failure it finishes as soon as the error is shown, after a success
// only when the status refresh has ended.
QFuture<void> StoreOperations::createVersion(const XcodeProject &project, const QString &version,
                                             std::optional<AppPlatform> platform)
{
    const std::optional<Target> to = target(project, platform);
    if (!to)
        return QtFuture::makeReadyFuture();
    m_messages.claim({Field::VersionCreate, Field::VersionCreateError, Field::VersionCreateSuccess}, project.id);
    const QString trimmed = trimmedSpacesAndTabs(version);
    if (trimmed.isEmpty()) {
        show(Field::VersionCreateError, noVersionText);
        return QtFuture::makeReadyFuture();
    }
    show(Field::VersionCreate, QStringLiteral("Lege Version ") + trimmed + QStringLiteral(" an …"));
    show(Field::VersionCreateError, std::nullopt);
    show(Field::VersionCreateSuccess, std::nullopt);

    auto done = newOperation();
    // The worker gets copies of the target and the number and builds its own client, so it touches
    // no member of this object.
    onWorker<ASCCreatedVersion>([to = *to, trimmed] {
        ASCClient client(to.client);
        return client.createVersion(to.bundleID, trimmed, to.credentials, to.platform);
    })
        .then(this, [this, project, platform = to->platform, trimmed,
                     done](const Outcome<ASCCreatedVersion> &outcome) {
            // The continuation has this object as its context and so runs in its thread, where
            // messages and status may be changed.
            if (!outcome.value) {
                // The error is set before the progress text goes, so the user is never left with
                // neither.
                show(Field::VersionCreateError, outcome.error);
                show(Field::VersionCreate, std::nullopt);
                done->finish();
                return;
            }
            // The new version is shown ahead of the reload. The key uses the platform that
            // target() settled on, because the argument may be empty.
            m_status.showCreatedVersion(*outcome.value,
                                        AppStatusLoader::statusKey(project.id, platform));
            // The number as typed: App Store Connect may spell it its own way.
            show(Field::VersionCreateSuccess,
                 QStringLiteral("Version ") + trimmed
                     + QStringLiteral(" in App Store Connect angelegt."));
            // The progress text stays while the status is loaded again.
            m_status.refresh(project, platform).then(this, [this, done] {
                show(Field::VersionCreate, std::nullopt);
                done->finish();
            });
        });
    return done->future();
}

// Checks run first in the calling thread, and each one that fails leaves one error text and a
// finished future. Only the file rewrite goes to a worker.
QFuture<void> StoreOperations::setLocalVersion(const XcodeProject &project,
                                               std::optional<AppPlatform> platform,
                                               const QString &version)
{
    // Leaves before the fields are claimed, so in demo mode neither messages nor files change.
    if (m_demo)
        return QtFuture::makeReadyFuture();
    m_messages.claim({Field::VersionSetError, Field::VersionSetSuccess}, project.id);
    show(Field::VersionSetError, std::nullopt);
    show(Field::VersionSetSuccess, std::nullopt);
    const auto fail = [this](const QString &text) {
        show(Field::VersionSetError, text);
        return QtFuture::makeReadyFuture();
    };

    // Only spaces and tabs at the ends are dropped: " 1.4 " becomes "1.4", while a line break
    // stays in and is left to the check below.
    const QString newVersion = trimmedSpacesAndTabs(version);
    if (newVersion.isEmpty())
        return fail(noVersionText);
    // Written into a setting line of the project file: anything but a plain version
    // token (";", quotes, line breaks …) would break the file.
    if (!MarketingVersionWriter::isPlainVersion(newVersion))
        return fail(QStringLiteral("Ungültige Versionsnummer."));
    if (!project.xcodeprojPath)
        return fail(QStringLiteral("Keine .xcodeproj gefunden."));
    // The old number is the text to be found in the project file, so a missing one cannot be
    // worked around. No value and a blank value both end up empty here.
    const QString oldVersion =
        trimmedSpacesAndTabs(project.marketingVersionFor(platform).value_or(QString()));
    if (oldVersion.isEmpty())
        return fail(QStringLiteral("Aktuelle lokale Version unbekannt — bitte in Xcode setzen."));
    // Compared as text, not as numbers: "1.4" and "1.4.0" differ, and the file is rewritten.
    if (oldVersion == newVersion) {
        show(Field::VersionSetSuccess,
             QStringLiteral("Lokale Version ist bereits ") + newVersion + u'.');
        return QtFuture::makeReadyFuture();
    }

    // The .xcodeproj is a folder; the settings are in this file inside it.
    const QString path = *project.xcodeprojPath + QStringLiteral("/project.pbxproj");
    auto done = newOperation();
    QtConcurrent::run(&m_workers,
                      [path, oldVersion, newVersion] {
                          return rewriteMarketingVersion(path, oldVersion, newVersion);
                      })
        .then(this, [this, newVersion, done](const std::optional<QString> &error) {
            // A value here means failure. The project file was not replaced then, so no rescan
            // follows.
            if (error) {
                show(Field::VersionSetError, *error);
                done->finish();
                return;
            }
            // Shown as soon as the file is written, while the future waits for the rescan, so
            // whoever awaits it finds the project records reloaded.
            show(Field::VersionSetSuccess,
                 QStringLiteral("Lokale Version auf ") + newVersion + QStringLiteral(" gesetzt."));
            // The project records then show the new version.
            m_rescan().then(this, [done] { done->finish(); });
        });
    return done->future();
}

} // namespace tsn
