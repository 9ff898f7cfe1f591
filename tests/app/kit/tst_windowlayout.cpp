// Where windows open (the window placer), how wide message boxes get, and the divider of
// the split view.
#include "app/kit/Colors.h"
#include "app/kit/SplitView.h"
#include "app/kit/WindowPlacer.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

using namespace tsn;
using namespace tsn::test;

namespace {

// The area of the primary screen that panels and docks leave free, which is where windows are
// expected to be centred.
QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The number of lines `label` takes at its width.
int lineCount(const QLabel *label)
{
    // The rectangle is as wide as the label's contents and far higher than needed, so only the
    // width limits the wrapped text. Dividing by the line spacing and rounding gives whole lines:
    // 48 pixels at a spacing of 16 are 3.
    const QRect bounds = QFontMetrics(label->font()).boundingRect(QRect(0, 0, label->contentsRect().width(), 10000),
                                                                 Qt::TextWordWrap, label->text());
    return qRound(double(bounds.height()) / QFontMetrics(label->font()).lineSpacing());
}

} // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void centred_data();
    void centred();
    void windowsOpenCentred();
    void placedWindowsStayPut();
    void messageBoxFitsItsTitleAndText();
    void splitViewShowsItsDivider();
};

// Qt Test runs this once before the other tests, so the placer is in place before the first window
// is shown. The display name matters to the message box test, which measures a title with this
// name after it.
void WindowLayoutTest::initTestCase()
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tessarin Studio"));
    WindowPlacer::install();
}

void WindowLayoutTest::centred_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("over");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QRect screen(0, 0, 1280, 800);
    // Half of the space left over on each axis: (1280 − 400) / 2 = 440 and (800 − 200) / 2 = 300.
    QTest::newRow("centre of the screen") << QSize(400, 200) << screen << screen << QRect(440, 300, 400, 200);
    QTest::newRow("over a parent") << QSize(200, 100) << QRect(100, 100, 600, 400) << screen << QRect(300, 250, 200, 100);
    // Centring gives x = 1100 + (300 − 400) / 2 = 1050, which would end at 1450, so the window is
    // pushed back to 1280 − 400 = 880.
    QTest::newRow("parent at the right edge")
        << QSize(400, 100) << QRect(1100, 100, 300, 300) << screen << QRect(880, 200, 400, 100);
    // Centring gives y = −400 + (400 − 300) / 2 = −350, which is raised to the top edge at 0.
    QTest::newRow("parent above the top") << QSize(300, 300) << QRect(0, -400, 600, 400) << screen
                                          << QRect(150, 0, 300, 300);
    // No position fits. Aligning the right edge would give x = 1280 − 1400 = −120, so the limit at
    // the left and top has to be applied last to keep the title bar reachable.
    QTest::newRow("larger than the screen: top-left wins")
        << QSize(1400, 900) << screen << screen << QRect(0, 0, 1400, 900);
    // The screen's origin counts: x = 1280 + (1920 − 200) / 2 = 2140 and y = 30 + (1050 − 200) / 2
    // = 455.
    QTest::newRow("second screen with a panel")
        << QSize(200, 200) << QRect(1280, 30, 1920, 1050) << QRect(1280, 30, 1920, 1050) << QRect(2140, 455, 200, 200);
}

void WindowLayoutTest::centred()
{
    QFETCH(QSize, size);
    QFETCH(QRect, over);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(WindowPlacer::centred(size, over, available), expected);
}

void WindowLayoutTest::windowsOpenCentred()
{
    // A window of its own: over the screen.
    QMainWindow window;
    window.resize(500, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Compares frames, not contents, so the title bar counts as part of the window. The frame is
    // read after exposure, when the window system has had the chance to add it.
    QCOMPARE(window.frameGeometry().center(), available().center());

    // A sheet: over its window, wherever that was moved.
    window.move(20, 40);
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.resize(240, 120);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QCOMPARE(sheet.frameGeometry().center(), window.frameGeometry().center());

    // A window with a parent that is not shown: over the screen.
    QWidget hidden;
    // A parent that was never shown has no place on the screen to centre over, so it is treated as
    // if there were none.
    QDialog orphan(&hidden);
    orphan.resize(200, 100);
    orphan.show();
    QVERIFY(QTest::qWaitForWindowExposed(&orphan));
    QCOMPARE(orphan.frameGeometry().center(), available().center());
}

void WindowLayoutTest::placedWindowsStayPut()
{
    QWidget placed;
    placed.resize(200, 100);
    // A position set before the first show is a choice by the caller and must survive the placer.
    placed.move(12, 34);
    placed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&placed));
    QCOMPARE(placed.pos(), QPoint(12, 34));

    // Opened again after a move, it opens where it was left.
    QWidget reopened;
    reopened.resize(200, 100);
    reopened.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reopened));
    reopened.move(50, 60);
    reopened.hide();
    reopened.show();
    QCOMPARE(reopened.pos(), QPoint(50, 60));
}

