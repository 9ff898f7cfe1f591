#pragma once
#include <QString>

namespace tsn {

// The publisher's own details, which LegalEntity::publisherPreset() fills in. They are
// deployment configuration: deployed() is the one table compiled into the program, and a
// build that publishes under its own name fills it in PublisherInfo.cpp.
struct PublisherInfo {
    QString companyName;
    QString personName;
    QString street;         // street and house number
    QString city;           // postal code and town
    QString email;
    QString webHost;        // host of the publisher's site, which is "https://" and the host
    QString websiteDisplay; // the host as it is shown

    static PublisherInfo deployed();
};

} // namespace tsn
