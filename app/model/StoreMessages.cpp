#include "app/model/StoreMessages.h"

#include "core/support/AssignIfChanged.h"

namespace tsn {

void StoreMessages::set(Field field, const std::optional<QString> &text)
{
    if (assignIfChanged(m_values[size_t(field)], text))
        Q_EMIT changed(field);
}

} // namespace tsn
