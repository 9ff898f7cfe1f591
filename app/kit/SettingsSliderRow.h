#pragma once
#include "app/kit/Binding.h"
#include "app/kit/Symbol.h"

#include <QWidget>
#include <functional>

class QLabel;
class QSlider;

namespace tsn {
struct SettingsTheme;
class SymbolView;

// A number set with a slider: icon and title, the slider (tinted with the accent) and
// the captions of its two ends below it. The slider moves in steps of `step` from the
// lower end of the range (a step of 0 or less moves freely); it shows `value` and follows
// its changes, and the user's moves write the new value through it and emit edited().
// `onEditingChanged` hears true when the user takes hold of the slider and false when
// they let go. GUI thread only.
class SettingsSliderRow : public QWidget {
    Q_OBJECT
public:
    SettingsSliderRow(const QString &title, Symbol icon, Binding<double> value, double minimum, double maximum,
                      double step, const QString &minLabel, const QString &maxLabel,
                      std::function<void(bool)> onEditingChanged, QWidget *parent = nullptr);

    double value() const;
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double step() const { return m_step; }

    QSlider *slider() const { return m_slider; }
    QLabel *titleLabel() const { return m_title; }

Q_SIGNALS:
    // The user moved the slider; the binding holds the new value already.
    void edited(double value);

private:
    void applyTheme(const SettingsTheme &theme);
    void refresh();
    // Slider positions are whole numbers: the steps from the lower end.
    double valueAt(int position) const;
    int positionOf(double value) const;
    double stepSize() const;

    Binding<double> m_value;
    double m_minimum;
    double m_maximum;
    double m_step;
    std::function<void(bool)> m_onEditingChanged;
    bool m_refreshing = false;
    SymbolView *m_icon;
    QLabel *m_title;
    QSlider *m_slider;
    QWidget *m_captions;
};

} // namespace tsn
