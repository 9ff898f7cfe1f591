#pragma once
#include <QFile>

namespace tsn::test {

// True while the process runs. A zombie counts as gone: in a container nobody may reap
// the orphaned grandchildren of a stopped run.
inline bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text.at(close + 2) != 'Z';
}

} // namespace tsn::test
