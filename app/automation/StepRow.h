#pragma once
#include "app/automation/ShotPlan.h"
#include "app/kit/Binding.h"
#include "app/kit/Symbol.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QMimeData;
class QToolButton;
class QVBoxLayout;

namespace tsn {
class StepTargetBadges;
class SymbolView;

// What the fields of a step row read and write. A write returns the whole new step:
// fields a kind lacks leave the step as it is, so no field changes a step's kind, with
// one exception: seconds make a wait step of any step (only wait rows show them).
namespace StepFields {
// The selector (accessibility identifier) of a tap, typeText or swipe step; empty for a wait.
QString identifier(const ShotStep &step);
ShotStep withIdentifier(const ShotStep &step, const QString &identifier);
QString text(const ShotStep &step);
ShotStep withText(const ShotStep &step, const QString &text);
double seconds(const ShotStep &step);
// Stored as given: no bounds, no rounding.
ShotStep withSeconds(const ShotStep &step, double seconds);
SwipeDirection direction(const ShotStep &step);
ShotStep withDirection(const ShotStep &step, SwipeDirection direction);

// "hand.tap", "keyboard", "clock", "hand.draw".
Symbol icon(const ShotStep &step);
// "hoch", "runter", "links", "rechts".
QString directionTitle(SwipeDirection direction);
// The user's way of writing seconds ("0,5" in German); nothing for a text that is not a
// finite number, which a plan cannot store.
std::optional<double> parseSeconds(const QString &text, const QLocale &locale);
QString formatSeconds(double seconds, const QLocale &locale);
} // namespace StepFields

// One step of a shot card: its kind, the fields the kind has, a pause menu and a delete
// button. It owns no data: it edits the step through `step` and leaves list work (insert,
// delete, move) to the card's actions. The whole row is a drag handle carrying `dragID`
// as plain text, and a drop target that hands the first dropped text to `drop`.
// GUI thread only.
class StepRow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> insertWaitBefore; // may be empty: its menu item does nothing
        std::function<void()> insertWaitAfter;  // may be empty
        std::function<void()> remove;
        std::function<void(const QString &)> drop;
    };

    StepRow(Binding<ShotStep> step, QString dragID, Actions actions, QWidget *parent = nullptr);

    QString dragID() const { return m_dragID; }
    // What a drag of this row carries, and the picture that follows the pointer.
    QMimeData *makeMimeData() const;
    QPixmap dragPreview() const;

    // The editors the step's kind shows; null when the kind has none.
    QLineEdit *identifierField() const { return m_identifier; }
    QLineEdit *textField() const { return m_text; }
    QLineEdit *secondsField() const { return m_seconds; }
    QComboBox *directionPicker() const { return m_direction; }
    StepTargetBadges *badges() const { return m_badges; }
    QToolButton *pauseButton() const { return m_pause; }
    QToolButton *deleteButton() const { return m_delete; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildEditor();
    void follow();
    QLineEdit *makeIdentifierField(QWidget *parent);
    void applyColours();

    Binding<ShotStep> m_step;
    QString m_dragID;
    Actions m_actions;
    std::size_t m_kind = std::variant_npos;
    QString m_targetLabel;
    std::optional<NormPoint> m_targetPoint;
    QPoint m_pressPos;
    bool m_pressed = false;

    SymbolView *m_handle = nullptr;
    SymbolView *m_icon = nullptr;
    QWidget *m_editor = nullptr;
    QVBoxLayout *m_editorSlot = nullptr;
    QLineEdit *m_identifier = nullptr;
    QLineEdit *m_text = nullptr;
    QLineEdit *m_seconds = nullptr;
    QComboBox *m_direction = nullptr;
    StepTargetBadges *m_badges = nullptr;
    QToolButton *m_pause = nullptr;
    QToolButton *m_delete = nullptr;
};

} // namespace tsn
