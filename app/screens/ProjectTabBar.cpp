/*
 * Lays out the tab picker, the agent indicator and the action row, and keeps them in step with one
 * ProjectScreenState. A click goes to the state through setTab() or choosePlatform(), and the
 * state's signals come back to the follow functions, which set the picker's index. ProjectView
 * builds one bar for each tab view it makes, all on the same state, so a choice made in one bar
 * reaches the others too. Widgets join the action row from outside, so an event filter on the row
 * decides when it is shown.
 */
#include "app/screens/ProjectTabBar.h"

#include "app/kit/Colors.h"
#include "app/kit/Divider.h"
#include "app/kit/SegmentedPicker.h"
#include "app/runs/ActivitySpinner.h"
#include "app/screens/ProjectScreenState.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int sideMargin = 16;
constexpr int indicatorSize = 12;
constexpr int indicatorTrailingPadding = 10;

// A segment's index is the tab's position in allCases<ProjectTab>(). The click handler and
// followTab() translate between index and tab by that position, so the segments must keep this
// order without gaps.
QList<SegmentedPicker::Segment> tabSegments()
{
    QList<SegmentedPicker::Segment> segments;
    for (ProjectTab tab : allCases<ProjectTab>())
        segments.append({rawValue(tab), std::nullopt});
    return segments;
}

Symbol platformSymbol(AppPlatform platform) { return platform == AppPlatform::MacOS ? Symbol("macbook") : Symbol("iphone"); }
} // namespace

ProjectTabBar::ProjectTabBar(ProjectScreenState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The tab row; the indicator lies over the picker's trailing edge and lets clicks through.
    auto *tabRow = new QGridLayout;
    tabRow->setContentsMargins(sideMargin, 8, sideMargin, 8);
    m_tabs = new SegmentedPicker(QStringLiteral("Bereich"), tabSegments(), this);
    tabRow->addWidget(m_tabs, 0, 0);
    auto *overlay = new QHBoxLayout;
    overlay->setContentsMargins(0, 0, indicatorTrailingPadding, 0);
    overlay->addStretch(1);
    m_indicator = new ActivitySpinner(indicatorSize, this);
    m_indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_indicator->setAccessibleName(QStringLiteral("Ein Agent arbeitet gerade in diesem Projekt"));
    overlay->addWidget(m_indicator, 0, Qt::AlignVCenter);
    // The same cell as the picker, so the two overlap instead of sharing the width; the indicator
    // is the later sibling and is therefore drawn on top.
    tabRow->addLayout(overlay, 0, 0);
    column->addLayout(tabRow);

    m_actionBar = new QWidget(this);
    auto *actionColumn = new QVBoxLayout(m_actionBar);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(0);
    actionColumn->addWidget(new Divider(Qt::Horizontal, m_actionBar));
    auto *actions = new QWidget(m_actionBar);
    m_actions = new QHBoxLayout(actions);
    m_actions->setContentsMargins(sideMargin, 10, sideMargin, 10);
    m_actions->setSpacing(actionSpacing);
    // The stretch must stay the row's last item: ProjectView inserts its actions at count() - 1,
    // and the platform picker goes in at 0.
    m_actions->addStretch(1);
    actionColumn->addWidget(actions);
    actions->installEventFilter(this);
    column->addWidget(m_actionBar);
    // As high as its rows need at the width it gets: the action row may break in two.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    connect(m_tabs, &SegmentedPicker::activated, this,
            [this](int index) { m_state.setTab(allCases<ProjectTab>()[std::size_t(index)]); });
    connect(&state, &ProjectScreenState::tabChanged, this, &ProjectTabBar::followTab);
    connect(&state, &ProjectScreenState::agentWorkingChanged, this, &ProjectTabBar::followAgents);
    connect(&state, &ProjectScreenState::projectChanged, this, &ProjectTabBar::rebuildPlatformPicker);
    connect(&state, &ProjectScreenState::effectivePlatformChanged, this, &ProjectTabBar::followPlatform);
    followTab();
    followAgents();
    rebuildPlatformPicker();
    updateActionBar();
}

bool ProjectTabBar::eventFilter(QObject *watched, QEvent *event)
{
    // A widget joins the row's layout just after it becomes the row's child.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
        QMetaObject::invokeMethod(this, &ProjectTabBar::updateActionBar, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void ProjectTabBar::updateActionBar()
{
    const QWidget *row = m_actions->parentWidget();
    bool filled = false;
    // isHidden() tells whether the child itself is hidden. isVisible() would also be false while
    // m_actionBar is hidden, and the bar could then not come back.
    for (const QWidget *child : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        filled = filled || !child->isHidden();
    m_actionBar->setVisible(filled);
}

void ProjectTabBar::followTab()
{
    const auto tabs = allCases<ProjectTab>();
    m_tabs->setCurrentIndex(int(std::find(tabs.begin(), tabs.end(), m_state.tab()) - tabs.begin()));
    // The indicator's colour depends on the chosen tab, not just on the agents.
    followAgents();
}

void ProjectTabBar::followAgents()
{
    // Over the chosen segment the spinner takes the text colour, over the others the
    // dimmer colour of their labels: white would vanish on the light unselected segments.
    m_indicator->setColour(m_state.tab() == ProjectTab::Agent ? Colors::label(this) : Colors::secondaryLabel(this));
    m_indicator->setVisible(m_state.isAgentWorking());
}

// Replaces the picker only when the platforms or their order differ from those shown, so a rescan
// with the same list keeps the widget. One platform leaves `wanted` empty: without a picker
// nothing happens, while a picker left from a project with two platforms is deleted, since the
// lists differ.
void ProjectTabBar::rebuildPlatformPicker()
{
    const QList<AppPlatform> &platforms = m_state.project().platforms;
    QList<int> wanted;
    if (platforms.size() >= 2) {
        for (AppPlatform platform : platforms)
            wanted.append(int(platform));
    }
    if (wanted == m_shownPlatforms && (m_platforms != nullptr) == !wanted.isEmpty())
        return;
    delete m_platforms;
    m_platforms = nullptr;
    m_shownPlatforms = wanted;
    if (!wanted.isEmpty()) {
        QList<SegmentedPicker::Segment> segments;
        for (AppPlatform platform : platforms)
            segments.append({rawValue(platform), platformSymbol(platform)});
        m_platforms = new SegmentedPicker(QStringLiteral("Plattform"), segments, m_actions->parentWidget());
        m_platforms->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_platforms->setToolTip(QStringLiteral("Plattform wählen: Screenshots und Metadaten je Plattform getrennt"));
        m_actions->insertWidget(0, m_platforms);
        connect(m_platforms, &SegmentedPicker::activated, this, [this](int index) {
            // The list is read at the click and the index checked against it, because the segments
            // were made from an earlier reading.
            const QList<AppPlatform> &offered = m_state.project().platforms;
            if (index >= 0 && index < offered.size())
                m_state.choosePlatform(offered.at(index));
        });
    }
    followPlatform();
    updateActionBar();
}

void ProjectTabBar::followPlatform()
{
    if (!m_platforms)
        return;
    const AppPlatform shown = m_state.effectivePlatform().value_or(AppPlatform::MacOS);
    // With MacOS second in the list this selects segment 1; a platform that is not in the list
    // gives -1.
    m_platforms->setCurrentIndex(int(m_state.project().platforms.indexOf(shown)));
}

} // namespace tsn
