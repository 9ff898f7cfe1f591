#pragma once
#include <QWidget>

namespace tsn {

class MediaBrowserModel;

// The shown language's library as lists: one card per device group with each image's
// name, pixel size, slot and a transparency warning, and a line on the panoramas. It is
// rebuilt by the browser whenever the scan changes. GUI thread only.
class LibraryOverview : public QWidget {
    Q_OBJECT
public:
    explicit LibraryOverview(const MediaBrowserModel &browser, QWidget *parent = nullptr);
};

} // namespace tsn
