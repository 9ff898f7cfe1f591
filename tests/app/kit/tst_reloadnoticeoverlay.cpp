// The notice after a reload from outside: it floats at the trailing end under the view's
// bar (or inside a pane's top), moves nothing in the view when it comes and goes, lets
// clicks through to what lies beneath, and follows the bar as the page scrolls.
#include "app/kit/OutsideChange.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/ReloadNoticeOverlay.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tsn;
using namespace tsn::test;

namespace {

// A view as the screens build them: a bar on top, then a form whose first control sits
// right under the bar, where the notice hangs.
struct FormView {
    QWidget host;
    QWidget *bar;
    QPushButton *first;
    ReloadNoticeOverlay *notice;

    FormView()
    {
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        bar = new QWidget;
        bar->setFixedHeight(44);
        column->addWidget(bar);
        first = new QPushButton(QStringLiteral("Übernehmen"));
        first->setMinimumWidth(400);
        column->addWidget(first);
        for (const char *name : {"Name", "Untertitel", "Schlüsselwörter"}) {
            column->addWidget(new QLabel(QString::fromUtf8(name)));
            column->addWidget(new QLineEdit);
        }
        column->addStretch(1);
        notice = new ReloadNoticeOverlay(&host, bar);
        host.resize(620, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        settleLayouts();
    }

    // Every widget of the view but the notice, with its place in the view.
    QList<QPair<QWidget *, QRect>> places() const
    {
        QList<QPair<QWidget *, QRect>> result;
        for (QWidget *widget : host.findChildren<QWidget *>()) {
            if (widget != notice && !notice->isAncestorOf(widget))
                result.append({widget, QRect(widget->mapTo(&host, QPoint(0, 0)), widget->size())});
        }
        return result;
    }
};

} // namespace

class ReloadNoticeOverlayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showingAndHidingMovesNothing();
    void clicksGoThrough();
    void followsTheBarAsThePageScrolls_data();
    void followsTheBarAsThePageScrolls();
    void insideAPaneBesideAnother();
    void longTextWrapsInsideANarrowView();
};

void ReloadNoticeOverlayTest::showingAndHidingMovesNothing()
{
    FormView view;
    const auto before = view.places();
    QVERIFY(!view.notice->isVisible());

    view.notice->setText(OutsideChange::reloadedNotice());
    settleLayouts();
    QVERIFY(view.notice->isVisible());
    QCOMPARE(view.notice->text(), OutsideChange::reloadedNotice());
    QCOMPARE(view.places(), before);
    // Under the bar at its trailing end, and on top of the form.
    const QRect capsule = view.notice->capsuleGeometry();
    QCOMPARE(capsule.top(), view.bar->geometry().bottom() + 1 + ReloadNoticeOverlay::gap);
    QCOMPARE(capsule.right() + 1, view.bar->geometry().right() + 1 - ReloadNoticeOverlay::inset);
    QCOMPARE(view.host.children().constLast(), static_cast<QObject *>(view.notice));
    TSN_VERIFY_LAYOUT(&view.host);
    shoot(&view.host, QStringLiteral("reload-notice-overlay"));

    view.notice->setText(QString());
    settleLayouts();
    QVERIFY(!view.notice->isVisible());
    QVERIFY(view.notice->text().isEmpty());
    QCOMPARE(view.places(), before);
}

void ReloadNoticeOverlayTest::clicksGoThrough()
{
    FormView view;
    view.notice->setText(OutsideChange::reloadedNotice());
    settleLayouts();
    const QPoint centre = view.notice->capsuleGeometry().center();
    QVERIFY(view.first->geometry().contains(centre)); // the notice lies over the button
    QSignalSpy clicked(view.first, &QPushButton::clicked);
    // Through the window, as the platform delivers a click.
    QTest::mouseClick(view.host.windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(clicked.count(), 1);
}

void ReloadNoticeOverlayTest::followsTheBarAsThePageScrolls_data()
{
    QTest::addColumn<int>("scrolled");
    QTest::newRow("page at the top") << 0;
    QTest::newRow("bar pinned") << 300;
}

void ReloadNoticeOverlayTest::followsTheBarAsThePageScrolls()
{
    QFETCH(int, scrolled);
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto *header = new QWidget;
    header->setFixedHeight(120);
    auto *bar = new QWidget;
    bar->setFixedHeight(40);
    auto *content = new QWidget;
    content->setFixedHeight(1200);
    auto *scroll = new ProjectScroll(header, bar, content, &host);
    column->addWidget(scroll);
    ReloadNoticeOverlay notice(&host, scroll->header());
    host.resize(500, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    notice.setText(OutsideChange::reloadedNotice());
    scroll->verticalScrollBar()->setValue(scrolled);
    settleLayouts();
    QCOMPARE(scroll->isHeaderPinned(), scrolled > 0);
    const QRect pinned(scroll->header()->mapTo(&host, QPoint(0, 0)), scroll->header()->size());
    QCOMPARE(notice.capsuleGeometry().top(), pinned.bottom() + 1 + ReloadNoticeOverlay::gap);
    // Clear of the scroll bar, which the bar does not span.
    QCOMPARE(notice.capsuleGeometry().right(), pinned.right() - ReloadNoticeOverlay::inset);
    QVERIFY(pinned.right() < scroll->verticalScrollBar()->mapTo(&host, QPoint(0, 0)).x());
}

void ReloadNoticeOverlayTest::insideAPaneBesideAnother()
{
    // A preview beside a settings column: the notice sits in the preview's top corner,
    // clear of the column.
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *pane = new QWidget;
    row->addWidget(pane, 1);
    auto *column = new QWidget;
    column->setFixedWidth(360);
    row->addWidget(column);
    ReloadNoticeOverlay notice(&host, pane, ReloadNoticeOverlay::Placement::Inside);
    host.resize(1040, 600);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    notice.setText(OutsideChange::reloadedNotice());
    settleLayouts();
    const QRect capsule = notice.capsuleGeometry();
    QCOMPARE(capsule.top(), pane->y() + ReloadNoticeOverlay::gap);
    QCOMPARE(capsule.right() + 1, pane->geometry().right() + 1 - ReloadNoticeOverlay::inset);
    QVERIFY(!capsule.intersects(column->geometry()));
}

void ReloadNoticeOverlayTest::longTextWrapsInsideANarrowView()
{
    FormView view;
    view.host.resize(420, 400);
    settleLayouts();
    const QString text = OutsideChange::reloadedNotice()
        + QStringLiteral(" Die Texte von de-DE, en-US und fr-FR wurden vom Agenten neu geschrieben und stehen jetzt so "
                         "da, wie sie auf der Platte liegen.");
    view.notice->setText(text);
    settleLayouts();
    const QRect capsule = view.notice->capsuleGeometry();
    QVERIFY(capsule.left() >= 0 && capsule.right() < view.host.width());
    QVERIFY(capsule.height() > 2 * view.notice->fontMetrics().height());
    TSN_VERIFY_LAYOUT(&view.host);
    // Widened again, it is placed anew.
    view.host.resize(900, 400);
    settleLayouts();
    QVERIFY(view.notice->capsuleGeometry().width() > capsule.width());
    QCOMPARE(view.notice->capsuleGeometry().right() + 1, 900 - ReloadNoticeOverlay::inset);
}

QTEST_MAIN(ReloadNoticeOverlayTest)
#include "tst_reloadnoticeoverlay.moc"
