/*
 * Shows one shot as an editable card and turns what the user does on it into a changed copy of the
 * shot, written back through m_shot. The step, lane and location operations pass through change(),
 * while the name field carries a binding of its own and deletion is handed to m_onDelete. Writes
 * come back by observation: follow() compares the step ids with those of the rows on show,
 * rebuilds the rows when they differ and refreshes the location button. The constructor creates
 * the widgets and m_rowsLayout before its first rebuildRows() and applyColours(), which use them
 * unchecked.
 */
#include "app/automation/ShotCard.h"

#include "app/automation/SimulatorLocationSheet.h"
#include "app/automation/StepRow.h"
#include "app/kit/BoundLineEdit.h"
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "app/platform/PlaceSearch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace tsn {

namespace {

QToolButton *symbolButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void hideMenuIndicator(QToolButton *button)
{
    // InstantPopup opens the menu on the press itself, so these buttons need no clicked handler;
    // the style sheet then drops the arrow Qt would draw beside the icon.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
}

} // namespace

ShotCard::ShotCard(Binding<Shot> shot, QList<Lane> lanes, std::function<void()> onDelete, QWidget *parent)
    : SurfaceWidget(SurfaceStyle::glass(16), parent), m_shot(std::move(shot)), m_lanes(std::move(lanes)),
      m_onDelete(std::move(onDelete))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    m_camera = new SymbolView("camera.fill", QColor(), Symbols::sizeFor(Fonts::style(TextStyle::Body)), this);
    header->addWidget(m_camera);
    // The name field's functions hold a copy of the binding instead of the card's `this`, so they
    // do not depend on the card's lifetime.
    const Binding<Shot> bound = m_shot;
    m_name = boundLineEdit(Binding<QString>([bound] { return bound.value().name; },
                                            [bound](const QString &name) {
                                                Shot changed = bound.value();
                                                // An unchanged name is not written, so the plan's
                                                // observers are not woken for nothing.
                                                if (changed.name == name)
                                                    return;
                                                changed.name = name;
                                                bound.setValue(changed);
                                            },
                                            [bound](QObject *context, std::function<void()> onChange) {
                                                return bound.observe(context, std::move(onChange));
                                            }),
                           QStringLiteral("Name"), this);
    m_name->setMaximumWidth(260);
    m_name->setMinimumWidth(160);
    m_name->setAccessibleName(QStringLiteral("Name"));
    header->addWidget(m_name);
    header->addStretch(1);

    m_laneButton = symbolButton(this);
    hideMenuIndicator(m_laneButton);
    m_laneButton->setToolTip(QStringLiteral("In andere Lane verschieben"));
    m_laneButton->setAccessibleName(QStringLiteral("In andere Lane verschieben"));
    m_laneButton->setMenu(new QMenu(m_laneButton));
    // The menu is filled each time it is about to show, so new lanes, renamed lanes and a changed
    // own lane need no update elsewhere.
    connect(m_laneButton->menu(), &QMenu::aboutToShow, this, [this] { laneMenu(); });
    header->addWidget(m_laneButton);

    m_locationButton = symbolButton(this);
    connect(m_locationButton, &QToolButton::clicked, this, [this] { openLocationSheet(); });
    header->addWidget(m_locationButton);

    m_deleteButton = symbolButton(this);
    m_deleteButton->setAccessibleName(QStringLiteral("Shot löschen"));
    connect(m_deleteButton, &QToolButton::clicked, this, [this] {
        // An empty std::function throws when called, so a card made without a delete handler
        // ignores the click.
        if (m_onDelete)
            m_onDelete();
    });
    header->addWidget(m_deleteButton);
    column->addLayout(header);

    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(10);
    column->addLayout(m_rowsLayout);

    m_addButton = symbolButton(this);
    hideMenuIndicator(m_addButton);
    m_addButton->setText(QStringLiteral("Schritt hinzufügen"));
    m_addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *menu = new QMenu(m_addButton);
    const std::pair<QString, NewStep> items[] = {{QStringLiteral("Tippen"), NewStep::Tap},
                                                 {QStringLiteral("Text eingeben"), NewStep::TypeText},
                                                 {QStringLiteral("Warten"), NewStep::Wait},
                                                 {QStringLiteral("Wischen"), NewStep::Swipe}};
    // `kind` is captured by copy because `items` ends with the constructor while the action lives
    // on in the menu.
    for (const auto &[title, kind] : items)
        menu->addAction(Labels::plainActionText(title), this, [this, kind] { addStep(kind); });
    m_addButton->setMenu(menu);
    column->addWidget(m_addButton, 0, Qt::AlignLeft);

    // Applies the visibility rule to the lanes already stored. The parameter is taken by value, so
    // the member is copied before it is assigned to.
    setLanes(m_lanes);
    rebuildRows();
    updateLocationButton();
    applyColours();
    // Observed last, so that follow() finds the rows and buttons in place.
    m_shot.observe(this, [this] { follow(); });
}

void ShotCard::setLanes(QList<Lane> lanes)
{
    m_lanes = std::move(lanes);
    m_laneButton->setVisible(m_lanes.size() >= 2);
}

