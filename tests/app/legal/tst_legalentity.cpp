// The legal entity: its mail links and their fallbacks, the privacy address, and the
// publisher preset built from a given publisher table.
#include "app/legal/LegalEntity.h"
#include "app/legal/PublisherInfo.h"
#include "tests/support/MetaTypes.h"

#include <QTest>

using namespace tsn;

namespace {

// Checks LegalEntity as a plain value: what its constructor stores, what its link methods derive
// from the stored addresses, and what its preset makes of a publisher table. The two data-driven
// tests each read one row at a time from the table filled by their _data slot. The helpers below
// fix everything a row does not vary, so a failing row points at the addresses, the source or the
// VAT number it names.
const QUrl website(QStringLiteral("https://beispiel.example"));

// Only the two addresses vary; country, personal website and VAT number stay unset. The website is
// the shared constant above, so rows can name it as the expected last fallback.
LegalEntity entity(const QString &email, std::optional<QString> privacyEmail)
{
    return LegalEntity(QStringLiteral("Beispiel GmbH"), QStringLiteral("Erika Muster"), QStringLiteral("Hauptweg 1"),
                       QStringLiteral("12345 Musterstadt"), std::nullopt, email, std::move(privacyEmail), website,
                       QStringLiteral("beispiel.example"), std::nullopt, std::nullopt);
}

PublisherInfo samplePublisher()
{
    return PublisherInfo{
        .companyName = QStringLiteral("Probe Verlag"),
        .personName = QStringLiteral("Max Probe"),
        .street = QStringLiteral("Teststraße 2"),
        .city = QStringLiteral("54321 Probedorf"),
        .email = QStringLiteral("hallo@probe.example"),
        .webHost = QStringLiteral("probe.example"),
        .websiteDisplay = QStringLiteral("probe.example"),
    };
}

} // namespace

class LegalEntityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void constructorKeepsEveryField();
    void mailLinks_data();
    void mailLinks();
    void publisherPreset_data();
    void publisherPreset();
};

void LegalEntityTest::constructorKeepsEveryField()
{
    // Each argument has a value of its own. Most parameters are strings, so the compiler would
    // accept two of them swapped; only the distinct values make such a mix-up show.
    const LegalEntity full(QStringLiteral("Firma"), QStringLiteral("Person"), QStringLiteral("Straße 1"),
                           QStringLiteral("10115 Stadt"), QStringLiteral("Österreich"), QStringLiteral("a@b.example"),
                           QStringLiteral("p@b.example"), website, QStringLiteral("b.example"),
                           QUrl(QStringLiteral("https://person.example/about")), QStringLiteral("DE000000000"));
    QCOMPARE(full.companyName, QStringLiteral("Firma"));
    QCOMPARE(full.personName, QStringLiteral("Person"));
    QCOMPARE(full.street, QStringLiteral("Straße 1"));
    QCOMPARE(full.city, QStringLiteral("10115 Stadt"));
    // Wrapping the expected text in an optional checks two things at once: that the field is set
    // and that it holds this text.
    QCOMPARE(full.country, std::optional(QStringLiteral("Österreich")));
    QCOMPARE(full.email, QStringLiteral("a@b.example"));
    QCOMPARE(full.privacyEmail, std::optional(QStringLiteral("p@b.example")));
    QCOMPARE(full.website, website);
    QCOMPARE(full.websiteDisplay, QStringLiteral("b.example"));
    QCOMPARE(full.personWebsite, std::optional(QUrl(QStringLiteral("https://person.example/about"))));
    QCOMPARE(full.vatID, std::optional(QStringLiteral("DE000000000")));
}

