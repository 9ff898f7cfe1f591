#pragma once
// A desktop that opens nothing and remembers what it was asked to open or show.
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
        return true;
    }

    void revealFile(const QString &path) override { revealed.append(path); }
    void openApplication(const QString &path) override { applications.append(path); }
    void openApplicationNamed(const QString &name) override { applications.append(QStringLiteral("-a ") + name); }
    bool opensApplications() const override { return applicationsAvailable; }

    QList<QUrl> opened;
    QStringList revealed;
    QStringList applications; // paths, and "-a NAME" for one opened by name
    bool applicationsAvailable = true; // false: as on Linux, where no application starts
};

} // namespace tsn::test
