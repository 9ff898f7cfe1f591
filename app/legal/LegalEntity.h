#pragma once
#include <QString>
#include <QUrl>
#include <optional>

namespace tsn {
struct PublisherInfo;

// Who is legally responsible for an application, as the legal and about pages show it.
// Everything is shown as stored; the entity holds no translated text. A plain value.
struct LegalEntity {
    QString companyName;                 // first address line where the company is included
    QString personName;                  // the responsible person
    QString street;                      // street and house number, one line
    QString city;                        // postal code and town, one line
    std::optional<QString> country;      // absent: pages show the translated name of Germany
    QString email;                       // general contact address
    std::optional<QString> privacyEmail; // absent: `email` serves
    std::optional<QUrl> personWebsite;
    QUrl website;           // also the last fallback of every mail link
    QString websiteDisplay; // the web address as shown (host form, no scheme)
    std::optional<QString> vatID;

    // Note the order: website and websiteDisplay come before personWebsite, vatID last.
    LegalEntity(QString companyName, QString personName, QString street, QString city, std::optional<QString> country,
                QString email, std::optional<QString> privacyEmail, QUrl website, QString websiteDisplay,
                std::optional<QUrl> personWebsite, std::optional<QString> vatID);

    // "mailto:" and `email` verbatim when that is a valid URL, else `website`.
    QUrl emailURL() const;
    // `privacyEmail` when present, else `email`.
    QString effectivePrivacyEmail() const;
    // The mail link of effectivePrivacyEmail(), else that of `email`, else `website`.
    QUrl privacyEmailURL() const;

    // The publisher's own entity from `publisher`: its website is "https://" and the host,
    // followed by "?ref=app&source=" and `source` verbatim when a source is given (the bare
    // site when that does not form a URL); country, privacy address and personal website
    // stay absent, so its address ends with the translated name of Germany.
    static LegalEntity publisherPreset(const PublisherInfo &publisher, const std::optional<QString> &source,
                                       const std::optional<QString> &vatID);
};

} // namespace tsn
