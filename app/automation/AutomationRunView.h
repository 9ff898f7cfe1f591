#pragma once
#include "app/automation/ScreenshotRunSession.h"
#include "app/kit/SheetDialog.h"
#include "app/runs/RunLogText.h"

#include <QHash>
#include <QList>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tsn {

class ActivitySpinner;
class FractionBar;
class NodeBadge;
class NodeConnector;
class SpringAnimation;

// The sheet in which the user follows one screenshot run: a header with the phase icon
// (a spinner while running), "Automation · <project>" and the status line; one glass
// card per plan language with a badge per shot, joined by connectors that take the tint
// once the shot on their left is done; a footer with the log switch, the progress bar
// while running and the buttons of the phase; and, when switched on, the log. The sheet
// holds the session for its life, starts it the first time it is shown and cancels it
// whenever it closes, however that happens. It only shows the session and calls its
// start() and cancel(). GUI thread only.
class AutomationRunView : public SheetDialog {
    Q_OBJECT
public:
    // Takes ownership of `session`.
    explicit AutomationRunView(ScreenshotRunSession *session, QWidget *parent = nullptr);
    ~AutomationRunView() override;

    ScreenshotRunSession *session() const { return m_session; }
    bool showLog() const { return m_showLog; }

    // The status line under the title for the session's phase.
    static QString statusText(const ScreenshotRunSession &session);
    // The state of the first node of `language` and the shot's name; pending without one.
    static RunNodeState nodeState(const ScreenshotRunSession &session, const QString &language, const QString &shot);

    // For tests and the look: the parts that change with the session.
    ActivitySpinner *phaseSpinner() const { return m_spinner; }
    FractionBar *progressBar() const { return m_progressBar; }
    QPushButton *logButton() const { return m_logButton; }
    RunLogText *logPane() const { return m_log; }
    // The visible phase buttons, left to right.
    QList<QPushButton *> phaseButtons() const;
    // The badges of one language's card, in plan order.
    QList<NodeBadge *> badges(const QString &language) const;
    QList<NodeConnector *> connectors(const QString &language) const;

    static constexpr int sheetMinimumWidth = 620;
    static constexpr int sheetMinimumHeight = 540;

public Q_SLOTS:
    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Row {
        QList<NodeBadge *> badges;
        QList<NodeConnector *> connectors;
    };

    QWidget *buildCards();
    QWidget *buildCard(const QString &language, QWidget *parent);
    QWidget *buildFooter();
    void setShowLog(bool show);
    void showPhase();
    void showNodes();
    void showLines();
    void showProgress();

    ScreenshotRunSession *m_session;
    bool m_showLog = false;
    bool m_started = false;
    QHash<QString, Row> m_rows; // language → its card's badges and connectors
    ActivitySpinner *m_spinner = nullptr;
    FractionBar *m_progressBar = nullptr;
    QPushButton *m_logButton = nullptr;
    QPushButton *m_finishButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_restartButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QWidget *m_logFrame = nullptr;
    RunLogText *m_log = nullptr;
};

// The line between two badges: 26 × 2 points, the tint once the shot on its left is done
// in that language and the quaternary colour otherwise, the change moving on a spring.
class NodeConnector : public QWidget {
    Q_OBJECT
public:
    explicit NodeConnector(QWidget *parent = nullptr);

    bool isLit() const { return m_lit; }
    void setLit(bool lit);
    // How far the colour has gone from quaternary (0) to the tint (1).
    double tintAmount() const;
    QColor colour() const;

    static constexpr int connectorWidth = 26;
    static constexpr int connectorHeight = 2;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_lit = false;
    SpringAnimation *m_tint;
};

} // namespace tsn
