/*
 * Keeps a set of ids in memory and mirrors it to the user defaults: loaded on construction, then
 * stored as a whole after each change.
 */
#include "core/HiddenProjectsStore.h"

#include "core/UserDefaults.h"

#include <algorithm>

namespace tsn {

HiddenProjectsStore::HiddenProjectsStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    const QStringList stored = m_defaults.stringList(hiddenKey);
    m_hiddenIDs = QSet<QString>(stored.cbegin(), stored.cend());
}

void HiddenProjectsStore::hide(const QString &id)
{
    if (m_hiddenIDs.contains(id))
        return;
    m_hiddenIDs.insert(id);
    // Stored before the signal, so that a receiver reading the defaults finds the new list.
    persist();
    Q_EMIT hiddenIDsChanged();
}

void HiddenProjectsStore::unhide(const QString &id)
{
    // remove() returns false for an id not in the set.
    if (!m_hiddenIDs.remove(id))
        return;
    persist();
    Q_EMIT hiddenIDsChanged();
}

void HiddenProjectsStore::persist()
{
    // Sorted, so that the stored array does not change with the set's hashing.
    QStringList ids(m_hiddenIDs.cbegin(), m_hiddenIDs.cend());
    std::sort(ids.begin(), ids.end());
    m_defaults.setStringList(hiddenKey, ids);
}

} // namespace tsn
