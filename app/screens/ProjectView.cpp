#include "app/screens/ProjectView.h"

#include "app/kit/Colors.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/model/AppModel.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {

// The project's name and folder above the tab's content, scrolling away with it.
class ProjectTitle : public QWidget {
public:
    ProjectTitle(ProjectScreenState &state, QWidget *parent) : QWidget(parent), m_state(state)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 12);
        column->setSpacing(4);
        m_name = Labels::plain(QString(), this);
        m_folder = new ElidedLabel(QString(), Qt::ElideMiddle, this);
        m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(m_name);
        column->addWidget(m_folder);
        connect(&state, &ProjectScreenState::projectChanged, this, &ProjectTitle::follow);
        applyStyle();
        follow();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            applyStyle();
        QWidget::changeEvent(event);
    }

private:
    void follow()
    {
        m_name->setText(m_state.project().name);
        m_folder->setFullText(m_state.project().url);
    }
    void applyStyle()
    {
        Labels::setStyle(m_name, Fonts::style(TextStyle::Title2, QFont::Bold), Colors::label(this));
        Labels::setStyle(m_folder, Fonts::style(TextStyle::Caption), Colors::tertiaryLabel(this));
    }

    ProjectScreenState &m_state;
    QLabel *m_name;
    ElidedLabel *m_folder;
};

} // namespace

ProjectView::ProjectView(const AppContext &context, ProjectTabs tabs, XcodeProject project, QWidget *parent)
    : QWidget(parent), m_context(context), m_tabs(std::move(tabs)), m_state(*context.model, std::move(project))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_state, &ProjectScreenState::tabChanged, this, &ProjectView::showTab);
    connect(&m_state, &ProjectScreenState::projectChanged, this, [this] {
        if (m_view.setProject)
            m_view.setProject(m_state.project());
    });
    connect(&m_state, &ProjectScreenState::effectivePlatformChanged, this, [this] {
        if (m_view.setPlatform)
            m_view.setPlatform(m_state.effectivePlatform());
    });
    showTab();
}

ProjectView::~ProjectView() = default;

void ProjectView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_state.isStarted())
        m_state.start();
}

void ProjectView::showTab()
{
    auto *bar = new ProjectTabBar(m_state);
    const ProjectTabInputs inputs{m_context, m_state.project(), m_state.effectivePlatform(), makeScrollAwayHeader(),
                                  bar};
    ProjectTabView next = m_tabs.make(m_state.tab())(inputs, this);
    // The old view may be the sender of this change (its tab picker): it goes once the
    // event is handled.
    if (QWidget *old = m_view.widget) {
        old->hide();
        old->deleteLater();
    }
    m_view = std::move(next);
    m_tabBar = bar;
    m_layout->addWidget(m_view.widget);
    m_view.widget->show(); // at once, not with the next round of the event loop
}

QWidget *ProjectView::makeScrollAwayHeader() { return new ProjectTitle(m_state, nullptr); }

} // namespace tsn
