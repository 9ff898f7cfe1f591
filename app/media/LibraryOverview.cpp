/*
 * Keeps one column of widgets in step with the browser by comparing what is shown with what the
 * browser now holds, and reusing, moving or deleting widgets accordingly. The column's order is
 * fixed: the slot card at index 0, the panorama cards at 1 when there are some, then the device
 * sections. m_devices records the sections and their size groups as plain pointers, while Qt's
 * parent-child tree owns the widgets. refresh() is the full pass; changes of selection, marks or
 * mode only recount, and a folder that goes or returns only switches what can be clicked and
 * repaints the grids.
 */
#include "app/media/LibraryOverview.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/Symbols.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/PanoramaSection.h"
#include "app/media/ThumbnailGrid.h"
#include "core/LocaleDisplayName.h"

#include <QFileInfo>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tsn {

namespace {

QLabel *label(const QString &text, const QFont &font, const QColor &colour = {})
{
    QLabel *result = Labels::plain(text);
    result->setFont(font);
    if (colour.isValid()) {
        QPalette palette = result->palette();
        palette.setColor(QPalette::WindowText, colour);
        result->setPalette(palette);
    }
    return result;
}

// The new button has no parent yet, so the accent colour is taken from the palette of
// `colourSource` instead of its own.
QToolButton *makeGroupButton(const QString &text, Symbol symbol, QWidget *colourSource)
{
    auto *button = new QToolButton;
    button->setText(Labels::plainActionText(text));
    button->setIcon(Symbols::icon(symbol, Colors::accent(colourSource), 14));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFont(Fonts::style(TextStyle::Caption));
    return button;
}

Symbol deviceSymbol(ScreenshotDevice device)
{
    switch (device) {
    case ScreenshotDevice::IPhone: return "iphone";
    case ScreenshotDevice::IPad: return "ipad";
    case ScreenshotDevice::Duo: return "rectangle.on.rectangle";
    case ScreenshotDevice::Mac: return "macbook";
    case ScreenshotDevice::AppleTV: return "appletv";
    case ScreenshotDevice::Watch: return "applewatch";
    case ScreenshotDevice::IMessage: return "message";
    case ScreenshotDevice::Other: break;
    }
    return "photo";
}

// "1 Bild …", "3 Bilder …".
QString images(int count, const QString &rest)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" Bild") : QStringLiteral(" Bilder")) + rest;
}

// Puts `widgets` into `layout` in their order from `first` on, moving only those out of place.
void placeInOrder(QVBoxLayout *layout, const QList<QWidget *> &widgets, int first)
{
    // Goes from front to back, so the positions before `at` are final when a widget is inserted.
    // With A, B, C at 1 to 3 and C, A, B wanted from 1, only C moves: it goes from 3 to 1, which
    // pushes A to 2 and B to 3. A widget not yet in the layout has index -1 and is inserted, which
    // also gives it its parent.
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QWidget *widget = widgets.at(i);
        const int at = first + int(i);
        if (layout->indexOf(widget) == at)
            continue;
        layout->removeWidget(widget);
        layout->insertWidget(at, widget);
    }
}

} // namespace

LibraryOverview::LibraryOverview(MediaBrowserModel &browser, ThumbnailCache &cache, QWidget *parent)
    : QWidget(parent), m_browser(browser), m_cache(cache)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(20);
    m_column->addWidget(slotChecklistCard());

    // The braced list is deduced as one pointer type, so a signal added here must have the same
    // signature as the others.
    for (auto signal : {&MediaBrowserModel::selectionChanged, &MediaBrowserModel::markedForDeleteChanged,
                        &MediaBrowserModel::selectionModeChanged})
        connect(&browser, signal, this, &LibraryOverview::refreshCounts);
    connect(&browser, &MediaBrowserModel::folderGoneChanged, this, &LibraryOverview::followFolder);
    // No signal is connected for a new scan or language; whoever uses the view calls refresh() for
    // those.
    refresh();
}

void LibraryOverview::refresh()
{
    // The order matters: refreshDevices() places its sections by whether m_panoramas exists,
    // refreshCounts() needs the file names that refreshDevices() collects, and followFolder()
    // comes last so that newly made grids, buttons and cards are disabled too while the folder is
    // gone.
    refreshSlotCard();
    refreshPanoramas();
    refreshDevices();
    refreshCounts();
    followFolder();
}

QWidget *LibraryOverview::slotChecklistCard()
{
    auto *card = new SurfaceWidget(SurfaceStyle::glass(14));
    m_slotRows = new QVBoxLayout(card);
    m_slotRows->setContentsMargins(14, 14, 14, 14);
    m_slotRows->setSpacing(6);
    m_slotHeading = new SymbolLabel("checklist", QString());
    m_slotHeading->setTextFont(Fonts::style(TextStyle::Headline));
    m_slotRows->addWidget(m_slotHeading, 0, Qt::AlignLeft);
    return card;
}