// Refills the one menu object instead of making a new one, so the pointer held by the button stays
// valid. clear() also deletes the old actions, which the menu owns.
QMenu *ShotCard::laneMenu()
{
    QMenu *menu = m_laneButton->menu();
    menu->clear();
    const Shot shot = m_shot.value();
    const QIcon check = Symbols::icon("checkmark", Colors::label(this), Symbols::sizeFor(menu->font()));
    for (const Lane &lane : m_lanes) {
        // The lane's id is copied into the action, since setLanes() may replace the list `lane`
        // refers to before the action is triggered.
        QAction *action =
            menu->addAction(Labels::plainActionText(lane.name), this, [this, id = lane.id] { moveShot(id); });
        // A checkmark beside the own lane only: checkable entries would draw an empty
        // box beside every other lane.
        if (shot.laneID == lane.id)
            action->setIcon(check);
    }
    return menu;
}

// Edits a copy and writes it back whole, but only if it differs. An edit that finds nothing to do
// can therefore simply return: moving the shot to the lane it is already in, or deleting an
// unknown step, leaves the copy equal and sets nothing. `edit` runs before this returns, so
// callers may capture their locals by reference.
void ShotCard::change(const std::function<void(Shot &)> &edit)
{
    const Shot current = m_shot.value();
    Shot changed = current;
    edit(changed);
    if (!(changed == current))
        m_shot.setValue(changed);
}

void ShotCard::moveShot(const QUuid &laneID)
{
    change([&](Shot &shot) { shot.laneID = laneID; });
}

ShotStep ShotCard::makeStep(NewStep kind)
{
    switch (kind) {
    case NewStep::Tap:
        return TapStep{};
    case NewStep::TypeText:
        return TypeTextStep{};
    case NewStep::Wait:
        return WaitStep{1.0};
    case NewStep::Swipe:
        return SwipeStep{};
    }
    // Reached only with a value that is none of the enumerators; leaving the function without a
    // return value would be undefined.
    return TapStep{};
}

void ShotCard::addStep(NewStep kind)
{
    // The fresh id is what makes follow() notice the addition and build a row for it.
    change([&](Shot &shot) { shot.steps.append(ShotStepItem{QUuid::createUuid(), makeStep(kind)}); });
}

void ShotCard::insertWait(const QUuid &id, bool after)
{
    change([&](Shot &shot) {
        const auto found = std::find_if(shot.steps.begin(), shot.steps.end(),
                                        [&](const ShotStepItem &item) { return item.id == id; });
        if (found == shot.steps.end())
            return;
        // With the step at index 2, "before" inserts at 2 and pushes the step to 3, while "after"
        // inserts at 3 and leaves it where it is.
        const qsizetype index = (found - shot.steps.begin()) + (after ? 1 : 0);
        shot.steps.insert(index, ShotStepItem{QUuid::createUuid(), WaitStep{1.0}});
    });
}

void ShotCard::deleteStep(const QUuid &id)
{
    change([&](Shot &shot) { shot.steps.removeIf([&](const ShotStepItem &item) { return item.id == id; }); });
}

void ShotCard::dropStep(const QString &droppedText, const QUuid &target)
{
    // Both positions are looked up in the current list, because the drop brings ids and not
    // indexes. Case is ignored since the rows carry their id in upper case while toString() gives
    // lower case.
    change([&](Shot &shot) {
        qsizetype from = -1;
        qsizetype to = -1;
        for (qsizetype i = 0; i < shot.steps.size(); ++i) {
            if (from < 0 && shot.steps[i].id.toString(QUuid::WithoutBraces).compare(droppedText, Qt::CaseInsensitive) == 0)
                from = i;
            if (to < 0 && shot.steps[i].id == target)
                to = i;
        }
        // Covers text from elsewhere, a target that has gone and a row dropped on itself; the copy
        // stays equal, so nothing is written.
        if (from < 0 || to < 0 || from == to)
            return;
        moveStep(shot.steps, from, to);
    });
}

// Both indexes must lie inside the list. With A B C D, moving 0 to 2 leaves B C D and gives B C A
// D; moving 3 to 1 leaves A B C and gives A D B C. When `to` is the last index, the insertion
// falls exactly at the end of the shortened list, which insert() allows.
void ShotCard::moveStep(QList<ShotStepItem> &steps, qsizetype from, qsizetype to)
{
    // Taken out and put back in front of the item that stood at `to` + 1 (dragged down)
    // or at `to` (dragged up): in both cases it ends at `to`.
    // (Taken out and inserted rather than rotated: GCC misreads the variant in a rotate.)
    ShotStepItem moving = steps.takeAt(from);
    steps.insert(to, std::move(moving));
}

void ShotCard::applyLocation(double latitude, double longitude)
{
    change([&](Shot &shot) { shot.location = PlanLocation{latitude, longitude}; });
}

void ShotCard::clearLocation()
{
    change([](Shot &shot) { shot.location.reset(); });
}

