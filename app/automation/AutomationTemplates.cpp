#include "app/automation/AutomationTemplates.h"

#include "core/support/Files.h"

namespace tsn {

QByteArray automationTemplate(const QString &path)
{
    const std::optional<QByteArray> text = readFile(QStringLiteral(":/automation/templates/") + path);
    Q_ASSERT_X(text, "automationTemplate", qPrintable(path));
    return text.value_or(QByteArray());
}

} // namespace tsn