void LibraryOverview::refreshSlotCard()
{
    m_slotHeading->setText(QStringLiteral("Apple-Slots · ") + localeDisplayName(m_browser.selectedLocale()));
    QStringList lines;
    QList<std::pair<Symbol, QColor>> looks;
    const auto row = [&](Symbol symbol, const QString &text, const QColor &colour) {
        lines.append(text);
        looks.append({symbol, colour});
    };
    for (const SlotCount &count : m_browser.slotCounts())
        row("checkmark.circle.fill",
            count.slot.label + QStringLiteral(": ") + QString::number(count.count)
                + (count.slot.primary ? QStringLiteral(" · primär") : QString()),
            Colors::secondaryLabel(this));
    for (const AppleScreenshotSpec::Slot &slot : m_browser.missingPrimarySlots())
        row("exclamationmark.triangle.fill", slot.label + QStringLiteral(": leer, ASC zeigt hier graue Platzhalter"),
            Colors::orange());
    int noFormat = 0;
    int transparent = 0;
    // The two counts are independent: a file without a slot and with alpha adds to both warnings.
    // Such a file next to one that only lacks a slot gives "2 Bilder in keinem Apple-Format" and
    // "1 Bild mit Transparenz …".
    for (const ImageFormatInfo &format : m_browser.formatByFile()) {
        noFormat += format.slot ? 0 : 1;
        transparent += format.hasAlpha ? 1 : 0;
    }
    if (noFormat > 0)
        row("exclamationmark.triangle.fill", images(noFormat, QStringLiteral(" in keinem Apple-Format")),
            Colors::red());
    if (transparent > 0)
        row("exclamationmark.triangle.fill", images(transparent, QStringLiteral(" mit Transparenz, Apple verbietet Alpha")),
            Colors::red());
    // The rows are rebuilt only when a text differs. The heading is set above this test because
    // two languages can have the same rows.
    if (lines == m_slotLines)
        return;
    qDeleteAll(m_slotRowWidgets);
    m_slotRowWidgets.clear();
    m_slotLines = lines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto *line = new SymbolLabel(looks.at(i).first, lines.at(i));
        line->setTextFont(Fonts::style(TextStyle::Callout));
        line->setColour(looks.at(i).second);
        m_slotRows->addWidget(line, 0, Qt::AlignLeft);
        m_slotRowWidgets.append(line);
    }
}

void LibraryOverview::refreshPanoramas()
{
    const QList<PanoramaItem> &panoramas = m_browser.panoramas();
    if (m_panoramas && panoramas == m_shownPanoramas)
        return;
    delete m_panoramas;
    m_panoramas = nullptr;
    m_shownPanoramas = panoramas;
    // An empty list leaves m_panoramas null, which panoramaSection(), refreshDevices() and
    // followFolder() take to mean that there are no cards.
    if (panoramas.isEmpty())
        return;
    m_panoramas = new PanoramaSection(m_browser, m_cache);
    m_column->insertWidget(1, m_panoramas); // below the slot card
}

// Matches old and new on two levels, devices by their enum value and size groups by id. Each match
// is taken out of the old list, so what is left there at the end is no longer in the library and
// is deleted. With iPhone and Mac shown and Mac and iPad wanted, Mac is reused, iPad made and
// iPhone deleted.
void LibraryOverview::refreshDevices()
{
    QList<Device> shown;
    for (const DeviceGroup &deviceGroup : m_browser.groups()) {
        const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                        [&](const Device &d) { return d.device == deviceGroup.device; });
        // Copied before the erase below, which invalidates `found`; the copy holds the same widget
        // pointers.
        Device device = found != m_devices.end() ? *found : makeDevice(deviceGroup.device);
        if (found != m_devices.end())
            m_devices.erase(found);
        QList<Group> groups;
        QList<QWidget *> sections;
        for (const DeviceSizeGroup &sizeGroup : m_browser.sizeGroups(deviceGroup)) {
            const auto kept = std::find_if(device.groups.begin(), device.groups.end(),
                                           [&](const Group &g) { return g.key == sizeGroup.id; });
            Group group = kept != device.groups.end() ? *kept : makeGroup(sizeGroup);
            if (kept != device.groups.end())
                device.groups.erase(kept);
            // Bare file names, because refreshCounts() compares them with the selection and the
            // marks: a path ending in "de/01.png" is kept as "01.png".
            group.names.clear();
            for (const QString &url : sizeGroup.urls)
                group.names.append(QFileInfo(url).fileName());
            // A reused grid gets the new scan here, and through grid->group() the two header
            // buttons act on it as well.
            group.grid->setGroup(sizeGroup);
            groups.append(group);
            sections.append(group.section);
        }
        // Deleting the section takes its header, buttons and grid with it. This comes before the
        // placing, so that sections that stay are not moved just because one in front of them
        // vanished.
        for (const Group &gone : std::as_const(device.groups))
            delete gone.section;
        device.groups = groups;
        placeInOrder(device.column, sections, 1); // below the device's title
        shown.append(device);
    }
    for (const Device &gone : std::as_const(m_devices))
        delete gone.section;
    m_devices = shown;
    QList<QWidget *> sections;
    for (const Device &device : std::as_const(m_devices))
        sections.append(device.section);
    placeInOrder(m_column, sections, m_panoramas ? 2 : 1);
}

