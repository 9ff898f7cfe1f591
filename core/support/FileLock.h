#pragma once
#include <QString>
#include <chrono>
#include <memory>

class QLockFile;

namespace tsn {

// An advisory lock that processes taking the same lock file wait for: the tool and the
// application around a load, change and save of one file, so that neither loses the
// other's change. Held until the object is destroyed. A lock whose holder died is taken
// over. Not shared between threads of one process.
class FileLock {
public:
    // Takes the lock file `path`, waiting up to `timeout`, once its folder is made (inside
    // `insideFolder` when given). Nothing, with the reason in `error` (German, naming the
    // lock file), when the lock stayed taken or the lock file cannot be made.
    static std::unique_ptr<FileLock> acquire(const QString &path, std::chrono::milliseconds timeout,
                                             QString *error = nullptr, const QString &insideFolder = {});
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    explicit FileLock(std::unique_ptr<QLockFile> lock);
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace tsn
