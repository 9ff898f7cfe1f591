// The texts the kit's labels and buttons show: messages that break a long token where the
// line ends and copy without the break marks, and titles whose "&" reads as written.
#include "app/kit/Confirmation.h"
#include "app/kit/Labels.h"
#include "app/kit/TextPrompt.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QClipboard>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tsn;

namespace {

constexpr QChar breakMark(0x200B);

QString withoutMarks(QString text) { return text.remove(breakMark); }

} // namespace

class LabelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void breakable_data();
    void breakable();
    void messageOfMegabytesIsCut();
    void messageLabelStaysInItsPane();
    void copiedMessageLeavesTheMarksBehind();
    void titlesShowTheirAmpersand_data();
    void titlesShowTheirAmpersand();
    void promptButtonsReadAsWritten();
};

void LabelsTest::breakable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("marks"); // -1: one between every two characters of the long run
    QTest::newRow("a sentence") << QStringLiteral("App Store Connect antwortete mit HTTP 409.") << 0;
    QTest::newRow("a path, which breaks at its slashes")
        << QStringLiteral("/home/entwicklerin/workspace/Kraftstoffrechner/fastlane/tessarinstudio/"
                          "TessarinStudioScreenshots.swift")
        << 0;
    QTest::newRow("a long German word") << QStringLiteral("Datenschutzgrundverordnungskonformität") << 0;
    QTest::newRow("a file set aside") << QStringLiteral("„upload-selection.json.unreadable-20261218-090157“") << 0;
    QTest::newRow("a run just at the limit") << QString(Labels::unbrokenCharacters, u'a') << 0;
    QTest::newRow("a 250-character token") << QStringLiteral("Fehler: ") + QString(250, u'x') << 249;
    // Characters, not UTF-16 units, count; marks only between whole characters, so that
    // an accent stays on its letter and a letter outside the first plane stays whole.
    QTest::newRow("accented letters under the limit") << QStringLiteral("e\u0301").repeated(50) << 0;
    QTest::newRow("accented letters over it") << QStringLiteral("e\u0301").repeated(70) << 69;
    QTest::newRow("letters outside the first plane") << QStringLiteral("\U0001D400").repeated(70) << 69;
}

// A run too long for any line gets a place to break after each of its characters; the text
// reads the same, and what breaks at its own places is left alone.
void LabelsTest::breakable()
{
    QFETCH(QString, text);
    QFETCH(int, marks);
    const QString shown = Labels::breakable(text);
    QCOMPARE(withoutMarks(shown), text);
    QCOMPARE(shown.count(breakMark), marks);
    if (marks > 0) {
        QVERIFY(!shown.endsWith(breakMark));
        // Never inside a surrogate pair or before a combining accent.
        for (qsizetype i = 1; i < shown.size(); ++i) {
            if (shown.at(i) == breakMark) {
                QVERIFY(!shown.at(i - 1).isHighSurrogate());
                QVERIFY(i + 1 >= shown.size() || shown.at(i + 1).category() != QChar::Mark_NonSpacing);
                QVERIFY(i + 1 >= shown.size() || !shown.at(i + 1).isLowSurrogate());
            }
        }
    }
    QCOMPARE(Labels::boundedMessage(text), shown);
}

// A word-wrapped label lays out all of its text, break marks included: a body of megabytes
// shows as its first characters, marks counted.
void LabelsTest::messageOfMegabytesIsCut()
{
    const QString shown = Labels::boundedMessage(QString(4 * 1024 * 1024, u'x'));
    QCOMPARE(shown.size(), Labels::maxMessageCharacters);
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QVERIFY(shown.contains(breakMark));
}

