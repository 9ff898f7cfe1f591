/*
 * Takes names out of an upload list, then appends new ones, counting per set so that a full one
 * takes no more.
 */
#include "app/media/SelectionEdit.h"

#include <QHash>

namespace tsn {

QStringList SelectionEdit::applyTo(QStringList &list, const ScreenshotSets::SetOf &setOf) const
{
    if (!remove.isEmpty())
        list.removeIf([this](const QString &name) { return remove.contains(name); });
    // Counted after the removals, so a removed name frees its place. Names without a set are not
    // counted and go in uncapped.
    QHash<QString, int> perSet;
    if (capped) {
        for (const QString &name : std::as_const(list)) {
            if (const std::optional<QString> set = setOf(name))
                ++perSet[*set];
        }
    }
    QStringList skipped;
    for (const QString &name : add) {
        if (list.contains(name))
            continue;
        if (capped) {
            if (const std::optional<QString> set = setOf(name)) {
                int &count = perSet[*set];
                if (count >= ScreenshotSets::maxPerSet) {
                    skipped.append(name);
                    continue;
                }
                ++count;
            }
        }
        list.append(name);
    }
    return skipped;
}

} // namespace tsn
