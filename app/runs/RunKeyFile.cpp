#include "app/runs/RunKeyFile.h"

#include "app/runs/LaneRunModel.h"

#include <QCoreApplication>
#include <QFile>

namespace tsn::RunKeyFile {

namespace {

// Lives as a child of the run, so that deleting the run removes the file as well.
class Guard : public QObject {
public:
    Guard(LaneRunModel &run, QString path) : QObject(&run), m_path(std::move(path))
    {
        connect(&run, &LaneRunModel::runningChanged, this, [this, &run] {
            if (!run.isRunning())
                remove();
        });
        if (QCoreApplication *application = QCoreApplication::instance())
            connect(application, &QCoreApplication::aboutToQuit, this, &Guard::remove);
    }

    ~Guard() override { remove(); }

    void remove()
    {
        if (m_path.isEmpty())
            return;
        QFile::remove(m_path);
        m_path.clear();
    }

private:
    QString m_path;
};

} // namespace

void removeWhenRunStops(LaneRunModel &run, const QString &path) { new Guard(run, path); }

} // namespace tsn::RunKeyFile
