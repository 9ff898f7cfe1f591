/*
 * Shows one group of library images as a wrapping grid of cells and turns clicks into calls on the
 * media browser: preview, pending delete, selection or deletion mark. The view takes the height of
 * all its rows with its scroll bars off, so what is in view is judged by the visible part of its
 * viewport. Painting drives the loading: drawing a cell asks the thumbnail cache for its image,
 * and after each paint refreshWanted() withdraws queued requests for cells out of view and starts
 * or stops the spinner timer. A finished decode is traced back to its row by its cache key and
 * repaints that cell. The delegate takes its rectangles from the grid both for painting and for
 * hit tests.
 */
#include "app/media/ThumbnailGrid.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Symbols.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/ThumbnailCache.h"
#include "app/media/UnreadableImageMark.h"
#include "app/runs/ActivitySpinner.h"

#include <QAbstractListModel>
#include <QFileInfo>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

namespace tsn {

// Selection mode takes precedence over the number: an unmarked image with number 3 is then dimmed
// and gets the empty circle instead of its 3. Outside the mode a mark does not affect the look,
// and an image without a number is dimmed.
ThumbnailLook thumbnailLook(std::optional<int> number, bool selectionMode, bool marked)
{
    using Outline = ThumbnailLook::Outline;
    using Badge = ThumbnailLook::Badge;
    if (selectionMode)
        return marked ? ThumbnailLook{false, Outline::Red, Badge::Marked}
                      : ThumbnailLook{true, Outline::None, Badge::Unmarked};
    return number ? ThumbnailLook{false, Outline::Accent, Badge::Number} : ThumbnailLook{true, Outline::None, Badge::None};
}

namespace {

constexpr int columnSpacing = 16;
constexpr int rowSpacing = 16;
constexpr int imageTop = 4;
constexpr int thumbnailCornerRadius = 10;
constexpr int badgeInset = 8;
constexpr int hoverButton = 24;
// Counted both when a warning is wrapped in cellText() and when it is drawn in paint(); the two
// must agree, or the first line could run past the image.
constexpr int iconGap = 2;

QFont captionTwo() { return Fonts::style(TextStyle::Caption2); }

// The grid's cells, one per image of the group; the delegate asks the grid for the rest.
class ThumbnailListModel : public QAbstractListModel {
public:
    ThumbnailListModel(QStringList urls, QObject *parent) : QAbstractListModel(parent), m_urls(std::move(urls)) {}
    // The rows also serve as indexes into the grid's m_group.urls, so both lists must hold the
    // same urls in the same order; setGroup() changes them together.
    void setUrls(const QStringList &urls)
    {
        beginResetModel();
        m_urls = urls;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_urls.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_urls.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QFileInfo(m_urls.at(index.row())).fileName();
        if (role == Qt::UserRole)
            return m_urls.at(index.row());
        return {};
    }

private:
    QStringList m_urls;
};

struct FormatLine {
    QString text;
    bool warning = false;
};

// An unknown format gives no lines. The alpha warning is independent of the size: an image that
// matches a slot can have a plain first line and a warning below it.
QList<FormatLine> formatLinesOf(const std::optional<ImageFormatInfo> &format)
{
    QList<FormatLine> lines;
    if (!format)
        return lines;
    if (format->slot)
        lines.append({format->dimensions + QStringLiteral(" · ") + format->slot->label, false});
    else
        lines.append({format->dimensions + QStringLiteral(" · kein Apple-Format"), true});
    if (format->hasAlpha)
        lines.append({QStringLiteral("Transparenz, Apple verbietet Alpha"), true});
    return lines;
}

// `text` broken into lines no wider than `width`: between words where it can, else
// anywhere, as file names often have no spaces.
QStringList wrapped(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        // A break between words leaves its space at the end of the line; kept, it would count in
        // the width and shift the centred text to the left.
        while (part.endsWith(u' '))
            part.chop(1);
        lines.append(part);
    }
    layout.endLayout();
    return lines;
}

} // namespace

