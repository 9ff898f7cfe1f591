#include "app/automation/AutomationTemplates.h"

#include <QFile>

namespace tsn {

QByteArray automationTemplate(const QString &path)
{
    // Compiled-in resources, not files: the checked file reader knows only the file system.
    QFile file(QStringLiteral(":/automation/templates/") + path);
    const bool opened = file.open(QIODevice::ReadOnly);
    Q_ASSERT_X(opened, "automationTemplate", qPrintable(path));
    return opened ? file.readAll() : QByteArray();
}

} // namespace tsn
