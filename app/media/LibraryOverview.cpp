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

} // namespace

LibraryOverview::LibraryOverview(MediaBrowserModel &browser, ThumbnailCache &cache, QWidget *parent)
    : QWidget(parent), m_browser(browser), m_cache(cache)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(20);
    column->addWidget(slotChecklistCard());

    if (!browser.panoramas().isEmpty()) {
        m_panoramas = new PanoramaSection(browser, cache);
        column->addWidget(m_panoramas);
    }
    for (const DeviceGroup &group : browser.groups())
        column->addWidget(deviceSection(group));

    for (auto signal : {&MediaBrowserModel::selectionChanged, &MediaBrowserModel::markedForDeleteChanged,
                        &MediaBrowserModel::selectionModeChanged})
        connect(&browser, signal, this, &LibraryOverview::refreshCounts);
    refreshCounts();
}

QWidget *LibraryOverview::slotChecklistCard()
{
    auto *card = new SurfaceWidget(SurfaceStyle::glass(14));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(14, 14, 14, 14);
    rows->setSpacing(6);
    auto *heading =
        new SymbolLabel("checklist", QStringLiteral("Apple-Slots · ") + localeDisplayName(m_browser.selectedLocale()));
    heading->setTextFont(Fonts::style(TextStyle::Headline));
    rows->addWidget(heading, 0, Qt::AlignLeft);
    const auto row = [&](Symbol symbol, const QString &text, const QColor &colour) {
        auto *line = new SymbolLabel(symbol, text);
        line->setTextFont(Fonts::style(TextStyle::Callout));
        line->setColour(colour);
        rows->addWidget(line, 0, Qt::AlignLeft);
        m_slotLines.append(text);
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
    return card;
}

QWidget *LibraryOverview::deviceSection(const DeviceGroup &group)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *title = new SymbolLabel(deviceSymbol(group.device), group.id());
    title->setTextFont(Fonts::style(TextStyle::Headline));
    column->addWidget(title, 0, Qt::AlignLeft);
    for (const DeviceSizeGroup &sizeGroup : m_browser.sizeGroups(group))
        column->addWidget(sizeGroupSection(sizeGroup));
    return section;
}

QWidget *LibraryOverview::sizeGroupSection(const DeviceSizeGroup &sizeGroup)
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(12, 0, 0, 0);
    layout->setSpacing(10);

    Group group;
    group.key = sizeGroup.id;
    for (const QString &url : sizeGroup.urls)
        group.names.append(QFileInfo(url).fileName());
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(label(sizeGroup.slot ? sizeGroup.slot->label : sizeGroup.dimensions,
                            Fonts::style(TextStyle::Subheadline, QFont::DemiBold)));
    group.count = label(QString(), Fonts::style(TextStyle::Caption), Colors::secondaryLabel(this));
    header->addWidget(group.count);
    header->addStretch(1);
    auto *selectAll = makeGroupButton(QStringLiteral("Alle auswählen"), "checkmark.circle.fill", this);
    auto *deselectAll = makeGroupButton(QStringLiteral("Alle abwählen"), "circle", this);
    connect(selectAll, &QToolButton::clicked, this, [this, sizeGroup] { m_browser.setGroupSelection(sizeGroup, true); });
    connect(deselectAll, &QToolButton::clicked, this,
            [this, sizeGroup] { m_browser.setGroupSelection(sizeGroup, false); });
    header->addWidget(selectAll);
    header->addWidget(deselectAll);
    group.selectAll = selectAll;
    group.deselectAll = deselectAll;
    layout->addLayout(header);

    group.grid = new ThumbnailGrid(m_browser, m_cache, sizeGroup);
    layout->addWidget(group.grid);
    m_groups.append(group);
    return section;
}

QStringList LibraryOverview::slotCardLines() const
{
    return m_slotLines;
}

const LibraryOverview::Group *LibraryOverview::findGroup(const QString &groupKey) const
{
    for (const Group &group : m_groups) {
        if (group.key == groupKey)
            return &group;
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
    for (const Group &group : std::as_const(m_groups))
        group.grid->refreshWanted();
}

void LibraryOverview::refreshCounts()
{
    const bool marking = m_browser.selectionMode();
    const QStringList selection = m_browser.currentSelection();
    const QSet<QString> &marked = m_browser.markedForDelete();
    for (const Group &group : std::as_const(m_groups)) {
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

} // namespace tsn
