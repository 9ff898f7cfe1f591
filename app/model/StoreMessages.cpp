/*
 * Keeps texts and owners in two arrays indexed by field, and announces a field after its entry has
 * changed.
 */
#include "app/model/StoreMessages.h"

#include "core/support/AssignIfChanged.h"

#include <utility>

namespace tsn {

void StoreMessages::set(Field field, const std::optional<QString> &text)
{
    if (assignIfChanged(m_values[size_t(field)], text))
        Q_EMIT changed(field);
}

void StoreMessages::claim(std::initializer_list<Field> fields, const QString &projectID)
{
    for (Field field : fields) {
        QString &owner = m_projects[size_t(field)];
        if (owner == projectID)
            continue;
        // The owner changes before the signal, so a directly connected slot already reads the new
        // project.
        owner = projectID;
        if (std::exchange(m_values[size_t(field)], std::nullopt))
            Q_EMIT changed(field);
    }
}

} // namespace tsn