void WindowLayoutTest::messageBoxFitsItsTitleAndText()
{
    QMainWindow window;
    window.resize(780, 560);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString title = QStringLiteral("Wirklich hochladen?");
    const QString text = QStringLiteral("\"Screenshots nach App Store Connect hochladen\" lädt zu App Store Connect hoch.");
    // The box is a child of the window, which deletes it at the end. Hiding it further down does
    // not count as closing, so WA_DeleteOnClose leaves it alive to be shown again.
    auto *box = new QMessageBox(QMessageBox::Question, title, title, QMessageBox::NoButton, &window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(text);
    box->addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box->addButton(QStringLiteral("Hochladen"), QMessageBox::AcceptRole);
    box->setWindowModality(Qt::WindowModal);
    // open() returns at once, unlike exec(), so the test can go on to measure the box.
    box->open();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    shoot(box, QStringLiteral("kit-message-box-fitted"));
    TSN_VERIFY_LAYOUT(box);

    // The whole window title, with the application's name after it, fits beside the
    // window manager's buttons; the message is one line.
    QFont titleFont = box->font();
    // Measured in bold, which is usually the wider form, so the estimate also covers window
    // managers that draw titles in bold.
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title + QStringLiteral(" — Tessarin Studio"));
    QVERIFY2(box->width() >= titleWidth + 100, qPrintable(QString::number(box->width())));
    // QMessageBox has no accessor for this label, so it is found by the object name Qt gives it.
    const auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    QVERIFY(informative);
    QCOMPARE(lineCount(informative), 1);
    // Still centred over its window.
    QVERIFY((box->frameGeometry().center() - window.frameGeometry().center()).manhattanLength() <= 60);

    // Shown again, it does not grow further.
    const int width = box->width();
    // A width computed from the current width, not from the texts, would add up with each show.
    box->hide();
    box->show();
    QCOMPARE(box->width(), width);

    // A long text wraps at a readable width rather than widen the box without end.
    QMessageBox longer(QMessageBox::Warning, title, title, QMessageBox::Ok, &window);
    // Four times the text would need a very wide box on one line. The two limits together ask for
    // wrapping: less than 700 wide and at least three lines.
    longer.setInformativeText(text.repeated(4));
    longer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&longer));
    QVERIFY(longer.width() < 700);
    QVERIFY(lineCount(longer.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) >= 3);
}

void WindowLayoutTest::splitViewShowsItsDivider()
{
    Backdrop backdrop(false);
    auto *split = new SplitView(Qt::Horizontal, &backdrop);
    backdrop.column()->addWidget(split);
    auto *left = new QWidget(split);
    auto *right = new QWidget(split);
    split->addWidget(left);
    split->addWidget(right);
    split->setSizes({120, 240});
    backdrop.resize(420, 160);
    const QImage image = shoot(&backdrop, QStringLiteral("kit-split-view"));
    TSN_VERIFY_LAYOUT(&backdrop);

    // QSplitter numbers a handle after the widget to its right, so the one between two panes is 1;
    // handle 0 exists but stays hidden.
    QSplitterHandle *handle = split->handle(1);
    QVERIFY(qobject_cast<SplitViewHandle *>(handle));
    QCOMPARE(split->handleWidth(), 1);
    // QRect::right() is the last column inside the pane, so one more is the line itself: a pane
    // over columns 0 to 119 puts it at 120. The result is mapped because the picture shows the
    // backdrop, not the split view.
    const int x = split->mapTo(&backdrop, QPoint(left->geometry().right() + 1, 0)).x();
    const int y = backdrop.height() / 2;
    const QColor expected = Colors::separator(split);
    // The separator may be translucent, so the expected pixel is mixed channel by channel: a
    // backdrop of 0.9 under black at alpha 0.1 gives 0.9 × 0.9 + 0 × 0.1 = 0.81.
    const QColor blended = QColor::fromRgbF(
        backdrop.colour().redF() * (1 - expected.alphaF()) + expected.redF() * expected.alphaF(),
        backdrop.colour().greenF() * (1 - expected.alphaF()) + expected.greenF() * expected.alphaF(),
        backdrop.colour().blueF() * (1 - expected.alphaF()) + expected.blueF() * expected.alphaF());
    QVERIFY2(isNear(pixelAt(image, QPoint(x, y)), blended, 3), qPrintable(pixelAt(image, QPoint(x, y)).name()));
    // One point: its neighbours are the panes.
    QVERIFY(isNear(pixelAt(image, QPoint(x + 2, y)), backdrop.colour(), 3));

    // The grab area is wider than the line.
    QVERIFY2(handle->width() >= 4, qPrintable(QString::number(handle->width())));
    // The handle overlaps the panes, so it must also lie above them: at its outermost column the
    // topmost child has to be the handle, or a drag there would reach the pane.
    QCOMPARE(split->childAt(handle->geometry().topLeft() + QPoint(0, 10)), handle);
}

QTEST_MAIN(WindowLayoutTest)
#include "tst_windowlayout.moc"
