#pragma once
// A desktop that opens nothing and remembers what it was asked to open or show; it
// reports success, or failure where a test says so.
#include "app/platform/Desktop.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace tsn::test {

class RecordingDesktop : public Desktop {
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return opens;
    }

    QFuture<bool> revealFile(const QString &path) override
    {
        revealed.append(path);
        return QtFuture::makeReadyFuture(reveals);
    }
    void openApplication(const QString &path) override { applications.append(path); }
    void openApplicationNamed(const QString &name) override { applications.append(QStringLiteral("-a ") + name); }
    bool opensApplications() const override { return applicationsAvailable; }

    QList<QUrl> opened;
    QStringList revealed;
    QStringList applications; // paths, and "-a NAME" for one opened by name
    bool applicationsAvailable = true; // false: as on Linux, where no application starts
    bool opens = true;   // false: no program can open what openUrl() is given
    bool reveals = true; // false: neither a file manager nor the folder could be shown
};

} // namespace tsn::test
