#pragma once
#include "app/kit/Binding.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace tsn {

// A number with − and + buttons: the label shows the bound value in plain digits and
// follows its changes; a button writes the value one step down or up, kept within
// [minimum, maximum], and is disabled where that bound is reached. Showing the stepper
// writes nothing, so a value stored outside the range stays until the user steps.
// GUI thread only.
class SettingsStepper : public QWidget {
    Q_OBJECT
public:
    SettingsStepper(Binding<int> value, int minimum, int maximum, QWidget *parent = nullptr);

    QLabel *valueLabel() const { return m_label; }
    QToolButton *decrementButton() const { return m_down; }
    QToolButton *incrementButton() const { return m_up; }

private:
    void step(int by);
    void refresh();

    Binding<int> m_value;
    int m_minimum;
    int m_maximum;
    QLabel *m_label;
    QToolButton *m_down;
    QToolButton *m_up;
};

} // namespace tsn
