#pragma once
#include "app/marketing/MarketingRunModel.h"

#include <QWidget>

class QLabel;

namespace tsn {

class ActivitySpinner;
class FractionBar;
class PlainSymbolButton;
class SpringAnimation;
class SurfaceWidget;

// The panel above the run status bar while a marketing run works: a spinner and
// "Übersetze <language> …" while it translates, a bar and "Erzeuge <done>/<total> …"
// while it renders, and a button that cancels the run. It fades in when the run leaves
// the idle phase and out when it comes back to it. `run` must outlive the panel.
// GUI thread only.
class MarketingRunPanel : public QWidget {
    Q_OBJECT
public:
    explicit MarketingRunPanel(MarketingRunModel &run, QWidget *parent = nullptr);

    // Shows `phase` (the run's phase is shown from the start and on every change).
    void showPhase(const MarketingRunModel::Phase &phase);
    // False while idle, also during the fade-out.
    bool isPresented() const { return m_presented; }

    // "Übersetze <name> …", "Erzeuge <done>/<total> …", or nothing while idle.
    static QString text(const MarketingRunModel::Phase &phase);

    SurfaceWidget *capsule() const { return m_capsule; }
    ActivitySpinner *spinner() const { return m_spinner; }
    FractionBar *bar() const { return m_bar; }
    QLabel *label() const { return m_label; }
    PlainSymbolButton *cancelButton() const { return m_cancel; }

    static constexpr int barWidth = 160;

private:
    void present(bool presented);

    SurfaceWidget *m_capsule;
    ActivitySpinner *m_spinner;
    FractionBar *m_bar;
    QLabel *m_label;
    PlainSymbolButton *m_cancel;
    SpringAnimation *m_fade;
    bool m_presented = false;
};

} // namespace tsn
