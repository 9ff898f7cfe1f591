#pragma once
#include "app/marketing/PanoramaItem.h"
#include "core/ScreenshotDevice.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace tsn {

class MediaBrowserModel;
class PanoramaSection;
class SymbolLabel;
class ThumbnailCache;
class ThumbnailGrid;
struct DeviceGroup;
struct DeviceSizeGroup;

// The shown language's library: the card of its App Store slots (counts, empty primary
// slots, images in no App Store format or with transparency), the panorama cards, then
// one section per device, split into size groups. A size group has its header
// ("3/7 ausgewählt", "Alle auswählen", "Alle abwählen") over its thumbnail grid. It
// follows the browser in place: counts, badges and marks follow the selection, and
// refresh() takes up a new scan or language keeping every size group that is still there
// with its grid, so that the page does not move and nothing decoded is lost. While the
// project folder is gone nothing in it can be clicked. GUI thread only; browser and cache
// must outlive the view.
class LibraryOverview : public QWidget {
    Q_OBJECT
public:
    LibraryOverview(MediaBrowserModel &browser, ThumbnailCache &cache, QWidget *parent = nullptr);

    // Takes up what the browser shows now: language, device groups, formats, panoramas.
    void refresh();

    // The slot card's rows below its heading, as shown.
    QStringList slotCardLines() const;
    // The grid and the header buttons of the size group with that key ("Alle auswählen"
    // for true); null when there is no such group.
    ThumbnailGrid *grid(const QString &groupKey) const;
    QAbstractButton *groupButton(const QString &groupKey, bool select) const;
    // The "n/m ausgewählt" text of a size group; empty when there is no such group.
    QString groupCountText(const QString &groupKey) const;
    // The panorama cards; null when the language has no panoramas.
    PanoramaSection *panoramaSection() const { return m_panoramas; }
    // Drops the image decodes of cells that left the view.
    void refreshWanted();

private:
    struct Group {
        QString key;
        QStringList names;
        QWidget *section = nullptr;
        QLabel *count = nullptr;
        QAbstractButton *selectAll = nullptr;
        QAbstractButton *deselectAll = nullptr;
        ThumbnailGrid *grid = nullptr;
    };
    struct Device {
        ScreenshotDevice device;
        QWidget *section = nullptr;
        QVBoxLayout *column = nullptr;
        QList<Group> groups;
    };
    const Group *findGroup(const QString &groupKey) const;
    QWidget *slotChecklistCard();
    void refreshSlotCard();
    void refreshPanoramas();
    void refreshDevices();
    Device makeDevice(ScreenshotDevice device);
    Group makeGroup(const DeviceSizeGroup &group);
    void refreshCounts();
    // Buttons, grids and cards take clicks only while the project folder is there.
    void followFolder();

    MediaBrowserModel &m_browser;
    ThumbnailCache &m_cache;
    QVBoxLayout *m_column = nullptr;
    QVBoxLayout *m_slotRows = nullptr;
    SymbolLabel *m_slotHeading = nullptr;
    QList<QWidget *> m_slotRowWidgets;
    QStringList m_slotLines;
    PanoramaSection *m_panoramas = nullptr;
    QList<PanoramaItem> m_shownPanoramas;
    QList<Device> m_devices;
};

} // namespace tsn
