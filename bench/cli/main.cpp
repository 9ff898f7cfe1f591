// Median wall time of short `tessarin` commands, each started as a fresh process, beside
// /bin/true (the floor of starting any process) and beside check.py, the same `check`
// written with the Python standard library. The last line is "ratio: <check / true>".
#include "core/AppStoreLocales.h"
#include "tests/cli/ImageBytes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

constexpr int rounds = 101;

struct Command {
    const char *name;
    std::vector<QByteArray> argv;
    std::vector<double> millis;
};

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the program once with its output sent to /dev/null; false when it cannot start.
bool runOnce(Command &command)
{
    std::vector<char *> argv;
    for (QByteArray &arg : command.argv)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = now();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    command.millis.push_back(now() - start);
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A header as a size probe reads it, followed by bytes standing for the image data.
QByteArray withData(QByteArray header)
{
    return header.append(QByteArray(4096, '\0'));
}

// 39 App Store languages with 30 images each: PNGs of the iPhone sizes, JPEGs of the
// iPad sizes, so that validation finds every language in order.
void generateLibrary(const QString &project)
{
    const QString root = project + QStringLiteral("/fastlane/screenshots");
    for (const QString &locale : tsn::AppStoreLocales::all()) {
        QDir().mkpath(root + QLatin1Char('/') + locale);
        for (int i = 0; i < 30; ++i) {
            const QString base = root + QLatin1Char('/') + locale + QLatin1Char('/')
                + QString::number(i).rightJustified(2, QLatin1Char('0'));
            const bool medium = i % 4 == 0;
            if (i % 2 == 0)
                tsn::test::writeBytes(base + QLatin1String("_iphone.png"),
                                      withData(tsn::test::pngBytes(medium ? 1206 : 1320, medium ? 2622 : 2868)));
            else
                tsn::test::writeBytes(base + QLatin1String("_ipad.jpg"), withData(tsn::test::jpegBytes(2064, 2752)));
        }
    }
}

// The interpreter itself: a version manager's shim in front of it would be timed too.
QByteArray pythonInterpreter()
{
    const QString python3 = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python3.isEmpty())
        return {};
    QProcess process;
    process.start(python3, {QStringLiteral("-c"), QStringLiteral("import sys; print(sys.executable)")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QFile::encodeName(python3);
    const QByteArray path = process.readAllStandardOutput().trimmed();
    return path.isEmpty() ? QFile::encodeName(python3) : path;
}

} // namespace

int main()
{
    const QByteArray tool = TSN_BINARY_DIR "/libexec/tessarin";
    const QByteArray script = TSN_SOURCE_DIR "/bench/cli/check.py";
    QTemporaryDir dir;
    generateLibrary(dir.path());
    const QByteArray project = QFile::encodeName(dir.path());
    const QByteArray python = pythonInterpreter();

    std::vector<Command> commands{
        {"/bin/true", {"/bin/true"}, {}},
        {"tessarin check", {tool, "check", "--size", "1206x2622"}, {}},
        {"tessarin specs --json", {tool, "specs", "--json"}, {}},
        {"tessarin screenshots validate", {tool, "screenshots", "validate", "--project", project}, {}},
    };
    if (!python.isEmpty())
        commands.push_back({"python3 check.py", {python, script, "--size", "1206x2622"}, {}});

    // Rounds interleave the commands so that a slow phase of the machine hits all alike.
    for (int round = 0; round < rounds; ++round) {
        for (Command &command : commands) {
            if (!runOnce(command)) {
                std::fprintf(stderr, "cannot start %s\n", command.argv[0].constData());
                return 1;
            }
        }
    }

    const double floor = median(commands[0].millis);
    std::printf("median wall time of %d runs each (library: 39 languages x 30 images)\n", rounds);
    for (const Command &command : commands) {
        const double ms = median(command.millis);
        std::printf("  %-32s %8.2f ms  %6.2fx /bin/true\n", command.name, ms, ms / floor);
    }
    const double check = median(commands[1].millis);
    if (commands.size() > 4)
        std::printf("tessarin check / python3 check.py: %.2f\n", check / median(commands[4].millis));
    else
        std::printf("python3 not found: no comparison with check.py\n");
    std::printf("ratio: %.2f\n", check / floor);
    return 0;
}
