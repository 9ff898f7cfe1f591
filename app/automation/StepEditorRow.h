#pragma once
#include "app/automation/ShotPlan.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace tsn {

// One row of the recorder's step list: a drag handle, the kind's symbol, an inline editor
// for the kind's fields and a menu asking for a wait before or after the step. Every
// edit hands a whole new step of the same kind, with only that field changed, to
// `write`; the row keeps the value it last showed or wrote and nothing else. GUI thread.
class StepEditorRow : public QWidget {
    Q_OBJECT
public:
    using WriteAction = std::function<void(const ShotStep &step)>;
    using Action = std::function<void()>;

    StepEditorRow(ShotStep step, WriteAction write, Action onInsertWaitBefore = {}, Action onInsertWaitAfter = {},
                  QWidget *parent = nullptr);

    const ShotStep &step() const { return m_step; }

    // German kind titles and the swipe choices, in the picker's order.
    static QString kindTitle(const ShotStep &step);
    static QString directionTitle(SwipeDirection direction);
    // The seconds typed into a wait's field, read in the current locale: nothing for text
    // that is no number or a value that is not finite.
    static std::optional<double> parseSeconds(const QString &text);
    static QString secondsText(double seconds);

    QLineEdit *selectorField() const { return m_selector; }
    QLineEdit *textField() const { return m_text; }
    QLineEdit *secondsField() const { return m_seconds; }
    QComboBox *directionPicker() const { return m_direction; }
    QToolButton *waitMenuButton() const { return m_waitMenu; }
    QWidget *kindIcon() const { return m_kind; }

private:
    QWidget *buildEditor();
    void store(const ShotStep &step);

    ShotStep m_step;
    WriteAction m_write;
    Action m_before;
    Action m_after;
    QLineEdit *m_selector = nullptr;
    QLineEdit *m_text = nullptr;
    QLineEdit *m_seconds = nullptr;
    QComboBox *m_direction = nullptr;
    QToolButton *m_waitMenu = nullptr;
    QWidget *m_kind = nullptr;
};

} // namespace tsn
