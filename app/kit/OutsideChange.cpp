/*
 * Words and opens the two questions about changes made outside, and supplies the short notices
 * that go with them. ask() and askRemoved() differ only in their texts, button roles and answer
 * type; both build their text with listText() and pass everything to openQuestion(), which turns
 * the clicked button into an answer. The boxes do not block: the call returns the open box, and
 * the answer arrives later through the callback.
 */
#include "app/kit/OutsideChange.h"

#include "app/kit/Confirmation.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace tsn {

namespace OutsideChange {

namespace {

// The places, one a line, between what happened and what the answers do.
QString listText(const QString &intro, const QStringList &places, const QString &choices)
{
    // For the places A and B this gives the intro, "• A" and "• B" on lines of their own, a blank
    // line and then the choices. Without places the blank line follows the intro directly.
    QString text = intro;
    for (const QString &place : places)
        text += QStringLiteral("\n• ") + place;
    return text + QStringLiteral("\n\n") + choices;
}

// A warning box with two choices besides "Abbrechen", opened. `answered` learns which
// choice was clicked (`first`, `second`), or `none`: finished() comes once, however the
// box closes.
template <typename Answer>
QMessageBox *openQuestion(QWidget *parent, const QString &title, const QString &text,
                          std::pair<QString, QMessageBox::ButtonRole> first, Answer firstAnswer,
                          std::pair<QString, QMessageBox::ButtonRole> second, Answer secondAnswer, Answer none,
                          std::function<void(Answer)> answered)
{
    QMessageBox *box = Confirmation::make(QMessageBox::Warning, title, text, parent);
    QPushButton *one = Confirmation::addChoice(box, first.first, first.second);
    QPushButton *two = Confirmation::addChoice(box, second.first, second.second);
    // The lambda holds its own copies of the answers and owns the callback, since it runs after
    // this function has returned. Whatever the callback refers to must still exist by then.
    QObject::connect(box, &QMessageBox::finished, box, [=, answered = std::move(answered)] {
        const auto *clicked = box->clickedButton();
        // The clicked button decides, not the result code finished() carries. Any button other
        // than these two, or no button at all, gives `none`.
        answered(clicked == one ? firstAnswer : clicked == two ? secondAnswer : none);
    });
    box->open();
    return box;
}

} // namespace

QString questionText(const QStringList &places)
{
    return listText(QStringLiteral("Während du bearbeitet hast, wurde außerhalb von Tessarin Studio geändert "
                                   "(vom Tool tessarin, einem Agenten oder einem Editor):"),
                    places,
                    QStringLiteral("Welche Fassung soll dort gelten? Alles andere wird wie gewohnt gespeichert."));
}

QMessageBox *ask(QWidget *parent, const QStringList &places, std::function<void(Answer)> answered)
{
    // Each label stands with its role and its answer, and the three must move together: exchanging
    // the labels alone would report the opposite of what was clicked. The order on screen follows
    // from the roles and the platform's layout, not from the order here.
    return openQuestion(parent, QStringLiteral("Außerhalb geändert"), questionText(places),
                        {QStringLiteral("Fassung von außen behalten"), QMessageBox::ActionRole}, Answer::KeepOutside,
                        {QStringLiteral("Meine Fassung speichern"), QMessageBox::AcceptRole}, Answer::KeepMine,
                        Answer::Cancel, std::move(answered));
}

QString removedQuestionText(const QStringList &places)
{
    // The text quotes both button labels of askRemoved(), so renaming a button there means
    // changing the quotation here too.
    return listText(QStringLiteral("Während du bearbeitet hast, wurde außerhalb von Tessarin Studio entfernt "
                                   "(vom Tool tessarin, einem Agenten, einem Editor oder git):"),
                    places,
                    QStringLiteral("Das ist nicht mehr auf der Platte. „Wieder anlegen“ legt es ganz neu an, so wie "
                                   "du es hier siehst, nicht nur mit deinen Änderungen. „Änderungen verwerfen“ folgt "
                                   "der Platte: deine ungesicherten Änderungen dort gehen verloren. Alles andere wird "
                                   "wie gewohnt gespeichert."));
}

QMessageBox *askRemoved(QWidget *parent, const QStringList &places, std::function<void(RemovedAnswer)> answered)
{
    // Dropping the edits has the destructive role because they are lost with it; creating again is
    // the accepting choice. Closing the box otherwise reports Cancel, which is distinct from Drop.
    return openQuestion(parent, QStringLiteral("Außerhalb entfernt"), removedQuestionText(places),
                        {QStringLiteral("Änderungen verwerfen"), QMessageBox::DestructiveRole}, RemovedAnswer::Drop,
                        {QStringLiteral("Wieder anlegen"), QMessageBox::AcceptRole}, RemovedAnswer::CreateAgain,
                        RemovedAnswer::Cancel, std::move(answered));
}

// The same words as the title of askRemoved()'s box, but a literal of its own: a new wording has
// to be entered in both places.
QString removedOutsideMark() { return QStringLiteral("Außerhalb entfernt"); }

QString reloadedNotice() { return QStringLiteral("Außerhalb geändert – neu geladen."); }

// Matches the title of ask()'s box in the same way.
QString changedOutsideMark() { return QStringLiteral("Außerhalb geändert"); }

} // namespace OutsideChange

} // namespace tsn