// Paints a cell and turns its clicks into the browser's operations.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    explicit ThumbnailDelegate(ThumbnailGrid &grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return m_grid.m_cellSize; }

    // Draws from the bottom up: placeholder, image or state mark, outline, badge, hover buttons,
    // texts. The rectangles are asked from the grid by row instead of taken from the option, so
    // that editorEvent() hits exactly what is drawn here.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        const QRect image = m_grid.imageRect(row);
        const ThumbnailLook look = m_grid.look(row);
        const QWidget *widget = &m_grid;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);

        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(image), thumbnailCornerRadius, thumbnailCornerRadius);
        // Dims the placeholder and whatever lies on it. It is set back before the outline, so that
        // outline, badge, buttons and texts keep their full strength.
        painter->setOpacity(look.dimmed ? 0.5 : 1.0);
        painter->fillPath(rounded, Colors::quaternaryLabel(widget));
        // May queue a decode as a side effect, which is how a cell coming into view gets loaded. A
        // waiting cell can still have an image, the one shown before its file was rewritten; that
        // image is drawn, and the spinner appears only without one.
        const ThumbnailGrid::Shown shown = m_grid.shownImage(row);
        if (!shown.image.isNull()) {
            // The cache never enlarges, so a small file is scaled up here. An image of 40 x 80 in
            // a box of 120 x 160 is doubled to 80 x 160 and centred, with 20 of the placeholder
            // left on each side.
            QSizeF size = QSizeF(shown.image.size()).scaled(QSizeF(image.size()), Qt::KeepAspectRatio);
            QRectF target(QPointF(), size);
            target.moveCenter(QRectF(image).center());
            // The clip rounds the image's corners and has to end with this block, otherwise the
            // texts under the image would be cut away.
            painter->save();
            painter->setClipPath(rounded);
            painter->drawImage(target, shown.image);
            painter->restore();
        } else if (shown.failed) {
            // A file that does not decode never arrives: no spinner that seems to wait for it.
            UnreadableImageMark::paint(*painter, QRectF(image), 28, widget);
        } else if (shown.waiting) {
            QRectF spinner(0, 0, 20, 20);
            spinner.moveCenter(QRectF(image).center());
            ActivitySpinner::paintSpokes(*painter, spinner, Colors::secondaryLabel(widget),
                                         ActivitySpinner::currentStep());
        }
        painter->setOpacity(1.0);

        if (look.outline != ThumbnailLook::Outline::None) {
            QPen pen(look.outline == ThumbnailLook::Outline::Red ? Colors::red() : Colors::accent(widget), 3);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // A pen of width 3 is centred on its path, so the inset of 1.5 keeps the whole stroke
            // inside the image's rectangle.
            painter->drawRoundedRect(QRectF(image).adjusted(1.5, 1.5, -1.5, -1.5), thumbnailCornerRadius, thumbnailCornerRadius);
        }
        paintBadge(*painter, image, look, m_grid.number(row));
        if (m_grid.m_hoverRow == row) {
            paintHoverButton(*painter, m_grid.previewButtonRect(row), "arrow.up.left.and.arrow.down.right",
                             Colors::label(widget));
            paintHoverButton(*painter, m_grid.deleteButtonRect(row), "trash", Colors::red());
        }

        // The name and the format lines under the image, each wrapped onto as many lines
        // as it needs and centred.
        const QFont font = captionTwo();
        const QFontMetrics metrics(font);
        painter->setFont(font);
        const ThumbnailGrid::CellText texts = m_grid.cellText(row);
        // bottom() is the last pixel row of the image, so + 1 is the first one below it. The gap
        // of 6 and the 1 after each block of text are reserved by updateCellSize() with the same
        // numbers; change them in both places.
        int top = image.bottom() + 1 + 6;
        painter->setPen(Colors::secondaryLabel(widget));
        for (const QString &line : texts.name) {
            painter->drawText(QRect(image.left(), top, image.width(), metrics.lineSpacing()),
                              Qt::AlignHCenter | Qt::AlignVCenter, line);
            top += metrics.lineSpacing();
        }
        top += 1;
        for (const ThumbnailGrid::CellText::Format &format : texts.format) {
            const QColor colour = format.warning ? Colors::red() : Colors::secondaryLabel(widget);
            const int icon = format.warning ? metrics.height() : 0;
            painter->setPen(colour);
            for (qsizetype i = 0; i < format.lines.size(); ++i) {
                const QString &line = format.lines.at(i);
                // Only the first wrapped line of a warning carries the triangle, and it is centred
                // together with it. In an image 100 wide, a text of 60 with a lead of 16 puts the
                // triangle at (100 - 76) / 2 = 12 and the text at 28.
                const int lead = i == 0 && icon ? icon + iconGap : 0;
                const int width = metrics.horizontalAdvance(line) + lead;
                int left = image.left() + (image.width() - width) / 2;
                if (lead) {
                    Symbols::paint(*painter, QRectF(left, top, icon, icon), "exclamationmark.triangle.fill", colour);
                    left += lead;
                }
                painter->drawText(QRect(left, top, width - lead, metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                                  line);
                top += metrics.lineSpacing();
            }
            top += 1;
        }
        painter->restore();
    }

    // Returning false leaves the event to the view, so other buttons and clicks on the texts or
    // between the images have no effect here.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &,
                     const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress
            && event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const int row = index.row();
        const QPoint at = mouse->position().toPoint();
        const bool hovering = m_grid.m_hoverRow == row;
        enum class Target { None, Preview, Delete, Image };
        Target target = Target::None;
        // The buttons lie inside the image and are therefore tested before it. They count only in
        // the hovered cell, where they are drawn; elsewhere the same spot is a click on the image.
        if (hovering && m_grid.previewButtonRect(row).contains(at))
            target = Target::Preview;
        else if (hovering && m_grid.deleteButtonRect(row).contains(at))
            target = Target::Delete;
        else if (m_grid.imageRect(row).contains(at))
            target = Target::Image;
        if (target == Target::None)
            return false;
        if (event->type() != QEvent::MouseButtonRelease)
            return true; // the click is ours; it acts on release
        const QString url = index.data(Qt::UserRole).toString();
        MediaBrowserModel &browser = m_grid.m_browser;
        switch (target) {
        case Target::Preview: {
            ImagePreview preview;
            // The whole group is handed over with the clicked image as the start. A url that is
            // not in the group gives -1 and is shown alone.
            preview.urls = m_grid.group().urls;
            preview.start = int(preview.urls.indexOf(url));
            if (preview.start < 0) {
                preview.urls = {url};
                preview.start = 0;
            }
            browser.setPreview(preview);
            break;
        }
        case Target::Delete:
            // The url is only handed to the browser as pending; the grid itself removes no file.
            browser.setPendingDelete(url);
            break;
        case Target::Image:
            // The mode counts as it is at the click.
            if (browser.selectionMode())
                browser.toggleMark(m_grid.fileName(row));
            else
                browser.toggleSelection(m_grid.fileName(row));
            break;
        case Target::None:
            break;
        }
        return true;
    }

