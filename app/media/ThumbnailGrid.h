#pragma once
#include "app/media/MediaTypes.h"

#include <QHash>
#include <QListView>
#include <QMap>
#include <optional>

class QTimer;

namespace tsn {

class MediaBrowserModel;
class ThumbnailCache;

// How a thumbnail is drawn: dimmed (half opaque), its outline and its badge.
struct ThumbnailLook {
    enum class Outline { None, Accent, Red };
    enum class Badge { None, Number, Marked, Unmarked };
    bool dimmed = false;
    Outline outline = Outline::None;
    Badge badge = Badge::None;

    bool operator==(const ThumbnailLook &) const = default;
};

// Outside selection mode a numbered image is opaque with the accent outline and its
// number, any other dimmed; in selection mode a marked image is opaque with a red outline
// and check circle, any other dimmed with an empty circle.
ThumbnailLook thumbnailLook(std::optional<int> number, bool selectionMode, bool marked);

// The thumbnails of one size group: a wrapping grid that does not scroll (it is as high as
// its rows need) inside the browser's page. Each cell shows the image, its outline and
// badge, the file name and the format lines (wrapped within the image's width, the cells
// as tall as the longest needs), and while the pointer is over it the preview and delete
// buttons with their tooltips. A click on the image selects or deselects it (in selection mode:
// marks it); the preview button opens the preview on the group, the delete button asks
// for the deletion. Only cells in view ask the cache for their images; a cell shows a
// spinner until its image is there, and keeps it when the file does not decode. A file
// rewritten in place keeps its picture until the new one is decoded; while the project
// folder is gone each cell keeps the picture it showed, and asks for nothing. The grid
// takes up another state of its size group in place (setGroup), keeping what is decoded.
// GUI thread only; browser and cache must outlive the grid.
class ThumbnailGrid : public QListView {
    Q_OBJECT
public:
    // The image area of a cell, in points.
    static constexpr QSize imageSize{180, 320};

    ThumbnailGrid(MediaBrowserModel &browser, ThumbnailCache &cache, DeviceSizeGroup group, QWidget *parent = nullptr);

    const DeviceSizeGroup &group() const { return m_group; }
    // Another state of the size group (images added, removed, reordered, another language).
    void setGroup(const DeviceSizeGroup &group);
    int count() const { return int(m_group.urls.size()); }
    // The parts of a cell, in the viewport's coordinates.
    QRect imageRect(int row) const;
    QRect previewButtonRect(int row) const;
    QRect deleteButtonRect(int row) const;
    ThumbnailLook look(int row) const;
    std::optional<int> number(int row) const;
    // The format lines of a cell, each whole.
    QStringList formatLines(int row) const;
    // The texts under a cell's image as they are drawn: the file name, then the format
    // lines, each broken into lines no wider than the image.
    QStringList drawnLines(int row) const;
    // Drops the queued decodes of cells no longer in view (called when the page scrolls).
    void refreshWanted();
    // Some cell in view waits for its image.
    bool isWaitingForImages() const;
    // The cell's file does not decode: it shows the broken-image mark and "nicht lesbar".
    bool isUnreadable(int row) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    friend class ThumbnailDelegate;
    // Numbers and marks from the browser, then a repaint.
    void refreshSelection();
    QString fileName(int row) const;
    struct CellText {
        struct Format {
            QStringList lines;
            bool warning = false;
        };
        QStringList name;
        QList<Format> format;
    };
    CellText cellText(int row) const;
    // Every cell is as high as the tallest text of the group needs.
    void updateCellSize();
    // What a cell draws: its image now, else the one it showed before (a file being decoded
    // anew, a folder gone); `failed` when the file does not decode.
    struct Shown {
        QImage image;
        bool failed = false;
        bool waiting = false;
    };
    Shown shownImage(int row);
    QSize decodePixels() const;
    // The rows whose cells are in view, by the page's visible part.
    QList<int> rowsInView() const;

    MediaBrowserModel &m_browser;
    ThumbnailCache &m_cache;
    DeviceSizeGroup m_group;
    QMap<QString, int> m_numbers;
    QSize m_cellSize;
    QHash<QString, int> m_rowByKey; // keys asked for in the last paint
    QHash<QString, QString> m_shownKey; // path → key of the image last drawn for it
    int m_hoverRow = -1;            // the cell under the pointer
    QTimer *m_spin;
};

} // namespace tsn
