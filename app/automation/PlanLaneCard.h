#pragma once
#include "app/kit/SurfaceWidget.h"

#include <QList>
#include <QUuid>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tsn {
class ShotCard;
class ShotPlanEditorModel;
class SymbolView;

// One lane of the shot-plan editor on the regular glass: its name, the number of its
// shots, "Lane starten" and the button that removes it, then a ShotCard per shot of the
// lane in plan order, and the menu that adds an empty or a live-recorded shot. Everything
// goes through the editor's model; the card follows the model's plan. GUI thread only.
class PlanLaneCard : public SurfaceWidget {
    Q_OBJECT
public:
    PlanLaneCard(ShotPlanEditorModel &model, const QUuid &laneID, QWidget *parent = nullptr);

    const QUuid &laneID() const { return m_laneID; }

    QLineEdit *nameField() const { return m_name; }
    QLabel *countLabel() const { return m_count; }
    // "Außerhalb geändert" while the lane has a change made outside that meets the
    // user's unsaved edit.
    QLabel *outsideMark() const { return m_outside; }
    QPushButton *runButton() const { return m_run; }
    QToolButton *removeButton() const { return m_remove; }
    QToolButton *addShotButton() const { return m_addShot; }
    QList<ShotCard *> shotCards() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void follow();
    void rebuildShots();
    void applyColours();

    ShotPlanEditorModel &m_model;
    QUuid m_laneID;
    // The shots shown, by id and by which of the shots with that id each is.
    struct ShownShot {
        QUuid id;
        int occurrence = 0;
        ShotCard *card = nullptr;
    };
    QList<ShownShot> m_shown;

    SymbolView *m_icon = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_outside = nullptr;
    QPushButton *m_run = nullptr;
    QToolButton *m_remove = nullptr;
    QToolButton *m_addShot = nullptr;
    QVBoxLayout *m_shotsLayout = nullptr;
};

} // namespace tsn
