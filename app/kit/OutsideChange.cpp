#include "app/kit/OutsideChange.h"

#include "app/kit/Confirmation.h"

#include <QMessageBox>
#include <QPushButton>

namespace tsn {

namespace OutsideChange {

QString questionText(const QStringList &places)
{
    QString text = QStringLiteral("Während du bearbeitet hast, wurde außerhalb von Tessarin Studio geändert "
                                  "(vom Tool tessarin, einem Agenten oder einem Editor):");
    for (const QString &place : places)
        text += QStringLiteral("\n• ") + place;
    text += QStringLiteral("\n\nWelche Fassung soll dort gelten? Alles andere wird wie gewohnt gespeichert.");
    return text;
}

QMessageBox *ask(QWidget *parent, const QStringList &places, std::function<void(Answer)> answered)
{
    QMessageBox *box = Confirmation::make(QMessageBox::Warning, QStringLiteral("Außerhalb geändert"),
                                          questionText(places), parent);
    QPushButton *outside =
        Confirmation::addChoice(box, QStringLiteral("Fassung von außen behalten"), QMessageBox::ActionRole);
    QPushButton *mine = Confirmation::addChoice(box, QStringLiteral("Meine Fassung speichern"), QMessageBox::AcceptRole);
    // finished() comes once, however the box closes; the clicked button tells the answer.
    QObject::connect(box, &QMessageBox::finished, box, [box, outside, mine, answered = std::move(answered)] {
        const auto *clicked = box->clickedButton();
        answered(clicked == mine ? Answer::KeepMine : clicked == outside ? Answer::KeepOutside : Answer::Cancel);
    });
    box->open();
    return box;
}

QString reloadedNotice() { return QStringLiteral("Außerhalb geändert – neu geladen."); }

QString changedOutsideMark() { return QStringLiteral("Außerhalb geändert"); }

} // namespace OutsideChange

} // namespace tsn