private:
    void paintBadge(QPainter &painter, const QRect &image, const ThumbnailLook &look, std::optional<int> number) const
    {
        if (look.badge == ThumbnailLook::Badge::None)
            return;
        if (look.badge == ThumbnailLook::Badge::Number && number) {
            const QRectF circle(image.left() + badgeInset, image.top() + badgeInset, 40, 40);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 64));
            painter.drawEllipse(circle.translated(0, 1).adjusted(-1, -1, 1, 1));
            painter.setBrush(Colors::accent(&m_grid));
            painter.setPen(QPen(Qt::white, 2));
            painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
            // Two digits need more room in the same circle: 9 is drawn at 22, 10 at 18.
            painter.setFont(Fonts::system(number.value() >= 10 ? 18 : 22, QFont::Black));
            painter.setPen(Qt::white);
            painter.drawText(circle, Qt::AlignCenter, QString::number(*number));
            return;
        }
        const QRectF circle(image.left() + badgeInset, image.top() + badgeInset, 30, 30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 89));
        // A dark disc behind the symbol sets it off from a light image; it is 2 smaller on each
        // side, so that it does not show around the symbol.
        painter.drawEllipse(circle.adjusted(2, 2, -2, -2));
        const bool marked = look.badge == ThumbnailLook::Badge::Marked;
        Symbols::paint(painter, circle, marked ? Symbol("checkmark.circle.fill") : Symbol("circle"),
                       marked ? Colors::red() : QColor(Qt::white));
    }

    void paintHoverButton(QPainter &painter, const QRect &rect, Symbol symbol, const QColor &colour) const
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.drawEllipse(QRectF(rect));
        Symbols::paint(painter, QRectF(rect).adjusted(6, 6, -6, -6), symbol, colour);
    }

    // Not const, because paint() calls shownImage(), which updates the grid's key maps and may
    // queue decodes.
    ThumbnailGrid &m_grid;
};

