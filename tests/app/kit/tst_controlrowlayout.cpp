// A title with its caption beside a picker: side by side where both fit, the picker under
// the title where they do not; either way nothing is cut and the row is as high as it
// says it needs.
#include "app/kit/ControlRowLayout.h"
#include "tests/support/LayoutCheck.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QTest>

using namespace tsn;
using namespace tsn::test;

class ControlRowLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placesThePicker_data();
    void placesThePicker();
};

void ControlRowLayoutTest::placesThePicker_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideBySide");
    QTest::newRow("wide card") << 560 << true;
    QTest::newRow("narrow card") << 320 << false;
}

void ControlRowLayoutTest::placesThePicker()
{
    QFETCH(int, width);
    QFETCH(bool, sideBySide);
    QWidget card;
    auto *column = new QVBoxLayout(&card);
    auto *row = new QWidget;
    auto *leading = new QWidget;
    auto *texts = new QVBoxLayout(leading);
    texts->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Mastersprache für Übersetzungen"));
    auto *caption = new QLabel(
        QStringLiteral("Von dieser Sprache wird in die anderen übersetzt. Pro Projekt im Komposer überschreibbar."));
    caption->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(caption);
    auto *picker = new QComboBox;
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->addItems({QStringLiteral("Deutsch (Deutschland) (de-DE)"), QStringLiteral("Englisch (Vereinigte Staaten) (en-US)")});
    auto *layout = new ControlRowLayout(leading, picker, row);
    layout->setContentsMargins(0, 4, 0, 4);
    column->addWidget(row);
    column->addStretch(1);
    card.setFixedSize(width, card.heightForWidth(width)); // as the settings grid sizes its cards
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    TSN_VERIFY_LAYOUT(&card);

    QCOMPARE(layout->isSideBySide(row->width()), sideBySide);
    QCOMPARE(row->height(), row->heightForWidth(row->width()));
    QCOMPARE(picker->width(), picker->sizeHint().width());
    QCOMPARE(picker->geometry().right(), row->contentsRect().right()); // at the trailing edge
    if (sideBySide) {
        QVERIFY(picker->x() >= leading->geometry().right() + ControlRowLayout::gap);
        QCOMPARE(picker->geometry().center().y(), row->contentsRect().center().y());
    } else {
        QCOMPARE(picker->y(), leading->geometry().bottom() + 1 + ControlRowLayout::stackedSpacing);
        QCOMPARE(leading->width(), row->width());
    }
}

QTEST_MAIN(ControlRowLayoutTest)
#include "tst_controlrowlayout.moc"