LibraryOverview::Device LibraryOverview::makeDevice(ScreenshotDevice device)
{
    // The section has no parent until placeInOrder() inserts it into the column.
    Device made{device, new QWidget, nullptr, {}};
    made.column = new QVBoxLayout(made.section);
    made.column->setContentsMargins(0, 0, 0, 0);
    made.column->setSpacing(16);
    auto *title = new SymbolLabel(deviceSymbol(device), rawValue(device));
    title->setTextFont(Fonts::style(TextStyle::Headline));
    made.column->addWidget(title, 0, Qt::AlignLeft);
    return made;
}

LibraryOverview::Group LibraryOverview::makeGroup(const DeviceSizeGroup &sizeGroup)
{
    Group group;
    group.key = sizeGroup.id;
    group.section = new QWidget;
    auto *layout = new QVBoxLayout(group.section);
    layout->setContentsMargins(12, 0, 0, 0);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(label(sizeGroup.slot ? sizeGroup.slot->label : sizeGroup.dimensions,
                            Fonts::style(TextStyle::Subheadline, QFont::DemiBold)));
    group.count = label(QString(), Fonts::style(TextStyle::Caption), Colors::secondaryLabel(this));
    header->addWidget(group.count);
    header->addStretch(1);
    auto *selectAll = makeGroupButton(QStringLiteral("Alle auswählen"), "checkmark.circle.fill", this);
    auto *deselectAll = makeGroupButton(QStringLiteral("Alle abwählen"), "circle", this);
    group.grid = new ThumbnailGrid(m_browser, m_cache, sizeGroup);
    // The group as it is at the click: the grid follows every scan.
    ThumbnailGrid *grid = group.grid;
    // Button and grid sit in the same section and are deleted with it, so `grid` is valid whenever
    // a click arrives.
    connect(selectAll, &QToolButton::clicked, this, [this, grid] { m_browser.setGroupSelection(grid->group(), true); });
    connect(deselectAll, &QToolButton::clicked, this,
            [this, grid] { m_browser.setGroupSelection(grid->group(), false); });
    header->addWidget(selectAll);
    header->addWidget(deselectAll);
    group.selectAll = selectAll;
    group.deselectAll = deselectAll;
    layout->addLayout(header);
    layout->addWidget(group.grid);
    return group;
}

void LibraryOverview::followFolder()
{
    const bool writable = !m_browser.isFolderGone();
    for (const Device &device : std::as_const(m_devices)) {
        for (const Group &group : device.groups) {
            group.selectAll->setEnabled(writable);
            group.deselectAll->setEnabled(writable);
            group.grid->setEnabled(writable);
            group.grid->viewport()->update(); // the pictures come back with the folder
        }
    }
    if (m_panoramas)
        m_panoramas->setEnabled(writable);
}

QStringList LibraryOverview::slotCardLines() const
{
    return m_slotLines;
}

// The pointer leads into m_devices and is valid only until the next refresh() replaces the list.
// The first match over all devices wins, so keys have to be unique across devices.
const LibraryOverview::Group *LibraryOverview::findGroup(const QString &groupKey) const
{
    for (const Device &device : m_devices) {
        for (const Group &group : device.groups) {
            if (group.key == groupKey)
                return &group;
        }
    }
    return nullptr;
}

ThumbnailGrid *LibraryOverview::grid(const QString &groupKey) const
{
    const Group *group = findGroup(groupKey);
    return group ? group->grid : nullptr;
}

QAbstractButton *LibraryOverview::groupButton(const QString &groupKey, bool select) const
{
    const Group *group = findGroup(groupKey);
    return group ? (select ? group->selectAll : group->deselectAll) : nullptr;
}

QString LibraryOverview::groupCountText(const QString &groupKey) const
{
    const Group *group = findGroup(groupKey);
    return group ? group->count->text() : QString();
}

void LibraryOverview::refreshWanted()
{
    for (const Device &device : std::as_const(m_devices)) {
        for (const Group &group : device.groups)
            group.grid->refreshWanted();
    }
}

void LibraryOverview::refreshCounts()
{
    // In marking mode the count is of the files marked for deletion, otherwise of those in the
    // current selection. A group of 7 names of which the selection holds 3 shows "3/7 ausgewählt",
    // however many entries other groups have in the same selection.
    const bool marking = m_browser.selectionMode();
    const QStringList selection = m_browser.currentSelection();
    const QSet<QString> &marked = m_browser.markedForDelete();
    for (const Device &device : std::as_const(m_devices)) {
        for (const Group &group : device.groups) {
            qsizetype count = 0;
            if (marking) {
                for (const QString &name : group.names)
                    count += marked.contains(name) ? 1 : 0;
            } else {
                for (const QString &entry : selection)
                    count += group.names.contains(entry) ? 1 : 0;
            }
            group.count->setText(QString::number(count) + QLatin1Char('/') + QString::number(group.names.size())
                                 + QStringLiteral(" ausgewählt"));
        }
    }
}

} // namespace tsn
