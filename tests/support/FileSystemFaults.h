#pragma once
// Real faults of the file system for tests: a full disk and permissions that bind. CI runs
// as root, which ignores permissions, and may not be allowed to mount; every helper here
// has a way that works there too, so that no test of these faults skips.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace tsn::test {

// A folder where writes fail for lack of space. Tmpfs mounts a small tmpfs there (the
// test puts its files in, then calls fill()); where this process may not mount, and for
// Preload, the folder stays as it is and the processes started with environment() get a
// preloaded library that fails every write below it with ENOSPC.
class FullDisk {
public:
    enum class Kind { Tmpfs, Preload };
    FullDisk(Kind kind, const QString &folder);
    ~FullDisk(); // unmounts
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    Kind kind() const { return m_kind; }
    // Uses up the rest of the tmpfs; true at once for Preload.
    bool fill();
    // The environment for a process that should see the full disk.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    Kind m_kind;
    QString m_folder;
    bool m_mounted = false;
};

// Mounts a read-only tmpfs at `folder` holding what it held as a writable one: `populate`
// runs between. False when this process may not mount.
bool mountReadOnlyTmpfs(const QString &folder, const std::function<void()> &populate);
bool unmount(const QString &folder);

bool isRoot();
// The command run without the privileges that let root ignore permissions (setpriv drops
// them from its capabilities), so that permissions bind as for any owner of the files; as
// it is when this process is no root. The files stay reachable wherever the checkout lies.
QStringList unprivileged(const QStringList &command);

// Runs the current test program again with just `testFunction`, as `prefix` (say
// unprivileged()) and with `environment` plus TSN_TEST_CHILD=1, so that a test can check
// code of this process under a preloaded library or another user. The exit status (0
// when the child's checks passed); its output goes to this test's log when it failed.
int runTestChild(const QString &testFunction, QProcessEnvironment environment, const QStringList &prefix = {});
// True inside such a child.
bool isTestChild();

} // namespace tsn::test
