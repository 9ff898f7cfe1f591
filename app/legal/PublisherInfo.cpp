#include "app/legal/PublisherInfo.h"

namespace tsn {

PublisherInfo PublisherInfo::deployed()
{
    // Empty until a deployment names its publisher.
    return PublisherInfo{
        .companyName = QString(),
        .personName = QString(),
        .street = QString(),
        .city = QString(),
        .email = QString(),
        .webHost = QString(),
        .websiteDisplay = QString(),
    };
}

} // namespace tsn
