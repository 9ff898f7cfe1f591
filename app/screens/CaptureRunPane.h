#pragma once
#include "core/XcodeProject.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tsn {

class AppModel;
class AutomationRunView;
class PlaceholderPane;

// The capture tab until the shot plan editor takes its place: what the tab will hold,
// the project's shot plan in one line ("tessarinstudio/shots.json"), and "Alle starten",
// which runs the whole plan on a simulator in the automation run view. GUI thread only.
class CaptureRunPane : public QWidget {
    Q_OBJECT
public:
    CaptureRunPane(AppModel &model, XcodeProject project, QWidget *parent = nullptr);

    void setProject(const XcodeProject &project);

    QPushButton *startButton() const { return m_start; }
    QLabel *planLabel() const { return m_plan; }
    // Reads the plan anew and opens the run view for it; nothing without a plan.
    AutomationRunView *startAll();

private:
    void showPlan();

    AppModel &m_model;
    XcodeProject m_project;
    PlaceholderPane *m_pane;
    QLabel *m_plan;
    QPushButton *m_start;
};

} // namespace tsn
