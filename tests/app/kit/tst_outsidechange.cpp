// The questions when the user's edit and an outside change meet, and when what the user
// edits was removed outside: each button gives its answer, and Return, Escape or
// "Abbrechen" change nothing.
#include "app/kit/OutsideChange.h"
#include "tests/support/SeveralWriters.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace tsn;

// Opens each of the two question boxes over a plain window, presses one button or key per data
// row, and compares the answer handed to the callback with the expected one. The answers are
// compared as names, so one table serves both questions although each has its own answer type. A
// separate test reads the question texts without opening a box.
class OutsideChangeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void namesEveryPlace();
};

using tsn::test::answerName;

void OutsideChangeTest::answers_data()
{
    QTest::addColumn<bool>("removed"); // the question about a removal, else about a change
    QTest::addColumn<QString>("action"); // a button's text, or a key
    QTest::addColumn<QString>("expected");
    // Three ways to cancel for each of the two questions give six rows. The question is part of
    // the row name, as in "removed, Escape", which keeps the names distinct.
    for (bool removed : {false, true}) {
        const char *question = removed ? "removed" : "changed";
        for (const char *key : {"Return", "Escape"})
            QTest::addRow("%s, %s", question, key) << removed << key << "abgebrochen";
        QTest::addRow("%s, Abbrechen", question) << removed << "Abbrechen" << "abgebrochen";
    }
    // The answers that do change something differ between the questions, so these rows are written
    // out singly.
    QTest::newRow("changed, mine") << false << "Meine Fassung speichern" << "meine Fassung";
    QTest::newRow("changed, outside") << false << "Fassung von außen behalten" << "Fassung von außen";
    QTest::newRow("removed, create again") << true << "Wieder anlegen" << "wieder anlegen";
    QTest::newRow("removed, drop") << true << "Änderungen verwerfen" << "verwerfen";
}

void OutsideChangeTest::answers()
{
    QFETCH(bool, removed);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    QWidget window;
    window.resize(600, 400);
    window.show();
    QStringList answers;
    const QStringList places{QStringLiteral("Untertitel (de-DE)")};
    QMessageBox *box =
        removed ? OutsideChange::askRemoved(&window, places,
                                            [&answers](OutsideChange::RemovedAnswer answer) { answers.append(answerName(answer)); })
                : OutsideChange::ask(&window, places,
                                     [&answers](OutsideChange::Answer answer) { answers.append(answerName(answer)); });
    // The call has returned with the box open and unanswered, which lets the test press the button
    // itself.
    QVERIFY(box->isVisible());
    QCOMPARE(box->defaultButton()->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(box->escapeButton()->text(), QStringLiteral("Abbrechen"));
    if (action == QLatin1String("Return") || action == QLatin1String("Escape")) {
        QTest::keyClick(box, action == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
    } else {
        // Buttons are matched by their exact text. Without a match the pointer stays null, and the
        // check after the loop ends the test before the click.
        QPushButton *button = nullptr;
        for (QAbstractButton *candidate : box->buttons()) {
            if (candidate->text() == action)
                button = qobject_cast<QPushButton *>(candidate);
        }
        QVERIFY(button);
        button->click();
    }
    // Waits for the answer, as it need not arrive within the click or key press itself. A count of
    // one also rules out a second answer having arrived by then.
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first(), expected);
}

void OutsideChangeTest::namesEveryPlace()
{
    const QStringList places{QStringLiteral("Untertitel (de-DE)"), QStringLiteral("Schlüsselwörter (de-DE)")};
    // Both questions must list each place on a bullet of its own, with its language.
    for (const QString &text : {OutsideChange::questionText(places), OutsideChange::removedQuestionText(places)}) {
        QVERIFY(text.contains(QStringLiteral("• Untertitel (de-DE)")));
        QVERIFY(text.contains(QStringLiteral("• Schlüsselwörter (de-DE)")));
    }
    // The removal says so, and that creating again writes all of it.
    const QString removed = OutsideChange::removedQuestionText(places);
    QVERIFY(removed.contains(QStringLiteral("nicht mehr auf der Platte")));
    QVERIFY(removed.contains(QStringLiteral("nicht nur mit deinen Änderungen")));
}

QTEST_MAIN(OutsideChangeTest)
#include "tst_outsidechange.moc"
