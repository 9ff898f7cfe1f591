#include "app/media/LibraryOverview.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/Symbols.h"
#include "app/media/MediaBrowserModel.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsn {

namespace {

constexpr int badgeSize = 22;

QLabel *label(const QString &text, TextStyle style, QWidget *colourSource, bool secondary = false)
{
    auto *result = new QLabel(text);
    result->setFont(Fonts::style(style));
    if (secondary) {
        QPalette palette = result->palette();
        palette.setColor(QPalette::WindowText, Colors::secondaryLabel(colourSource));
        result->setPalette(palette);
    }
    return result;
}

QString countText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" Bild") : QStringLiteral(" Bilder"));
}

QToolButton *makeGroupButton(const QString &text, Symbol symbol, QWidget *colourSource)
{
    auto *button = new QToolButton;
    button->setText(text);
    button->setIcon(Symbols::icon(symbol, Colors::accent(colourSource), 14));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFont(Fonts::style(TextStyle::Caption));
    return button;
}

// Draws a filled accent circle with the number in white, or a ring.
QIcon badgeIcon(std::optional<int> number, bool marking, bool marked, const QWidget *colourSource)
{
    const qreal ratio = colourSource->devicePixelRatioF();
    QPixmap pixmap(QSize(badgeSize, badgeSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(1, 1, badgeSize - 2, badgeSize - 2);
    if (marking) {
        Symbols::paint(painter, circle, marked ? Symbol("checkmark.circle.fill") : Symbol("circle"),
                       marked ? Colors::red() : Colors::secondaryLabel(colourSource));
    } else if (number) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colors::accent(colourSource));
        painter.drawEllipse(circle);
        QFont font = Fonts::style(TextStyle::Caption, QFont::Bold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, QString::number(*number));
    } else {
        Symbols::paint(painter, circle, "circle", Colors::tertiaryLabel(colourSource));
    }
    return QIcon(pixmap);
}

} // namespace

LibraryOverview::LibraryOverview(MediaBrowserModel &browser, QWidget *parent) : QWidget(parent), m_browser(browser)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(20);

    if (!browser.panoramas().isEmpty())
        column->addWidget(label(QString::number(browser.panoramas().size())
                                    + (browser.panoramas().size() == 1 ? QStringLiteral(" Panorama")
                                                                       : QStringLiteral(" Panoramen")),
                                TextStyle::Headline, this));

    for (const DeviceGroup &group : browser.groups()) {
        auto *card = new SurfaceWidget(SurfaceStyle::glass(14));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(14, 12, 14, 12);
        cardLayout->setSpacing(10);
        auto *heading = new QHBoxLayout;
        heading->addWidget(label(group.id(), TextStyle::Headline, this));
        heading->addWidget(label(countText(group.urls.size()), TextStyle::Subheadline, this, true));
        heading->addStretch(1);
        cardLayout->addLayout(heading);
        for (const DeviceSizeGroup &sizeGroup : browser.sizeGroups(group))
            cardLayout->addWidget(sizeGroupSection(sizeGroup));
        column->addWidget(card);
    }

    connect(&browser, &MediaBrowserModel::selectionChanged, this, &LibraryOverview::refreshSelection);
    connect(&browser, &MediaBrowserModel::markedForDeleteChanged, this, &LibraryOverview::refreshSelection);
    connect(&browser, &MediaBrowserModel::selectionModeChanged, this, &LibraryOverview::refreshSelection);
    refreshSelection();
}

