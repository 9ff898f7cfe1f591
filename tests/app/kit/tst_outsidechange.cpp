// The question when the user's edit and an outside change meet: each button gives its
// answer, and Return, Escape or closing the box change nothing.
#include "app/kit/OutsideChange.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace tsn;

class OutsideChangeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void namesEveryPlace();
};

Q_DECLARE_METATYPE(OutsideChange::Answer)

void OutsideChangeTest::answers_data()
{
    QTest::addColumn<QString>("action"); // a button's text, or a key
    QTest::addColumn<OutsideChange::Answer>("expected");
    QTest::newRow("mine") << "Meine Fassung speichern" << OutsideChange::Answer::KeepMine;
    QTest::newRow("outside") << "Fassung von außen behalten" << OutsideChange::Answer::KeepOutside;
    QTest::newRow("cancel") << "Abbrechen" << OutsideChange::Answer::Cancel;
    QTest::newRow("return") << "Return" << OutsideChange::Answer::Cancel;
    QTest::newRow("escape") << "Escape" << OutsideChange::Answer::Cancel;
}

void OutsideChangeTest::answers()
{
    QFETCH(QString, action);
    QFETCH(OutsideChange::Answer, expected);
    QWidget window;
    window.resize(600, 400);
    window.show();
    QList<OutsideChange::Answer> answers;
    QMessageBox *box = OutsideChange::ask(&window, {QStringLiteral("Untertitel (de-DE)")},
                                          [&answers](OutsideChange::Answer answer) { answers.append(answer); });
    QVERIFY(box->isVisible());
    if (action == QLatin1String("Return") || action == QLatin1String("Escape")) {
        QTest::keyClick(box, action == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
    } else {
        QPushButton *button = nullptr;
        for (QAbstractButton *candidate : box->buttons()) {
            if (candidate->text() == action)
                button = qobject_cast<QPushButton *>(candidate);
        }
        QVERIFY(button);
        button->click();
    }
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first(), expected);
}

void OutsideChangeTest::namesEveryPlace()
{
    const QString text = OutsideChange::questionText({QStringLiteral("Untertitel (de-DE)"), QStringLiteral("Schlüsselwörter (de-DE)")});
    QVERIFY(text.contains(QStringLiteral("• Untertitel (de-DE)")));
    QVERIFY(text.contains(QStringLiteral("• Schlüsselwörter (de-DE)")));
}

QTEST_MAIN(OutsideChangeTest)
#include "tst_outsidechange.moc"
