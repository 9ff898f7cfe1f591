/*
 * Shows one lane of the plan as a card with its name, its number of shots, buttons to run and
 * remove it, and a ShotCard for each shot the lane shows. The model holds the plan; the card keeps
 * the lane's id and, in m_shown, which cards stand for which shots. Actions and edits go to the
 * model, and its signals lead to follow(), which reads everything again. rebuildShots() then
 * matches the existing cards to the plan, so that a shot keeps its card across changes.
 */
#include "app/automation/PlanLaneCard.h"

#include "app/automation/ShotCard.h"
#include "app/automation/ShotPlanEditorModel.h"
#include "app/automation/SimulatorLocationSheet.h"
#include "app/kit/BoundLineEdit.h"
#include "app/kit/ButtonColours.h"
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/OutsideChange.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"

#include <QEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace tsn {

namespace {

// The index of the `occurrence`-th shot (counting from 0) whose id is `id`; -1 without one.
qsizetype shotIndex(const QList<Shot> &shots, const QUuid &id, int occurrence)
{
    // `seen` counts matching ids only, because && skips the increment otherwise. With the ids A,
    // B, A and occurrence 1, the first A raises it to 1 and the second A returns index 2.
    int seen = 0;
    for (qsizetype i = 0; i < shots.size(); ++i) {
        if (shots[i].id == id && seen++ == occurrence)
            return i;
    }
    return -1;
}

// Gives a binding its way to watch the plan: a function that connects `onChange` to planChanged().
// The connection ends with `context` or with the model, whichever goes first; if the model is
// already gone, an empty connection comes back.
template <typename T>
typename Binding<T>::Observer followPlan(const QPointer<ShotPlanEditorModel> &model)
{
    return [model](QObject *context, std::function<void()> onChange) {
        if (!model)
            return QMetaObject::Connection();
        return QObject::connect(model.data(), &ShotPlanEditorModel::planChanged, context, std::move(onChange));
    };
}

// One shot of the plan, found by its id and by which of the shots with that id it is, so
// that shots that share an id each keep their card.
Binding<Shot> shotBinding(ShotPlanEditorModel &model, const QUuid &id, int occurrence)
{
    // The lambdas hold a guarded pointer, not the reference, since the binding can be used after
    // the model is gone. Reading then gives an empty shot that keeps its id, and writing does
    // nothing.
    const QPointer<ShotPlanEditorModel> guarded(&model);
    return Binding<Shot>(
        [guarded, id, occurrence] {
            if (!guarded)
                return Shot{id, {}, {}, {}, {}};
            const QList<Shot> &shots = guarded->plan().shots;
            const qsizetype index = shotIndex(shots, id, occurrence);
            // A deleted shot's card is on its way out; it reads an empty shot meanwhile.
            return index >= 0 ? shots[index] : Shot{id, {}, {}, {}, {}};
        },
        [guarded, id, occurrence](const Shot &shot) {
            if (!guarded)
                return;
            // Changes a copy of the plan and hands it back whole through setPlan(). The index is
            // looked up anew for each write, because shots may have moved or gone since the last
            // one; a write to a shot that is gone is dropped.
            ScreenshotPlan plan = guarded->plan();
            const qsizetype index = shotIndex(plan.shots, id, occurrence);
            if (index < 0)
                return;
            plan.shots[index] = shot;
            guarded->setPlan(plan);
        },
        followPlan<Shot>(guarded));
}

// Finds the lane by id at each read, so the name follows the lane when lanes change places. A lane
// that is gone reads as an empty name. Writing goes through renameLane() instead of replacing the
// plan.
Binding<QString> laneNameBinding(ShotPlanEditorModel &model, const QUuid &laneID)
{
    const QPointer<ShotPlanEditorModel> guarded(&model);
    return Binding<QString>(
        [guarded, laneID] {
            if (!guarded)
                return QString();
            for (const Lane &lane : guarded->plan().lanes) {
                if (lane.id == laneID)
                    return lane.name;
            }
            return QString();
        },
        [guarded, laneID](const QString &name) {
            if (guarded)
                guarded->renameLane(laneID, name);
        },
        followPlan<QString>(guarded));
}

QToolButton *plainToolButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A card that leaves from inside one of its own handlers (its delete button, its lane
// menu) must outlive that handler.
void retire(QWidget *widget)
{
    // Hiding takes the card out of view at once, while the deletion waits until control is back in
    // the event loop.
    widget->hide();
    widget->deleteLater();
}

} // namespace

PlanLaneCard::PlanLaneCard(ShotPlanEditorModel &model, const QUuid &laneID, QWidget *parent)
    : SurfaceWidget(SurfaceStyle::glass(18), parent), m_model(model), m_laneID(laneID)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    const QFont headline = Fonts::style(TextStyle::Headline);
    // The colour is left invalid here; applyColours() sets it below and again on each palette
    // change.
    m_icon = new SymbolView("square.stack.3d.up.fill", QColor(), Symbols::sizeFor(headline), this);
    header->addWidget(m_icon);
    m_name = boundLineEdit(laneNameBinding(model, laneID), QStringLiteral("Lane-Name"), this);
    m_name->setAccessibleName(QStringLiteral("Lane-Name"));
    m_name->setFont(headline);
    m_name->setMaximumWidth(240);
    m_name->setMinimumWidth(160);
    header->addWidget(m_name);
    m_count = Labels::plain(QString(), this);
    header->addWidget(m_count);
    m_outside = Labels::plain(OutsideChange::changedOutsideMark(), this);
    header->addWidget(m_outside);
    header->addSpacing(8);
    header->addStretch(1);
    m_run = new QPushButton(QStringLiteral("Lane starten"), this);
    m_run->setAutoDefault(false);
    m_run->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_run, &QPushButton::clicked, this, [this] {
        // The lane is looked up at the click, so runLane() gets its current content; if it is
        // gone, nothing happens. Returning right after the call also keeps the loop from going on
        // over a list that the call may have changed.
        for (const Lane &lane : m_model.plan().lanes) {
            if (lane.id == m_laneID) {
                m_model.runLane(lane);
                return;
            }
        }
    });
    header->addWidget(m_run);
    m_remove = plainToolButton(this);
    m_remove->setAccessibleName(QStringLiteral("Lane entfernen"));
    connect(m_remove, &QToolButton::clicked, this, [this] { m_model.removeLane(m_laneID); });
    header->addWidget(m_remove);
    column->addLayout(header);

    // A layout of its own for the shot cards, so that rebuildShots() can empty and refill it while
    // the header above and the add button below stay put.
    m_shotsLayout = new QVBoxLayout;
    m_shotsLayout->setContentsMargins(0, 0, 0, 0);
    m_shotsLayout->setSpacing(12);
    column->addLayout(m_shotsLayout);

    m_addShot = plainToolButton(this);
    m_addShot->setText(QStringLiteral("Shot hinzufügen"));
    m_addShot->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button has no action of its own, so a plain click opens the menu.
    m_addShot->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_addShot);
    menu->addAction(QStringLiteral("Leerer Shot"), this, [this] { m_model.addEmptyShot(m_laneID); });
    menu->addAction(QStringLiteral("Live aufnehmen"), this, [this] {
        // recordShot() takes the lane itself and not its id, hence the same lookup as for the run
        // button.
        for (const Lane &lane : m_model.plan().lanes) {
            if (lane.id == m_laneID) {
                m_model.recordShot(lane);
                return;
            }
        }
    });
    m_addShot->setMenu(menu);
    column->addWidget(m_addShot, 0, Qt::AlignLeft);

    applyColours();
    // Fills the card the first time; the connections below serve later changes. One slot is enough
    // for all three signals because follow() depends on none of their details.
    follow();
    connect(&model, &ShotPlanEditorModel::planChanged, this, &PlanLaneCard::follow);
    connect(&model, &ShotPlanEditorModel::projectChanged, this, &PlanLaneCard::follow);
    connect(&model, &ShotPlanEditorModel::changedOutsideChanged, this, &PlanLaneCard::follow);
}

