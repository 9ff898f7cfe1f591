#pragma once
#include <QList>
#include <QWidget>

class QHBoxLayout;

namespace tsn {

class ActivitySpinner;
class ProjectScreenState;
class SegmentedPicker;

// The pinned bar of the project screen: the tab picker "Bereich" with the agent-working
// indicator over its trailing edge, a divider, and the action row, which starts with
// the platform picker of a project with two or more platforms; divider and action row
// stay hidden while the row holds no widget. It follows the screen's state and writes
// the user's choices back into it. `state` must outlive the bar. GUI thread only.
class ProjectTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int actionSpacing = 12;

    explicit ProjectTabBar(ProjectScreenState &state, QWidget *parent = nullptr);

    SegmentedPicker *tabPicker() const { return m_tabs; }
    // Shown while an agent works in the project.
    ActivitySpinner *agentIndicator() const { return m_indicator; }
    // The platform picker; null while the project has fewer than two platforms.
    SegmentedPicker *platformPicker() const { return m_platforms; }
    // The row below the divider, for the screen's actions.
    QHBoxLayout *actionRow() const { return m_actions; }
    // The divider and the action row.
    QWidget *actionBar() const { return m_actionBar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followTab();
    void followAgents();
    void rebuildPlatformPicker();
    void followPlatform();
    void updateActionBar();

    ProjectScreenState &m_state;
    SegmentedPicker *m_tabs = nullptr;
    ActivitySpinner *m_indicator = nullptr;
    QWidget *m_actionBar = nullptr;
    QHBoxLayout *m_actions = nullptr;
    SegmentedPicker *m_platforms = nullptr;
    QList<int> m_shownPlatforms; // the platforms the picker offers, as their order in AppPlatform
};

} // namespace tsn
