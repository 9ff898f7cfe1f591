#pragma once
#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <optional>

namespace tsn {

// Installs the command-line tool that the application carries beside it as
// "~/.local/bin/tessarin", and tells whether an installed copy is the same build (equal
// SHA-256) and whether that folder is on the search path. Reading, hashing and copying
// run on a worker, one job after the other; the results come back to the GUI thread.
// An installation writes a temporary file in the folder and renames it over the old
// tool, so the old tool stays whole until the new one is complete; only a file or a
// symbolic link is ever replaced. GUI thread only.
class CLIInstaller : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind {
            Installed,    // upToDate: the installed file has the bundle copy's digest
            Failed,       // message: what went wrong, with the system's error
            Checking,     // before the first check and while an installation runs
            NotBundled,   // the application carries no copy of the tool
            NotInstalled, // nothing at the install location
        };
        Kind kind = Kind::Checking;
        bool upToDate = false;
        QString message;

        static State installed(bool upToDate) { return {Kind::Installed, upToDate, {}}; }
        static State failed(QString message) { return {Kind::Failed, false, std::move(message)}; }
        static State checking() { return {}; }
        static State notBundled() { return {Kind::NotBundled, false, {}}; }
        static State notInstalled() { return {Kind::NotInstalled, false, {}}; }
        bool operator==(const State &) const = default;
    };

    // "<program folder>/../libexec/tessarin", where the build puts the tool.
    static QString defaultBundleCopy();
    // "~/.local/bin" and the tool in it, from the home folder of this moment.
    static QString binFolder();
    static QString installLocation();

    explicit CLIInstaller(QString bundleCopy = defaultBundleCopy(), QObject *parent = nullptr);

    State state() const { return m_state; }
    // The bin folder while it is not on PATH; nothing while it is.
    std::optional<QString> pathHint() const { return m_pathHint; }

    // Sets pathHint() at once, then state() once the files are read (never Checking).
    // The future finishes when both are set.
    QFuture<void> refresh();
    // Sets state() to Checking, installs, and then sets what refresh() would find, or
    // Failed (the temporary file removed, an old tool untouched). The future finishes
    // when the outcome is set.
    QFuture<void> install();

Q_SIGNALS:
    void stateChanged();
    void pathHintChanged();

private:
    void setState(const State &state);
    void updatePathHint();

    QString m_bundleCopy;
    State m_state;
    std::optional<QString> m_pathHint;
    QThreadPool m_worker;
};

} // namespace tsn
