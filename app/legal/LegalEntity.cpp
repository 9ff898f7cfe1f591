/*
 * Holds the publisher's details and derives links from them. Links made from text go through a
 * strict parse, and a failed parse leads to a fallback instead of an invalid link. The mail links
 * fall back step by step, ending at the website.
 */
#include "app/legal/LegalEntity.h"

#include "app/legal/PublisherInfo.h"

namespace tsn {

namespace {

// A URL when `text` is one as it stands: nothing is encoded or trimmed first.
std::optional<QUrl> strictUrl(const QString &text)
{
    // Strict mode rejects what the default mode would repair, so a text containing a space gives
    // no URL.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> mailLink(const QString &address)
{
    return strictUrl(QStringLiteral("mailto:") + address);
}

} // namespace

// Each parameter is moved from once, into the member of the same name, so the order of
// initialisation does not matter.
LegalEntity::LegalEntity(QString companyName, QString personName, QString street, QString city,
                         std::optional<QString> country, QString email, std::optional<QString> privacyEmail, QUrl website,
                         QString websiteDisplay, std::optional<QUrl> personWebsite, std::optional<QString> vatID)
    : companyName(std::move(companyName)), personName(std::move(personName)), street(std::move(street)),
      city(std::move(city)), country(std::move(country)), email(std::move(email)), privacyEmail(std::move(privacyEmail)),
      personWebsite(std::move(personWebsite)), website(std::move(website)), websiteDisplay(std::move(websiteDisplay)),
      vatID(std::move(vatID))
{
}

QUrl LegalEntity::emailURL() const
{
    return mailLink(email).value_or(website);
}

QString LegalEntity::effectivePrivacyEmail() const
{
    // Only a missing privacy address falls back to the general one; an empty one that is present
    // is returned as it is.
    return privacyEmail.value_or(email);
}

QUrl LegalEntity::privacyEmailURL() const
{
    // The order is privacy address, then general address, then website.
    if (auto link = mailLink(effectivePrivacyEmail()))
        return *link;
    return emailURL();
}

LegalEntity LegalEntity::publisherPreset(const PublisherInfo &publisher, const std::optional<QString> &source,
                                         const std::optional<QString> &vatID)
{
    const QString site = QStringLiteral("https://") + publisher.webHost;
    std::optional<QUrl> website;
    // The source is appended as it stands: "mac" gives an address ending in "?ref=app&source=mac",
    // while one with a space fails the parse and leaves the plain site.
    if (source)
        website = strictUrl(site + QStringLiteral("?ref=app&source=") + *source);
    return LegalEntity(publisher.companyName, publisher.personName, publisher.street, publisher.city, std::nullopt,
                       publisher.email, std::nullopt, website.value_or(QUrl(site, QUrl::StrictMode)),
                       publisher.websiteDisplay, std::nullopt, vatID);
}

} // namespace tsn
