#pragma once
#include "app/automation/ShotPlan.h"
#include "app/kit/Binding.h"
#include "app/kit/SurfaceWidget.h"

#include <QPointer>
#include <functional>

class QLineEdit;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace tsn {
class SimulatorLocationSheet;
class StepRow;
class SymbolView;

// One shot of a plan's lane on the regular glass: its name, the lane it belongs to, its
// own simulated location and its steps, which the user adds from a menu, edits in their
// rows, reorders by dragging one row onto another, pads with pauses and deletes. Every
// change goes through `shot`; `onDelete` removes the shot from the plan. GUI thread only.
class ShotCard : public SurfaceWidget {
    Q_OBJECT
public:
    enum class NewStep { Tap, TypeText, Wait, Swipe };

    ShotCard(Binding<Shot> shot, QList<Lane> lanes, std::function<void()> onDelete, QWidget *parent = nullptr);

    // The plan's lanes, read only; the lane menu shows only when there are two or more.
    void setLanes(QList<Lane> lanes);
    const QList<Lane> &lanes() const { return m_lanes; }

    // Operations, all through the binding.
    void moveShot(const QUuid &laneID);
    void addStep(NewStep kind);
    // A new wait of 1 s before (or after) the step `id`; nothing when it is not there.
    void insertWait(const QUuid &id, bool after);
    void deleteStep(const QUuid &id);
    // Moves the step whose id is `droppedText` to the place of `target`: after it when
    // dragged down, before it when dragged up. Text naming no step of this shot (a step
    // of another card) changes nothing.
    void dropStep(const QString &droppedText, const QUuid &target);
    void applyLocation(double latitude, double longitude);
    void clearLocation();

    // Moves the item at `from` to where the item at `to` stood.
    static void moveStep(QList<ShotStepItem> &steps, qsizetype from, qsizetype to);
    static ShotStep makeStep(NewStep kind);
    static constexpr double defaultLatitude = 37.3349;
    static constexpr double defaultLongitude = -122.009;

    // Opens the location sheet on the shot's point (or the default point); null while closed.
    SimulatorLocationSheet *openLocationSheet();
    SimulatorLocationSheet *locationSheet() const { return m_sheet; }
    bool isShowingLocation() const { return !m_sheet.isNull(); }

    QLineEdit *nameField() const { return m_name; }
    QToolButton *laneButton() const { return m_laneButton; }
    // The lane menu as it shows now: one action per lane, the shot's own checked.
    QMenu *laneMenu();
    QToolButton *locationButton() const { return m_locationButton; }
    QToolButton *deleteButton() const { return m_deleteButton; }
    QToolButton *addStepButton() const { return m_addButton; }
    QList<StepRow *> rows() const { return m_rows; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void follow();
    void rebuildRows();
    void updateLocationButton();
    void applyColours();
    void change(const std::function<void(Shot &)> &edit);

    Binding<Shot> m_shot;
    QList<Lane> m_lanes;
    std::function<void()> m_onDelete;
    QList<QUuid> m_rowIDs;
    QList<StepRow *> m_rows;
    QPointer<SimulatorLocationSheet> m_sheet;

    QLineEdit *m_name = nullptr;
    QToolButton *m_laneButton = nullptr;
    QToolButton *m_locationButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_addButton = nullptr;
    SymbolView *m_camera = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};

} // namespace tsn
