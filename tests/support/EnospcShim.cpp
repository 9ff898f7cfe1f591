// Preloaded into a program under test (LD_PRELOAD) to fake a full disk where no small file
// system can be mounted: every write to a file below the folder named by
// TSN_ENOSPC_UNDER fails with ENOSPC, as on a full disk; everything else passes through.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

bool isUnderFullFolder(int fd)
{
    const char *folder = std::getenv("TSN_ENOSPC_UNDER");
    if (!folder || !*folder)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = 0;
    const size_t prefix = std::strlen(folder);
    return std::strncmp(path, folder, prefix) == 0 && (path[prefix] == '/' || path[prefix] == 0);
}

// True, with errno ENOSPC, when there is something to write to a file below the full folder.
bool failsAsFull(int fd, bool empty)
{
    if (empty || !isUnderFullFolder(fd))
        return false;
    errno = ENOSPC;
    return true;
}

template <typename F>
F next(F, const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *buffer, size_t count)
{
    static const auto real = next(&write, "write");
    return failsAsFull(fd, count == 0) ? -1 : real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    static const auto real = next(&pwrite, "pwrite");
    return failsAsFull(fd, count == 0) ? -1 : real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off64_t offset)
{
    static const auto real = next(&pwrite64, "pwrite64");
    return failsAsFull(fd, count == 0) ? -1 : real(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec *vector, int count)
{
    static const auto real = next(&writev, "writev");
    return failsAsFull(fd, count == 0) ? -1 : real(fd, vector, count);
}

} // extern "C"
