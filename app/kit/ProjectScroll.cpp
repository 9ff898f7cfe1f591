#include "app/kit/ProjectScroll.h"

#include "app/kit/Divider.h"
#include "app/kit/SurfaceWidget.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tsn {

ProjectScroll::ProjectScroll(QWidget *scrollAway, QWidget *sticky, QWidget *content, QWidget *parent)
    : QScrollArea(parent), m_scrollAway(scrollAway), m_sticky(sticky), m_content(content), m_page(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *page = new QVBoxLayout(m_page);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    if (m_scrollAway)
        page->addWidget(m_scrollAway);

    // The header is a child of the page outside its layout, so that it can be moved down
    // with the scroll offset; the slot holds its place in the flow of the page. It is
    // created before the content is added, so that focus moves from the sticky part on
    // into the content.
    m_slot = new QWidget(m_page);
    page->addWidget(m_slot);
    m_header = new SurfaceWidget(SurfaceStyle::bar(), m_page);
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    const bool stretches = m_sticky->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    header->addWidget(m_sticky, 0, stretches ? Qt::Alignment() : Qt::AlignLeft);
    header->addWidget(new Divider(Qt::Horizontal, m_header));

    page->addWidget(m_content);
    page->addStretch(1);
    setWidget(m_page);

    m_page->installEventFilter(this);
    m_slot->installEventFilter(this);
    m_header->installEventFilter(this);
    placeHeader();
}

QWidget *ProjectScroll::stickyBars(QWidget *stickyTabBar, QWidget *bar)
{
    auto *sticky = new QWidget;
    auto *stack = new QVBoxLayout(sticky);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (stickyTabBar) {
        stack->addWidget(stickyTabBar);
        stack->addWidget(new Divider(Qt::Horizontal, sticky));
    }
    stack->addWidget(bar);
    // A tab bar that spans the width takes the tab's bar with it, whatever that bar
    // holds: else both would stop at the bar's natural width.
    if (stickyTabBar)
        sticky->setSizePolicy(stickyTabBar->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    return sticky;
}

QWidget *ProjectScroll::header() const { return m_header; }

bool ProjectScroll::isHeaderPinned() const { return verticalScrollBar()->value() > m_slot->y(); }

bool ProjectScroll::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
        placeHeader();
        break;
    default: break;
    }
    return QScrollArea::eventFilter(watched, event);
}

void ProjectScroll::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    placeHeader();
}

void ProjectScroll::placeHeader()
{
    const int width = m_page->width();
    const int height = m_header->hasHeightForWidth() ? m_header->heightForWidth(width) : m_header->sizeHint().height();
    if (m_slot->minimumHeight() != height || m_slot->maximumHeight() != height)
        m_slot->setFixedHeight(height);
    const int top = std::max(m_slot->y(), verticalScrollBar()->value());
    const QRect geometry(0, top, width, height);
    if (m_header->geometry() != geometry)
        m_header->setGeometry(geometry);
    if (m_page->children().constLast() != m_header)
        m_header->raise(); // above the content that scrolls beneath it
}

} // namespace tsn
