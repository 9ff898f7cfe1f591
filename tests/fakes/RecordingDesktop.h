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

    QList<QUrl> opened;
    QStringList revealed;
};

} // namespace tsn::test
