#pragma once
#include <QList>
#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace tsn {

class LaneRunModel;
class UserDefaults;

// The application's list of runs, which the run status bar shows. Starts runs with the
// build steps remembered from the last successful run of the same title, remembers the
// new count when a run succeeds, and keeps runs until the user dismisses them.
// The list owns its runs. GUI thread only.
class RunCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<tsn::LaneRunModel *> runs READ runs NOTIFY runsChanged)
    Q_PROPERTY(QUuid openLogRunID READ openLogRunID WRITE setOpenLogRunID NOTIFY openLogRunIDChanged)
public:
    using DismissHandler = std::function<void(LaneRunModel &run)>;

    // `defaults` keeps the build steps per title ("buildSteps.<title>"); it must outlive
    // the run center.
    explicit RunCenter(UserDefaults &defaults, QObject *parent = nullptr);
    ~RunCenter() override;

    // The user-defaults key of a title's remembered build steps.
    static QString buildStepsKey(const QString &title);
    // The build steps remembered for `title`; nothing without a count or below 1. Runs
    // that the run center does not hold (the screenshot run session) keep the same count.
    static std::optional<int> rememberedBuildSteps(const UserDefaults &defaults, const QString &title);
    // Remembers `count` for `title` when it is above 0.
    static void rememberBuildSteps(UserDefaults &defaults, const QString &title, int count);

    // Appends the run and starts it, expecting the remembered build steps. Returns it.
    LaneRunModel *start(std::unique_ptr<LaneRunModel> run);
    // Appends a run without starting it (runs of the command-line tool). Returns it.
    LaneRunModel *addExternal(std::unique_ptr<LaneRunModel> run);
    // Removes the run and every entry with its id, and stops it. For an external run the
    // dismiss handler is called first. The run is deleted afterwards (later, from the
    // event loop).
    void dismiss(LaneRunModel *run);

    const QList<LaneRunModel *> &runs() const { return m_runs; }
    // A null id when no log sheet is open.
    QUuid openLogRunID() const { return m_openLogRunID; }
    void setOpenLogRunID(const QUuid &id);
    // The run whose log sheet is open, or null.
    LaneRunModel *openLogRun() const;

    // Replaces the callback for dismissed external runs (set by the run-status importer).
    void setOnDismissExternal(DismissHandler handler) { m_onDismissExternal = std::move(handler); }
    const DismissHandler &onDismissExternal() const { return m_onDismissExternal; }

Q_SIGNALS:
    void runsChanged();
    void openLogRunIDChanged();

private:
    LaneRunModel *append(std::unique_ptr<LaneRunModel> run);

    UserDefaults &m_defaults;
    QList<LaneRunModel *> m_runs;
    QUuid m_openLogRunID;
    DismissHandler m_onDismissExternal;
};

} // namespace tsn
