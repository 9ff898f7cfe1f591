#pragma once
#include "app/automation/LaunchFlagsManifest.h"
#include "app/automation/ShotPlan.h"
#include "app/kit/Binding.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace tsn {
class ElidedLabel;
class SymbolView;

// The launch options of a plan: one row per flag of the app's launch-flags manifest,
// then, behind a disclosure, the app's own environment variables and launch arguments.
// Every control writes straight into `plan`; `showAdvancedLaunch` is whether the
// disclosure is open. GUI thread only.
class PlanLaunchOptions : public QWidget {
    Q_OBJECT
public:
    PlanLaunchOptions(Binding<ScreenshotPlan> plan, QList<LaunchFlag> availableFlags, Binding<bool> showAdvancedLaunch,
                      QWidget *parent = nullptr);

    void setAvailableFlags(QList<LaunchFlag> availableFlags);

    // The value chosen for `arg`, empty when none.
    QString flagSelection(const QString &arg) const;
    // Trimmed of spaces and tabs; an empty result removes the entry.
    void setFlagSelection(const QString &arg, const QString &value);
    void addVariable();
    void removeVariable(const QUuid &id);
    void addArgument();
    void removeArgument(qsizetype at);

    struct FlagRow {
        QString arg;
        QWidget *row = nullptr;
        SymbolView *state = nullptr; // "checkmark.circle.fill" or "circle"
        ElidedLabel *label = nullptr;
        QLabel *help = nullptr;      // none without a help text
        QComboBox *picker = nullptr; // bool and enum flags
        QLineEdit *field = nullptr;  // string flags
    };
    const QList<FlagRow> &flagRows() const { return m_flagRows; }
    QToolButton *disclosure() const { return m_disclosure; }
    QWidget *customEditor() const { return m_custom; }
    // Key and value fields per variable, in plan order.
    QList<std::pair<QLineEdit *, QLineEdit *>> variableFields() const { return m_variableFields; }
    QList<QLineEdit *> argumentFields() const { return m_argumentFields; }

private:
    void follow();
    void rebuildFlags();
    void rebuildVariables();
    void rebuildArguments();
    void change(const std::function<void(ScreenshotPlan &)> &edit);
    QToolButton *removeButton(const QString &help, QWidget *parent);

    Binding<ScreenshotPlan> m_plan;
    QList<LaunchFlag> m_flags;
    Binding<bool> m_showAdvanced;

    QVBoxLayout *m_flagsLayout = nullptr;
    QWidget *m_flagsCaption = nullptr;
    QList<FlagRow> m_flagRows;
    QToolButton *m_disclosure = nullptr;
    QWidget *m_disclosureLine = nullptr;
    QWidget *m_custom = nullptr;
    QVBoxLayout *m_variablesLayout = nullptr;
    QVBoxLayout *m_argumentsLayout = nullptr;
    QList<QUuid> m_variableIDs;
    QList<QWidget *> m_variableRows;
    QList<std::pair<QLineEdit *, QLineEdit *>> m_variableFields;
    QList<QWidget *> m_argumentRows;
    QList<QLineEdit *> m_argumentFields;
};

} // namespace tsn
