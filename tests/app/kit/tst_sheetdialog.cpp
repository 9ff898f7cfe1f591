/*
 * Opens sheets above a window and checks how they appear, close and place their content. Content
 * goes into the layout that bodyLayout() returns, beneath the header the sheet supplies itself.
 * Escape and the close button both end in QDialog's own signals, so the spies have to be connected
 * before the key or the click is sent.
 */
#include "app/kit/SheetDialog.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QTest>

using namespace tsn;

class SheetDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWindowModalWithoutBlocking();
    void escapeCloses_data();
    void escapeCloses();
    void closeButtonCloses();
    void bodyGoesBelowTheHeader();
};

void SheetDialogTest::opensWindowModalWithoutBlocking()
{
    QMainWindow window;
    window.show();
    // Created with new and owned by the window, which deletes it at the end of the test.
    auto *sheet = new SheetDialog("location.circle.fill", QStringLiteral("Fake-Standort im Simulator"),
                                  QStringLiteral("Tipp auf die Karte."), &window);
    sheet->open(); // returns at once
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->parentWidget(), &window);
    QCOMPARE(sheet->closeButton()->toolTip(), QStringLiteral("Schließen"));
    QVERIFY(sheet->findChild<QLabel *>() != nullptr);
}

void SheetDialogTest::escapeCloses_data()
{
    QTest::addColumn<bool>("fromTextField");
    QTest::newRow("sheet focused") << false;
    QTest::newRow("text field focused") << true;
}

void SheetDialogTest::escapeCloses()
{
    QFETCH(bool, fromTextField);
    QWidget window;
    window.show();
    // Declared after the window, so it is destroyed first and the window does not try to delete a
    // child on the stack.
    SheetDialog sheet("key.fill", QStringLiteral("Titel"), QStringLiteral("Zeile"), &window);
    auto *field = new QLineEdit(&sheet);
    sheet.bodyLayout()->addWidget(field);
    QSignalSpy finished(&sheet, &QDialog::finished);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QWidget *target = fromTextField ? static_cast<QWidget *>(field) : &sheet;
    if (fromTextField)
        field->setFocus();
    // QLineEdit does not use Escape itself and passes the key on to its parent, so the sheet has
    // to close in this case too.
    QTest::keyClick(target, Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    QVERIFY(!sheet.isVisible());
}

void SheetDialogTest::closeButtonCloses()
{
    QWidget window;
    window.show();
    SheetDialog sheet("key.fill", QStringLiteral("Titel"), QStringLiteral("Zeile"), &window);
    QSignalSpy rejected(&sheet, &QDialog::rejected);
    sheet.open();
    QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!sheet.isVisible());
}

void SheetDialogTest::bodyGoesBelowTheHeader()
{
    SheetDialog sheet("key.fill", QStringLiteral("Titel"), QStringLiteral("Zeile"), nullptr);
    auto *body = new QWidget;
    body->setFixedHeight(200);
    sheet.bodyLayout()->addWidget(body);
    sheet.resize(500, 400);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // QRect::bottom() is top + height - 1, hence the + 1: the body starts on the row of pixels
    // right below the header.
    QCOMPARE(body->y(), sheet.header()->geometry().bottom() + 1);
    // The same width as the sheet means that the body layout adds no side margins.
    QCOMPARE(body->width(), sheet.width());
}

QTEST_MAIN(SheetDialogTest)
#include "tst_sheetdialog.moc"