void LegalEntityTest::mailLinks_data()
{
    QTest::addColumn<QString>("email");
    // The column type, the streamed value and the type in QFETCH must be identical. That is why
    // rows write std::optional<QString>() and not std::nullopt, which has a type of its own.
    QTest::addColumn<std::optional<QString>>("privacyEmail");
    QTest::addColumn<QUrl>("emailURL");
    QTest::addColumn<QString>("effectivePrivacyEmail");
    QTest::addColumn<QUrl>("privacyEmailURL");

    const QUrl mail(QStringLiteral("mailto:info@beispiel.example"));
    const QUrl privacy(QStringLiteral("mailto:datenschutz@beispiel.example"));
    QTest::newRow("no privacy address: the general one serves")
        << QStringLiteral("info@beispiel.example") << std::optional<QString>() << mail
        << QStringLiteral("info@beispiel.example") << mail;
    QTest::newRow("own privacy address")
        << QStringLiteral("info@beispiel.example") << std::optional(QStringLiteral("datenschutz@beispiel.example"))
        << mail << QStringLiteral("datenschutz@beispiel.example") << privacy;
    // The space keeps this address from becoming a link. The address to display stays as given,
    // while the link steps back to the general one, so text and link differ here.
    QTest::newRow("privacy address that forms no link: the general one's link")
        << QStringLiteral("info@beispiel.example") << std::optional(QStringLiteral("daten schutz@beispiel.example"))
        << mail << QStringLiteral("daten schutz@beispiel.example") << mail;
    // Walks the whole chain: the "%" is followed by "sc", which is no pair of hex digits, and the
    // general address contains a space, so the website is left for both links.
    QTest::newRow("no address forms a link: the website")
        << QStringLiteral("info @beispiel.example") << std::optional(QStringLiteral("daten%schutz"))
        << website << QStringLiteral("daten%schutz") << website;
    // The two links fall back independently: a bad general address sends its own link to the
    // website but leaves the privacy link alone.
    QTest::newRow("general address that forms no link, good privacy address")
        << QStringLiteral("<info>") << std::optional(QStringLiteral("datenschutz@beispiel.example")) << website
        << QStringLiteral("datenschutz@beispiel.example") << privacy;
    // The fallback depends on whether the optional is set, not on whether its text is empty. An
    // optional holding an empty string therefore yields an empty address and a bare "mailto:".
    QTest::newRow("empty privacy address is still the privacy address")
        << QStringLiteral("info@beispiel.example") << std::optional(QString()) << mail << QString()
        << QUrl(QStringLiteral("mailto:"));
}

void LegalEntityTest::mailLinks()
{
    QFETCH(QString, email);
    QFETCH(std::optional<QString>, privacyEmail);
    QFETCH(QUrl, emailURL);
    QFETCH(QString, effectivePrivacyEmail);
    QFETCH(QUrl, privacyEmailURL);
    const LegalEntity value = entity(email, privacyEmail);
    QCOMPARE(value.emailURL(), emailURL);
    QCOMPARE(value.effectivePrivacyEmail(), effectivePrivacyEmail);
    QCOMPARE(value.privacyEmailURL(), privacyEmailURL);
}

void LegalEntityTest::publisherPreset_data()
{
    QTest::addColumn<std::optional<QString>>("source");
    QTest::addColumn<std::optional<QString>>("vatID");
    QTest::addColumn<QString>("website");
    // Without a source the address carries no query at all, not even "ref=app".
    QTest::newRow("no source, no VAT") << std::optional<QString>() << std::optional<QString>()
                                       << QStringLiteral("https://probe.example");
    QTest::newRow("source and VAT") << std::optional(QStringLiteral("TessarinStudio"))
                                    << std::optional(QStringLiteral("DE123456789"))
                                    << QStringLiteral("https://probe.example?ref=app&source=TessarinStudio");
    // "+" and "/" must reach the query unescaped.
    QTest::newRow("source taken verbatim") << std::optional(QStringLiteral("a+b/c")) << std::optional<QString>()
                                           << QStringLiteral("https://probe.example?ref=app&source=a+b/c");
    // The space spoils the whole address with its query, so "ref=app" is dropped together with the
    // source.
    QTest::newRow("source that forms no URL: the bare site")
        << std::optional(QStringLiteral("Tessarin Studio")) << std::optional<QString>()
        << QStringLiteral("https://probe.example");
}

void LegalEntityTest::publisherPreset()
{
    QFETCH(std::optional<QString>, source);
    QFETCH(std::optional<QString>, vatID);
    QFETCH(QString, website);
    const PublisherInfo publisher = samplePublisher();
    const LegalEntity preset = LegalEntity::publisherPreset(publisher, source, vatID);
    // Compared as text, so the expected column shows exactly how the query is spelled.
    QCOMPARE(preset.website.toString(), website);
    QCOMPARE(preset.vatID, vatID);
    QCOMPARE(preset.companyName, publisher.companyName);
    QCOMPARE(preset.personName, publisher.personName);
    QCOMPARE(preset.street, publisher.street);
    QCOMPARE(preset.city, publisher.city);
    QCOMPARE(preset.email, publisher.email);
    QCOMPARE(preset.websiteDisplay, publisher.websiteDisplay);
    // The publisher table supplies nothing for these three, so the preset has to leave them unset
    // rather than set and empty.
    QVERIFY(!preset.country);
    QVERIFY(!preset.privacyEmail);
    QVERIFY(!preset.personWebsite);
    QCOMPARE(preset.emailURL(), QUrl(QStringLiteral("mailto:hallo@probe.example")));
}

// Nothing here needs a widget or a screen, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(LegalEntityTest)
#include "tst_legalentity.moc"