// A server's 250-character token in a message label of a narrow pane: the label asks for
// no more than the pane and shows the token whole, over several lines.
void LabelsTest::messageLabelStaysInItsPane()
{
    const QString token = QStringLiteral("eyJhbGciOiJFUzI1NiJ9").repeated(13).left(250);
    QWidget pane;
    pane.setFixedWidth(320);
    auto *column = new QVBoxLayout(&pane);
    auto *label = Labels::plain(Labels::boundedMessage(QStringLiteral("HTTP 409: ") + token), &pane);
    Labels::makeMessage(label);
    column->addWidget(label);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    test::settleLayouts();
    QVERIFY(label->minimumSizeHint().width() < 100);
    QVERIFY(label->width() <= pane.contentsRect().width());
    QVERIFY(label->height() >= 4 * label->fontMetrics().lineSpacing());
    TSN_VERIFY_LAYOUT(&pane);
    test::shoot(&pane, QStringLiteral("message-label-long-token"));
}

// What a user selects and copies from a message is the text as the server sent it.
void LabelsTest::copiedMessageLeavesTheMarksBehind()
{
    const QString message = QStringLiteral("Anfrage-ID ") + QString(80, u'7');
    QWidget window;
    auto *label = Labels::plain(Labels::boundedMessage(message), &window);
    Labels::makeMessage(label);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(label->text().contains(breakMark));

    label->setFocus();
    label->setSelection(0, int(label->text().size()));
    QTest::keySequence(label, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), message);

    // Text copied from anywhere else, while the label keeps its selection, stays as it is.
    QGuiApplication::clipboard()->setText(QStringLiteral("a") + breakMark + QStringLiteral("b"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a") + breakMark + QStringLiteral("b"));
}

void LabelsTest::titlesShowTheirAmpersand_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("none") << QStringLiteral("Anlegen") << QStringLiteral("Anlegen");
    QTest::newRow("one") << QStringLiteral("Anlegen & lokal setzen") << QStringLiteral("Anlegen && lokal setzen");
    QTest::newRow("before a letter") << QStringLiteral("Texte&Bilder") << QStringLiteral("Texte&&Bilder");
    QTest::newRow("doubled") << QStringLiteral("A && B") << QStringLiteral("A &&&& B");
}

// Qt reads a single "&" in a button's or menu entry's title as a shortcut mark; the
// kit's titles escape it, so that no letter is underlined and no "&" goes missing.
void LabelsTest::titlesShowTheirAmpersand()
{
    QFETCH(QString, title);
    QFETCH(QString, escaped);
    QCOMPARE(Labels::plainActionText(title), escaped);
    QVERIFY(QKeySequence::mnemonic(escaped).isEmpty());

    QMessageBox *box = Confirmation::make(QMessageBox::Question, QStringLiteral("Frage"), QString(), nullptr);
    QPushButton *choice = Confirmation::addChoice(box, title, QMessageBox::AcceptRole);
    QCOMPARE(choice->text(), escaped);
    delete box;
}

// The version prompt's "Anlegen & lokal setzen" reads as written, and the button is found
// by the title it was added with.
void LabelsTest::promptButtonsReadAsWritten()
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *prompt = new TextPrompt(QStringLiteral("Neue Version anlegen"), QStringLiteral("Legt eine neue Version an."),
                                  QStringLiteral("z. B. 1.2.0"), &window);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    QString pressed;
    prompt->addButton(QStringLiteral("Abbrechen"), true);
    prompt->addButton(QStringLiteral("Anlegen"), false);
    prompt->addButton(QStringLiteral("Anlegen & lokal setzen"), false,
                      [&pressed](const QString &text) { pressed = text; });
    prompt->open();
    QVERIFY(QTest::qWaitForWindowExposed(prompt));
    QPushButton *both = prompt->button(QStringLiteral("Anlegen & lokal setzen"));
    QVERIFY(both);
    QCOMPARE(both->text(), QStringLiteral("Anlegen && lokal setzen"));
    QVERIFY(prompt->button(QStringLiteral("Anlegen"))->isDefault());
    test::shoot(prompt, QStringLiteral("text-prompt-ampersand"));
    TSN_VERIFY_LAYOUT(prompt);
    prompt->lineEdit()->setText(QStringLiteral("2.0"));
    both->click();
    QCOMPARE(pressed, QStringLiteral("2.0"));
}

QTEST_MAIN(LabelsTest)
#include "tst_labels.moc"
