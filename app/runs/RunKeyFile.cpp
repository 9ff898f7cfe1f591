#include "app/runs/RunKeyFile.h"

#include "app/runs/LaneRunModel.h"

#include <QFile>
#include <QSet>

namespace tsn::RunKeyFile {

namespace {

// The key files written and not yet removed. GUI thread only, like the runs.
QSet<QString> &tracked()
{
    static QSet<QString> paths;
    return paths;
}

// Lives as a child of the run, so that deleting the run removes the file as well.
class Guard : public QObject {
public:
    Guard(LaneRunModel &run, QString path) : QObject(&run), m_path(std::move(path))
    {
        connect(&run, &LaneRunModel::runningChanged, this, [this, &run] {
            if (!run.isRunning())
                removeNow();
        });
    }

    ~Guard() override { removeNow(); }

private:
    void removeNow()
    {
        if (!m_path.isEmpty())
            remove(std::exchange(m_path, QString()));
    }

    QString m_path;
};

} // namespace

void track(const QString &path) { tracked().insert(path); }

void remove(const QString &path)
{
    QFile::remove(path);
    tracked().remove(path);
}

void removeWhenRunStops(LaneRunModel &run, const QString &path)
{
    track(path);
    new Guard(run, path);
}

void removeAll()
{
    const QSet<QString> paths = std::exchange(tracked(), {});
    for (const QString &path : paths)
        QFile::remove(path);
}

} // namespace tsn::RunKeyFile