QWidget *LibraryOverview::sizeGroupSection(const DeviceSizeGroup &sizeGroup)
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(12, 0, 0, 0);
    layout->setSpacing(6);

    Group group;
    group.key = sizeGroup.id;
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(label(sizeGroup.slot ? sizeGroup.slot->label : sizeGroup.dimensions, TextStyle::Subheadline, this));
    group.count = label(QString(), TextStyle::Caption, this, true);
    header->addWidget(group.count);
    header->addStretch(1);
    auto *selectAll = makeGroupButton(QStringLiteral("Alle auswählen"), "checkmark.circle.fill", this);
    auto *deselectAll = makeGroupButton(QStringLiteral("Alle abwählen"), "circle", this);
    connect(selectAll, &QToolButton::clicked, this,
            [this, sizeGroup] { m_browser.setGroupSelection(sizeGroup, true); });
    connect(deselectAll, &QToolButton::clicked, this,
            [this, sizeGroup] { m_browser.setGroupSelection(sizeGroup, false); });
    header->addWidget(selectAll);
    header->addWidget(deselectAll);
    group.selectAll = selectAll;
    group.deselectAll = deselectAll;
    layout->addLayout(header);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(4);
    int row = 0;
    for (const QString &url : sizeGroup.urls) {
        const QString name = QFileInfo(url).fileName();
        group.names.append(name);
        const ImageFormatInfo format = m_browser.formatByFile().value(name);
        auto *badge = new QToolButton;
        badge->setAutoRaise(true);
        badge->setFixedSize(badgeSize + 4, badgeSize + 4);
        badge->setIconSize(QSize(badgeSize, badgeSize));
        badge->setAccessibleName(name);
        badge->setToolButtonStyle(Qt::ToolButtonIconOnly);
        connect(badge, &QToolButton::clicked, this, [this, name] {
            if (m_browser.selectionMode())
                m_browser.toggleMark(name);
            else
                m_browser.toggleSelection(name);
        });
        m_badges.insert(name, badge);
        grid->addWidget(badge, row, 0);
        grid->addWidget(label(name, TextStyle::Callout, this), row, 1);
        grid->addWidget(label(format.dimensions, TextStyle::Callout, this, true), row, 2);
        grid->addWidget(label(format.slot ? format.slot->label : QStringLiteral("keine Slot-Größe"),
                              TextStyle::Callout, this, true),
                        row, 3);
        if (format.hasAlpha) {
            auto *alpha = new SymbolLabel("exclamationmark.triangle.fill", QStringLiteral("Transparenz"));
            alpha->setTextFont(Fonts::style(TextStyle::Callout));
            alpha->setColour(Colors::orange());
            grid->addWidget(alpha, row, 4);
        }
        ++row;
    }
    grid->setColumnStretch(5, 1);
    layout->addLayout(grid);
    m_groups.append(group);
    return section;
}

QAbstractButton *LibraryOverview::groupButton(const QString &groupKey, bool select) const
{
    for (const Group &group : m_groups) {
        if (group.key == groupKey)
            return select ? group.selectAll : group.deselectAll;
    }
    return nullptr;
}

QString LibraryOverview::groupCountText(const QString &groupKey) const
{
    for (const Group &group : m_groups) {
        if (group.key == groupKey)
            return group.count->text();
    }
    return {};
}

void LibraryOverview::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        refreshSelection();
    QWidget::changeEvent(event);
}

void LibraryOverview::refreshSelection()
{
    const bool marking = m_browser.selectionMode();
    const QMap<QString, int> numbers = m_browser.badgeNumbers();
    const QStringList selection = m_browser.currentSelection();
    const QSet<QString> &marked = m_browser.markedForDelete();
    for (auto it = m_badges.cbegin(); it != m_badges.cend(); ++it) {
        const auto number = numbers.constFind(it.key());
        const std::optional<int> shown = number != numbers.cend() ? std::optional<int>(*number) : std::nullopt;
        it.value()->setIcon(badgeIcon(shown, marking, marked.contains(it.key()), this));
        // The number as text too, for the accessibility tree and the tests; the icon shows it.
        it.value()->setText(shown && !marking ? QString::number(*shown) : QString());
        it.value()->setToolTip(marking ? QStringLiteral("Zum Löschen markieren")
                                       : shown ? QStringLiteral("Aus der Auswahl nehmen")
                                               : QStringLiteral("Zur Auswahl hinzufügen"));
    }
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
