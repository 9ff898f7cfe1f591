#pragma once
#include <QString>
#include <QStringList>
#include <chrono>

namespace tsn {

// Runs one ImageMagick command to its end. The renderer sends every command through
// one of these, so that tests and the benchmark can record the commands it gives.
// Implementations are called from the rendering threads at the same time.
class MagickRunner {
public:
    virtual ~MagickRunner() = default;
    // `program` with `arguments`, each one argument, no shell. Throws what runMagick throws.
    virtual void run(const QString &program, const QStringList &arguments) = 0;
};

// The real thing: runMagick with a deadline.
class ProcessMagickRunner : public MagickRunner {
public:
    // A command that takes longer is taken for hung: a stuck convert must not hold up the
    // render queue.
    static constexpr std::chrono::milliseconds defaultDeadline{std::chrono::seconds(120)};

    explicit ProcessMagickRunner(std::chrono::milliseconds deadline = defaultDeadline) : m_deadline(deadline) {}
    void run(const QString &program, const QStringList &arguments) override;

private:
    std::chrono::milliseconds m_deadline;
};

// Runs `program` as a blocking child process: standard output discarded, standard error
// collected. Returns on exit status 0. Otherwise throws MarketingRenderError::failed with
// the error output decoded as UTF-8 and trimmed, or "Code <status>" when it is not valid
// UTF-8; at the deadline the child's process group is ended and the text says that
// ImageMagick did not answer. A program that cannot be started throws tsn::Error with
// the system's reason. Blocks the calling thread: workers only.
void runMagick(const QString &program, const QStringList &arguments,
               std::chrono::milliseconds deadline = ProcessMagickRunner::defaultDeadline);

} // namespace tsn