SimulatorLocationSheet *ShotCard::openLocationSheet()
{
    // A second click gets the open sheet instead of stacking another. The QPointer turns null when
    // the sheet is destroyed, and the next call then makes a new one.
    if (m_sheet)
        return m_sheet;
    const std::optional<PlanLocation> location = m_shot.value().location;
    // The sheet's callbacks check this guarded pointer, so one that runs after the card is
    // destroyed does nothing.
    const QPointer<ShotCard> card(this);
    m_sheet = new SimulatorLocationSheet(
        location ? location->latitude : defaultLatitude, location ? location->longitude : defaultLongitude,
        [card](double latitude, double longitude) {
            if (card)
                card->applyLocation(latitude, longitude);
        },
        [card] {
            if (card)
                card->clearLocation();
        },
        this);
    m_sheet->open();
    return m_sheet;
}

void ShotCard::follow()
{
    const Shot shot = m_shot.value();
    QList<QUuid> ids;
    ids.reserve(shot.steps.size());
    for (const ShotStepItem &item : shot.steps)
        ids.append(item.id);
    // The comparison covers order as well as content, so adding, deleting and reordering rebuild
    // the rows. Editing a step's values keeps its id and hence its row, which would otherwise be
    // replaced under the user's typing.
    if (ids != m_rowIDs)
        rebuildRows();
    updateLocationButton();
}

void ShotCard::rebuildRows()
{
    // Later: the change may come from a row's own button or drop, still on the stack.
    for (StepRow *row : std::as_const(m_rows)) {
        // Deletion waits for the event loop, so the old row is taken out of the layout and hidden
        // at once; otherwise it would stay visible among the new ones.
        m_rowsLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    m_rowIDs.clear();
    const Binding<Shot> bound = m_shot;
    for (const ShotStepItem &item : m_shot.value().steps) {
        const QUuid id = item.id;
        // The row's binding finds its step by id on each access, because an index would point at
        // another step after an insertion or a move.
        Binding<ShotStep> step(
            [bound, id]() -> ShotStep {
                for (const ShotStepItem &each : bound.value().steps) {
                    if (each.id == id)
                        return each.step;
                }
                // A row waiting for its deletion may still ask for a step that has gone. It gets
                // this placeholder, which is returned but not stored in the shot.
                return WaitStep{};
            },
            [this, id](const ShotStep &value) {
                // If the step has gone, no id matches and change() sees an equal shot, so a late
                // write from an old row cannot bring the step back.
                change([&](Shot &shot) {
                    for (ShotStepItem &each : shot.steps) {
                        if (each.id == id)
                            each.step = value;
                    }
                });
            },
            [bound](QObject *context, std::function<void()> onChange) {
                return bound.observe(context, std::move(onChange));
            });
        StepRow::Actions actions;
        actions.insertWaitBefore = [this, id] { insertWait(id, false); };
        actions.insertWaitAfter = [this, id] { insertWait(id, true); };
        actions.remove = [this, id] { deleteStep(id); };
        actions.drop = [this, id](const QString &text) { dropStep(text, id); };
        auto *row = new StepRow(step, id.toString(QUuid::WithoutBraces).toUpper(), std::move(actions), this);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
        // Recorded in the order of the rows, as the list follow() compares with next time.
        m_rowIDs.append(id);
    }
}

void ShotCard::updateLocationButton()
{
    const bool has = m_shot.value().location.has_value();
    const int size = Symbols::sizeFor(Fonts::style(TextStyle::Body));
    m_locationButton->setIcon(Symbols::icon(has ? Symbol("location.fill") : Symbol("location"),
                                            has ? Colors::accent(this) : Colors::secondaryLabel(this), size));
    m_locationButton->setIconSize(QSize(size, size));
    const QString help = has ? QStringLiteral("Standort gesetzt — ändern oder entfernen")
                             : QStringLiteral("Standort für diesen Shot setzen");
    // The wording differs with and without a location, and it doubles as the accessible name
    // because the button shows only an icon.
    m_locationButton->setToolTip(help);
    m_locationButton->setAccessibleName(help);
}

void ShotCard::changeEvent(QEvent *event)
{
    // The icons are made with fixed colours, so a switch between light and dark needs them made
    // again.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    SurfaceWidget::changeEvent(event);
}

void ShotCard::applyColours()
{
    const int size = Symbols::sizeFor(Fonts::style(TextStyle::Body));
    m_camera->setColour(Colors::accent(this));
    m_laneButton->setIcon(Symbols::icon("tray.and.arrow.down", Colors::label(this), size));
    m_laneButton->setIconSize(QSize(size, size));
    m_deleteButton->setIcon(Symbols::icon("trash", Colors::red(), size));
    m_deleteButton->setIconSize(QSize(size, size));
    m_addButton->setIcon(Symbols::icon("plus", Colors::accent(this), size));
    m_addButton->setIconSize(QSize(size, size));
    // This icon depends on the shot as well as the palette, so it has its own function, shared
    // with follow(). The lane menu's checkmark is absent here because laneMenu() draws it afresh
    // at each opening.
    updateLocationButton();
}

} // namespace tsn
