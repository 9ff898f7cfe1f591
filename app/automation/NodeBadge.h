#pragma once
#include "app/automation/ScreenshotRunSession.h"

#include <QWidget>

class QLabel;

namespace tsn {

class ActivitySpinner;

// One shot of one language in the run view: a 44-point circle that shows the node's
// state (pending: a dashed circle on the quaternary fill; running: a spinner on a faint
// tint; done: a white check on the tint; failed: a white cross on red) over the shot's
// name in at most two centred lines, 92 points wide. GUI thread only.
class NodeBadge : public QWidget {
    Q_OBJECT
public:
    NodeBadge(const QString &title, RunNodeState state, QWidget *parent = nullptr);

    QString title() const;
    RunNodeState state() const { return m_state; }
    void setState(RunNodeState state);

    QLabel *titleLabel() const { return m_title; }
    // The circle that shows the state.
    QWidget *circle() const { return m_circle; }
    // The spinner shown while running.
    ActivitySpinner *spinner() const { return m_spinner; }

    static constexpr int circleSize = 44;
    static constexpr int titleWidth = 92;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void paintCircle();
    void applyStyle();

    RunNodeState m_state;
    QWidget *m_circle;
    ActivitySpinner *m_spinner;
    QLabel *m_title;
};

} // namespace tsn
