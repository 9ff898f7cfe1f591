#pragma once
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace tsn {

// In-process notifications by name, from any part of the application to whoever listens
// (a screen that shows the project a run just wrote for, say). Posting is synchronous:
// the listeners run before post() returns. The application has one, owned by its model.
// GUI thread only.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void post(const QString &name, const QVariantMap &userInfo = {});

Q_SIGNALS:
    void posted(const QString &name, const QVariantMap &userInfo);
};

// Posted after the screenshot run has written new shots into a project's capture staging
// folder; "projectID" in the user info holds the project's id.
inline const QString screenshotsUpdatedNotification = QStringLiteral("tessarinScreenshotsUpdated");

// Posted after the media tab has read a project's library again (after an import, a
// download, a deletion or an adoption); "projectID" in the user info holds the project's id.
inline const QString mediaLibraryReloadedNotification = QStringLiteral("tessarinMediaLibraryReloaded");

} // namespace tsn
