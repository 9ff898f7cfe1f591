#pragma once
#include "core/XcodeProject.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tsn {

class AppModel;
class AutomationRunView;
class PlaceholderPane;
class RecorderView;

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
    // Opens the recorder; its saved shot joins the project's plan.
    QPushButton *recordButton() const { return m_record; }
    RecorderView *recordShot();

private:
    void showPlan();

    AppModel &m_model;
    XcodeProject m_project;
    PlaceholderPane *m_pane;
    QLabel *m_plan;
    QPushButton *m_start;
    QPushButton *m_record = nullptr;
};

} // namespace tsn
