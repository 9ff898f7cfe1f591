#pragma once
#include <QScrollArea>

namespace tsn {
class SurfaceWidget;

// The vertical scroll container of the project screens: a part that scrolls away, a
// sticky part that pins to the top of the visible area once the page has scrolled up to
// it, and the page's content below. The sticky part sits with a divider under it on the
// bar surface, which spans the full width. The container takes ownership of the parts;
// `scrollAway` may be null. GUI thread only.
class ProjectScroll : public QScrollArea {
    Q_OBJECT
public:
    ProjectScroll(QWidget *scrollAway, QWidget *sticky, QWidget *content, QWidget *parent = nullptr);

    // The sticky part of a tab: the project screen's tab bar (when given) with a divider
    // under it, then the tab's own bar, without spacing; as wide as the tab bar wants to
    // be. Takes ownership of both.
    static QWidget *stickyBars(QWidget *stickyTabBar, QWidget *bar);

    QWidget *scrollAway() const { return m_scrollAway; }
    QWidget *sticky() const { return m_sticky; }
    QWidget *content() const { return m_content; }
    // The pinned header: the sticky part and its divider on the bar surface.
    QWidget *header() const;
    // True while the header is held at the top of the visible area, over the content.
    bool isHeaderPinned() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void placeHeader();

    QWidget *m_scrollAway;
    QWidget *m_sticky;
    QWidget *m_content;
    QWidget *m_page;
    QWidget *m_slot; // keeps the header's place in the page's layout
    SurfaceWidget *m_header;
};

} // namespace tsn
