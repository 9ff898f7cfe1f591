#pragma once
#include "app/kit/NormPoint.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace tsn {

// What a recorded automation step aims at, as chips in the accent: the element's label
// (verbatim; cut short with an ellipsis where space is tight) and the tap position in
// percent of the window ("50% · 25%"). Without either it says "kein Ziel erfasst".
// GUI thread only.
class StepTargetBadges : public QWidget {
    Q_OBJECT
public:
    StepTargetBadges(const QString &label, std::optional<NormPoint> point, QWidget *parent = nullptr);

    // The position chip's text: x and y times 100, each rounded as printf's "%.0f"
    // rounds (halves to the even neighbour).
    static QString positionText(NormPoint point);

    // Null when not shown. A chip's accessible name is its text.
    QWidget *labelChip() const { return m_labelChip; }
    QWidget *positionChip() const { return m_positionChip; }
    QLabel *emptyNote() const { return m_empty; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    QWidget *m_labelChip = nullptr;
    QWidget *m_positionChip = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace tsn