// The model has to be set before updateCellSize(), which measures the texts of its rows. The
// closing refreshSelection() fetches the numbers for the first paint.
ThumbnailGrid::ThumbnailGrid(MediaBrowserModel &browser, ThumbnailCache &cache, DeviceSizeGroup group, QWidget *parent)
    : QListView(parent), m_browser(browser), m_cache(cache), m_group(std::move(group)), m_spin(new QTimer(this))
{
    setModel(new ThumbnailListModel(m_group.urls, this));
    setItemDelegate(new ThumbnailDelegate(*this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    updateCellSize();
    setMouseTracking(true);
    // Qt sends hover events only to widgets with this attribute, and viewportEvent() sets
    // m_hoverRow from them.
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The spinners turn while some cell in view waits for its image. Each turn looks
    // again at what is in view: a grid moved out of sight is not painted, and no paint
    // would otherwise stop its turning.
    m_spin->setInterval(125);
    connect(m_spin, &QTimer::timeout, this, [this] {
        refreshWanted();
        viewport()->update();
    });
    connect(&cache, &ThumbnailCache::imageReady, this, [this](const QString &key) {
        // The cache announces the keys of all its users; those this grid has not asked for are
        // skipped. Only the cell concerned is repainted, and that paint fetches the image through
        // shownImage().
        const auto row = m_rowByKey.constFind(key);
        if (row != m_rowByKey.constEnd())
            viewport()->update(visualRect(model()->index(*row, 0)));
    });
    for (auto signal : {&MediaBrowserModel::selectionChanged, &MediaBrowserModel::markedForDeleteChanged,
                        &MediaBrowserModel::selectionModeChanged, &MediaBrowserModel::libraryChanged})
        connect(&browser, signal, this, &ThumbnailGrid::refreshSelection);
    // The formats can change with the library, and with them the number of text lines and the
    // height of the cells.
    connect(&browser, &MediaBrowserModel::libraryChanged, this, &ThumbnailGrid::updateCellSize);
    refreshSelection();
}

// Used for measuring in updateCellSize() and for drawing in paint(), so that the reserved height
// fits the text. The format is looked up by the bare file name; without an entry the cell shows
// the name alone.
ThumbnailGrid::CellText ThumbnailGrid::cellText(int row) const
{
    const QFont font = captionTwo();
    const int width = imageSize.width();
    CellText text;
    text.name = wrapped(fileName(row), font, width);
    const auto format = m_browser.formatByFile().constFind(fileName(row));
    if (format == m_browser.formatByFile().constEnd())
        return text;
    for (const FormatLine &line : formatLinesOf(*format)) {
        // All lines of a warning are wrapped narrower by the triangle's room, though only the
        // first is drawn beside it. With a font height of 14 that is 16 less.
        const int icon = line.warning ? QFontMetrics(font).height() + iconGap : 0;
        text.format.append({wrapped(line.text, font, width - icon), line.warning});
    }
    return text;
}

// The name's lines come first, then the format's, broken as paint() draws them; formatLines()
// gives the format texts unbroken.
QStringList ThumbnailGrid::drawnLines(int row) const
{
    const CellText text = cellText(row);
    QStringList lines = text.name;
    for (const CellText::Format &format : text.format)
        lines += format.lines;
    return lines;
}

void ThumbnailGrid::updateCellSize()
{
    // One height for all cells, the tallest text's, so that the rows line up.
    const int line = QFontMetrics(captionTwo()).lineSpacing();
    int tallest = 0;
    for (int row = 0; row < count(); ++row) {
        const CellText text = cellText(row);
        // The 1 is the gap paint() leaves after each block. With a line spacing of 14, a name on
        // two lines and a format text on one give 29 + 15 = 44.
        int height = int(text.name.size()) * line + 1;
        for (const CellText::Format &format : text.format)
            height += int(format.lines.size()) * line + 1;
        tallest = std::max(tallest, height);
    }
    m_cellSize = QSize(imageSize.width() + 4, imageTop + imageSize.height() + 6 + tallest + 4);
    const QSize grid = m_cellSize + QSize(columnSpacing, rowSpacing);
    if (grid != gridSize()) {
        setGridSize(grid);
        doItemsLayout();
    }
    // Also when only the number of images changed.
    const int height = heightForWidth(width() > 0 && isVisible() ? width() : 4 * grid.width());
    if (height != this->height())
        setFixedHeight(height);
}

// With the folder gone nothing is requested, and the cell is neither failed nor waiting: it keeps
// the last image the cache still holds for the path, or the bare placeholder.
ThumbnailGrid::Shown ThumbnailGrid::shownImage(int row)
{
    const QString path = m_group.urls.value(row);
    Shown shown;
    if (!m_browser.isFolderGone()) {
        const ThumbnailCache::Lookup lookup = m_cache.request(path, decodePixels(), this);
        // Noted even while the image is pending, since imageReady() brings only the key and the
        // row must be found from it.
        m_rowByKey.insert(lookup.key, row);
        if (!lookup.image.isNull()) {
            m_shownKey.insert(path, lookup.key);
            shown.image = lookup.image;
            return shown;
        }
        shown.failed = lookup.failed;
        shown.waiting = !lookup.failed;
    }
    // A rewritten file has a new key; the image under its previous key bridges the time until the
    // new one is decoded. A file that does not decode gets no old image, so that paint() shows the
    // unreadable mark.
    if (!shown.failed)
        shown.image = m_cache.cached(m_shownKey.value(path));
    return shown;
}

void ThumbnailGrid::setGroup(const DeviceSizeGroup &group)
{
    if (group == m_group)
        return;
    m_group = group;
    static_cast<ThumbnailListModel *>(model())->setUrls(m_group.urls);
    // The row numbers belong to the old group, and the next paints fill the map again. The keys
    // last shown go by path, so images that stay in the group keep theirs and need not fall back
    // to a spinner.
    m_rowByKey.clear();
    m_shownKey.removeIf(
        [this](QHash<QString, QString>::iterator entry) { return !m_group.urls.contains(entry.key()); });
    // The row may now hold a different image, whose buttons must not appear until the pointer
    // moves over it.
    m_hoverRow = -1;
    updateCellSize();
    refreshSelection();
}

// Device pixels: at a ratio of 2, twice the shown size in both directions. The size is part of the
// cache key, so shownImage(), refreshWanted() and isUnreadable() must all take it from here to
// speak of the same entry.
QSize ThumbnailGrid::decodePixels() const
{
    return imageSize * devicePixelRatio();
}

QString ThumbnailGrid::fileName(int row) const
{
    return QFileInfo(m_group.urls.value(row)).fileName();
}

QRect ThumbnailGrid::imageRect(int row) const
{
    const QRect cell = visualRect(model()->index(row, 0));
    return QRect(cell.left() + (cell.width() - imageSize.width()) / 2, cell.top() + imageTop, imageSize.width(),
                 imageSize.height());
}

// Measured from the image's right edge, where right() + 1 is the first pixel outside. For an image
// from 0 to 100 the button starts at 100 - 8 - 24 = 68 and ends at 92, 8 before the edge.
QRect ThumbnailGrid::deleteButtonRect(int row) const
{
    const QRect image = imageRect(row);
    return QRect(image.right() + 1 - badgeInset - hoverButton, image.top() + badgeInset, hoverButton, hoverButton);
}

// Moved left by a button's width and 6, which leaves a gap of 6: with the delete button at 68 this
// one spans 38 to 62.
QRect ThumbnailGrid::previewButtonRect(int row) const
{
    return deleteButtonRect(row).translated(-(hoverButton + 6), 0);
}

std::optional<int> ThumbnailGrid::number(int row) const
{
    const auto found = m_numbers.constFind(fileName(row));
    return found != m_numbers.constEnd() ? std::optional<int>(*found) : std::nullopt;
}

ThumbnailLook ThumbnailGrid::look(int row) const
{
    return thumbnailLook(number(row), m_browser.selectionMode(), m_browser.markedForDelete().contains(fileName(row)));
}

QStringList ThumbnailGrid::formatLines(int row) const
{
    QStringList lines;
    const auto format = m_browser.formatByFile().constFind(fileName(row));
    if (format == m_browser.formatByFile().constEnd())
        return lines;
    for (const FormatLine &line : formatLinesOf(*format))
        lines.append(line.text);
    return lines;
}

// The mode and the marks are read from the browser at each paint, but the numbers are a copy kept
// here, so a changed selection shows its new numbers only after this call.
void ThumbnailGrid::refreshSelection()
{
    m_numbers = m_browser.badgeNumbers();
    viewport()->update();
}

// Rounds up to whole rows: 9 images at a width of four cells give (9 + 3) / 4 = 3 rows, and an
// empty group gives height 0. A width below one cell still counts as one column, which also keeps
// the divisor from being 0.
int ThumbnailGrid::heightForWidth(int width) const
{
    const QSize grid = gridSize();
    const int columns = std::max(1, width / grid.width());
    const int rows = (count() + columns - 1) / columns;
    return rows * grid.height();
}

QSize ThumbnailGrid::sizeHint() const
{
    return QSize(4 * gridSize().width(), heightForWidth(4 * gridSize().width()));
}

void ThumbnailGrid::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    const int height = heightForWidth(width());
    // Setting the height causes another resize event. The width is unchanged then, so the height
    // already matches and the recursion ends.
    if (height != this->height())
        setFixedHeight(height);
}

QList<int> ThumbnailGrid::rowsInView() const
{
    // The visible region leaves out what parent widgets clip, such as rows scrolled out of a
    // surrounding area, and is empty for a hidden grid. The viewport's own rectangle would take in
    // all the rows.
    const QRect visible = viewport()->visibleRegion().boundingRect();
    QList<int> rows;
    if (visible.isEmpty())
        return rows;
    for (int row = 0; row < count(); ++row) {
        if (visualRect(model()->index(row, 0)).intersects(visible))
            rows.append(row);
    }
    return rows;
}

// Tells the state found by the last refreshWanted(), since the timer runs only while a cell in
// view was pending then.
bool ThumbnailGrid::isWaitingForImages() const
{
    return m_spin->isActive();
}

bool ThumbnailGrid::isUnreadable(int row) const
{
    return m_cache.hasFailed(ThumbnailCache::key(m_group.urls.value(row), decodePixels()));
}

void ThumbnailGrid::refreshWanted()
{
    QSet<QString> wanted;
    const QSize pixels = decodePixels();
    bool waiting = false;
    for (int row : rowsInView()) {
        // Must be built exactly as in shownImage(), otherwise keepOnly() would drop the requests
        // the paint has just queued.
        const QString key = ThumbnailCache::key(m_group.urls.at(row), pixels);
        wanted.insert(key);
        waiting = waiting || m_cache.isPending(key);
    }
    // With no cell in view the set is empty, so all queued requests of this grid are dropped and
    // the timer stops below. The next paint of a cell asks for its image again.
    m_cache.keepOnly(this, wanted);
    // A running timer is left alone: start() would begin its interval anew, and paints coming
    // faster than 125 ms would keep putting off the next turn.
    if (waiting && !m_spin->isActive())
        m_spin->start();
    else if (!waiting)
        m_spin->stop();
}

bool ThumbnailGrid::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        const QModelIndex index = indexAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        // Only the image counts as hovered; over the texts or the cell's margin the row is -1 and
        // the buttons disappear.
        const int row = index.isValid() && imageRect(index.row()).contains(
                                               static_cast<QHoverEvent *>(event)->position().toPoint())
            ? index.row()
            : -1;
        if (row != m_hoverRow) {
            m_hoverRow = row;
            viewport()->update();
        }
        break;
    }
    case QEvent::ToolTip: {
        // The hover buttons say what they do.
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const int row = index.isValid() ? index.row() : -1;
        if (row >= 0 && previewButtonRect(row).contains(help->pos()))
            QToolTip::showText(help->globalPos(), QStringLiteral("Groß ansehen"), viewport(), previewButtonRect(row));
        else if (row >= 0 && deleteButtonRect(row).contains(help->pos()))
            QToolTip::showText(help->globalPos(), QStringLiteral("Aus der Library löschen"), viewport(),
                               deleteButtonRect(row));
        else
            QToolTip::hideText();
        // The event ends here, so the base view does not look for a tooltip of its own.
        return true;
    }
    case QEvent::HoverLeave:
        if (m_hoverRow != -1) {
            m_hoverRow = -1;
            viewport()->update();
        }
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void ThumbnailGrid::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    // A grid turned off (the project folder gone) gets no hover events: no buttons stay.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_hoverRow != -1) {
        m_hoverRow = -1;
        viewport()->update();
    }
}

void ThumbnailGrid::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // Comes after the painting, which queues the requests for the cells in view; only then can
    // isPending() find them and the spinner timer start.
    refreshWanted();
}

} // namespace tsn
