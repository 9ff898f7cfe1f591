#pragma once
#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace tsn {

class MediaBrowserModel;
class PanoramaSection;
class ThumbnailCache;
class ThumbnailGrid;
struct DeviceGroup;
struct DeviceSizeGroup;

// The shown language's library: the card of its App Store slots (counts, empty primary
// slots, images in no App Store format or with transparency), the panorama cards, then
// one section per device, split into size groups. A size group has its header
// ("3/7 ausgewählt", "Alle auswählen", "Alle abwählen") over its thumbnail grid. The
// browser builds it anew whenever the scan changes; counts, badges and marks follow the
// selection in place. GUI thread only; browser and cache must outlive the view.
class LibraryOverview : public QWidget {
    Q_OBJECT
public:
    LibraryOverview(MediaBrowserModel &browser, ThumbnailCache &cache, QWidget *parent = nullptr);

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
        QLabel *count = nullptr;
        QAbstractButton *selectAll = nullptr;
        QAbstractButton *deselectAll = nullptr;
        ThumbnailGrid *grid = nullptr;
    };
    const Group *findGroup(const QString &groupKey) const;
    QWidget *slotChecklistCard();
    QWidget *deviceSection(const DeviceGroup &group);
    QWidget *sizeGroupSection(const DeviceSizeGroup &group);
    void refreshCounts();

    MediaBrowserModel &m_browser;
    ThumbnailCache &m_cache;
    QList<Group> m_groups;
    QStringList m_slotLines;
    PanoramaSection *m_panoramas = nullptr;
};

} // namespace tsn