QList<ShotCard *> PlanLaneCard::shotCards() const
{
    QList<ShotCard *> cards;
    for (const ShownShot &shown : m_shown)
        cards.append(shown.card);
    return cards;
}

void PlanLaneCard::follow()
{
    // Comes first, as the count below is taken from m_shown.
    rebuildShots();
    const qsizetype count = m_shown.size();
    m_count->setText(QString::number(count));
    m_outside->setVisible(m_model.laneChangedOutside(m_laneID));
    m_run->setEnabled(m_model.canRunLane(m_laneID));
    // The answer sets both the button and its tooltip, which explains why the button is disabled
    // when no lane may be removed.
    const bool removable = m_model.canRemoveLane();
    m_remove->setEnabled(removable);
    m_remove->setToolTip(removable ? QStringLiteral("Lane entfernen (Shots wandern in die erste Lane)")
                                   : QStringLiteral("Die letzte Lane bleibt"));
}

// Works in four steps: list the shots this lane shows, give them the cards they already have,
// retire the cards left over, and create the missing ones. The layout is refilled only when the
// row of cards has changed.
void PlanLaneCard::rebuildShots()
{
    const ScreenshotPlan &plan = m_model.plan();
    QList<ShownShot> wanted;
    QHash<QUuid, int> seen;
    for (const Shot &shot : plan.shots) {
        // Counted over the whole plan, before the lane filter, because shotIndex() counts that way
        // too. If two shots share an id and only the second is shown here, its occurrence is 1;
        // counting after the filter would give 0 and bind the card to the other shot.
        const int occurrence = seen[shot.id]++;
        if (plan.showsShot(shot, m_laneID))
            wanted.append(ShownShot{shot.id, occurrence, nullptr});
    }

    const auto sameKey = [](const ShownShot &a, const ShownShot &b) {
        return a.id == b.id && a.occurrence == b.occurrence;
    };
    // A copy from which each matched card is taken out, so that no card is given twice and what
    // remains belongs to shots this lane no longer shows.
    QList<ShownShot> previous = m_shown;
    for (ShownShot &entry : wanted) {
        const auto found = std::find_if(previous.begin(), previous.end(),
                                        [&](const ShownShot &old) { return sameKey(old, entry); });
        if (found != previous.end()) {
            entry.card = found->card;
            previous.erase(found);
        }
    }
    for (const ShownShot &gone : previous)
        retire(gone.card);

    // Must run before m_shown is replaced. With cards a, b shown, a wanted list of a, b is the
    // same; b, a or a alone is not. A new shot has no card yet and so differs from every old
    // entry, and the four-iterator form also handles unequal lengths.
    const bool sameOrder = std::equal(wanted.begin(), wanted.end(), m_shown.begin(), m_shown.end(),
                                      [](const ShownShot &a, const ShownShot &b) { return a.card == b.card; });
    for (ShownShot &entry : wanted) {
        if (entry.card) {
            // A kept card reads its shot through its binding, but the lanes were handed over at
            // creation and must be renewed.
            entry.card->setLanes(plan.lanes);
            continue;
        }
        const QUuid id = entry.id;
        // The callback captures a guarded pointer and the id by value, so it depends neither on
        // this card nor on `entry`, a reference into the local list.
        entry.card = new ShotCard(shotBinding(m_model, id, entry.occurrence), plan.lanes,
                                  [model = QPointer<ShotPlanEditorModel>(&m_model), id] {
                                      if (model)
                                          model->deleteShot(id);
                                  },
                                  this);
    }
    m_shown = wanted;
    // A change that only edits shots ends here, and the cards keep their places in the layout.
    if (sameOrder)
        return;
    // addWidget() appends, so a new order needs the cards out first. removeWidget() neither
    // deletes a card nor changes its parent, and it does nothing for a new card that is not in the
    // layout yet.
    for (const ShownShot &entry : std::as_const(m_shown))
        m_shotsLayout->removeWidget(entry.card);
    for (const ShownShot &entry : std::as_const(m_shown)) {
        m_shotsLayout->addWidget(entry.card);
        // A child created after its parent became visible stays hidden until it is shown.
        entry.card->show();
    }
}

void PlanLaneCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    SurfaceWidget::changeEvent(event);
}

// The icons receive their colour as an argument when they are made, so a palette change needs new
// ones. The constructor calls this once for the first look, and changeEvent() does so afterwards.
void PlanLaneCard::applyColours()
{
    const int size = Symbols::sizeFor(Fonts::style(TextStyle::Body));
    m_icon->setColour(Colors::accent(this));
    Labels::setStyle(m_count, Fonts::style(TextStyle::Caption, QFont::Normal, FontDesign::Monospaced),
                     Colors::secondaryLabel(this));
    Labels::setStyle(m_outside, Fonts::style(TextStyle::Caption, QFont::DemiBold), Colors::orange());
    m_run->setIcon(Symbols::icon("play.fill", palette().color(QPalette::HighlightedText), size));
    ButtonColours::prominent(m_run);
    m_remove->setIcon(Symbols::icon("trash", Colors::red(), size));
    m_remove->setIconSize(QSize(size, size));
    m_addShot->setIcon(Symbols::icon("plus.circle.fill", Colors::accent(this), size));
    m_addShot->setIconSize(QSize(size, size));
}

} // namespace tsn
