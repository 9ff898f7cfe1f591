#pragma once
// A desktop that opens nothing and remembers what it was asked to open.
#include "app/platform/Desktop.h"

#include <QList>
#include <QUrl>

namespace tsn::test {

class RecordingDesktop : public Desktop {
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }

    QList<QUrl> opened;
};

} // namespace tsn::test
