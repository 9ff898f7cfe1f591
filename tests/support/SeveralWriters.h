#pragma once
// What the tables of several writers share: their rows, each writer × outside change
// (in the same place, elsewhere, none) × the user's edit, with the three answers to the
// question where the two meet; and the question box while it is open.
#include "app/kit/OutsideChange.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <utility>

Q_DECLARE_METATYPE(tsn::OutsideChange::Answer)

namespace tsn::test {

inline const QString outsideSamePlace = QStringLiteral("gleiche Stelle");
inline const QString outsideElsewhere = QStringLiteral("anderswo");
inline const QString noChange = QStringLiteral("keine"); // no outside change, or no edit

inline QString answerName(OutsideChange::Answer answer)
{
    switch (answer) {
    case OutsideChange::Answer::KeepMine:
        return QStringLiteral("meine Fassung");
    case OutsideChange::Answer::KeepOutside:
        return QStringLiteral("Fassung von außen");
    case OutsideChange::Answer::Cancel:
        break;
    }
    return QStringLiteral("abgebrochen");
}

inline QString answerName(OutsideChange::RemovedAnswer answer)
{
    switch (answer) {
    case OutsideChange::RemovedAnswer::CreateAgain:
        return QStringLiteral("wieder anlegen");
    case OutsideChange::RemovedAnswer::Drop:
        return QStringLiteral("verwerfen");
    case OutsideChange::RemovedAnswer::Cancel:
        break;
    }
    return QStringLiteral("abgebrochen");
}

// Columns "writer" (Writer), "outside", "edit" and "answer"; rows "<writer> / <outside
// change> / <edit>", and " / <answer>" where an edit (any of `edits` but noChange) meets
// an outside change in the same place. The answer is Cancel in the other rows.
template <typename Writer>
void addSeveralWriterRows(const QList<std::pair<QString, Writer>> &writers, const QStringList &edits)
{
    using Answer = OutsideChange::Answer;
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("outside");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<Answer>("answer");
    for (const auto &[name, writer] : writers) {
        for (const QString &outside : {outsideSamePlace, outsideElsewhere, noChange}) {
            for (const QString &edit : edits) {
                const QString row = name + QStringLiteral(" / ") + outside + QStringLiteral(" / ") + edit;
                if (outside != outsideSamePlace || edit == noChange) {
                    QTest::newRow(qPrintable(row)) << writer << outside << edit << Answer::Cancel;
                    continue;
                }
                for (const Answer answer : {Answer::KeepMine, Answer::KeepOutside, Answer::Cancel})
                    QTest::newRow(qPrintable(row + QStringLiteral(" / ") + answerName(answer)))
                        << writer << outside << edit << answer;
            }
        }
    }
}

// The question box open over `window`, if any.
inline QMessageBox *openQuestion(QWidget *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

// The box's button with that text.
inline QAbstractButton *questionButton(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace tsn::test
