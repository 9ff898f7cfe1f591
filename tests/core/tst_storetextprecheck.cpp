/*
 * Checks the rules that look through store texts before upload and report errors and warnings with
 * German messages. A table gives a field key and a value and expects the findings as lines of
 * text, in order; small builders put together the expected messages. Further tests look at the
 * identity of a finding and run the same check over two metadata trees from the shared fixtures.
 */
#include "core/MetadataStore.h"
#include "core/StoreTextPrecheck.h"
#include "tests/support/TestSupport.h"

#include <QDate>

using namespace tsn;

namespace {

// "error: …" / "warning: …" per finding, in order: readable in a failed comparison.
QStringList described(const QList<PrecheckFinding> &findings)
{
    QStringList lines;
    for (const PrecheckFinding &f : findings)
        lines.append(rawValue(f.severity) + QStringLiteral(": ") + f.message);
    return lines;
}

QString year(int offset = 0)
{
    return QString::number(QDate::currentDate().year() + offset);
}

const QString schemeError = QStringLiteral("error: URL muss mit http:// oder https:// beginnen.");
const QString spaceError = QStringLiteral("error: URL enthält ein Leerzeichen.");

// Takes the word as the check reports it, in lower case, and not as the text spells it: "Android"
// in a description is reported as "android".
QString platformError(const QString &word)
{
    return QStringLiteral("error: Erwähnt eine andere Plattform (%1). Apple lehnt das meist ab.").arg(word);
}
QString announcementError(const QString &phrase)
{
    return QStringLiteral("error: Klingt nach angekündigter Funktion (%1). \"Coming soon\" wird abgelehnt.").arg(phrase);
}
QString placeholderWarning(const QString &word)
{
    return QStringLiteral("warning: Sieht nach Platzhalter aus (%1).").arg(word);
}
const QString bracketWarning = QStringLiteral("warning: Enthält eckige Klammern, oft ein Platzhalter.");

// Names the year found in the text first and the current one second.
QString yearWarning(const QString &found)
{
    return QStringLiteral("warning: Copyright-Jahr ist %1, aktuell ist %2.").arg(found, year());
}

} // namespace

class StoreTextPrecheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void precheck_data();
    void precheck();
    void findingIdentity();
    void realTreesGiveTheExpectedFindings();
};

void StoreTextPrecheckTest::precheck_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("findings");

    // A field of nothing but white space gives no findings, so an empty URL is not blamed for its
    // missing scheme.
    QTest::newRow("blank url") << "support_url" << " \n\t\n " << QStringList{};
    QTest::newRow("blank text") << "name" << "\n\n" << QStringList{};
    QTest::newRow("url without scheme") << "support_url" << "example.com/help" << QStringList{schemeError};
    // One URL can break both rules; the scheme is reported before the space.
    QTest::newRow("url without scheme and with space") << "privacy_url" << "example.com/a b"
                                                        << QStringList{schemeError, spaceError};
    QTest::newRow("url with space") << "marketing_url" << "https://example.com/a b" << QStringList{spaceError};
    // Spaces and line breaks at the ends do not count, as text files often end with a newline.
    // Only a space inside the URL is an error.
    QTest::newRow("url spaces at the ends") << "support_url" << "  https://example.com \n" << QStringList{};
    // The scheme is compared with regard to case, unlike the words searched for in texts below.
    QTest::newRow("url scheme in capitals") << "support_url" << "HTTPS://example.com" << QStringList{schemeError};
    QTest::newRow("plain http") << "marketing_url" << "http://example.com" << QStringList{};

    QTest::newRow("copyright this year") << "copyright" << "© " + year() + " Tessarin" << QStringList{};
    QTest::newRow("copyright last year") << "copyright" << year(-1) + " Tessarin" << QStringList{yearWarning(year(-1))};
    // Only the first year counts: a range from 2016 to today still warns, while in the next row a
    // current first year hides the 2019 behind it.
    QTest::newRow("copyright range, first old") << "copyright" << "2016-" + year() + " Someone"
                                                << QStringList{yearWarning("2016")};
    QTest::newRow("copyright two years, first current") << "copyright" << year() + ", 2019" << QStringList{};
    // Four digits are a year only when they stand alone. Letters directly before them, or a fifth
    // digit as in "20190", rule them out, and a line without a year is no finding.
    QTest::newRow("copyright year glued to letters") << "copyright" << "Firma2019 GmbH" << QStringList{};
    QTest::newRow("copyright year glued to umlaut") << "copyright" << "Bär2019" << QStringList{};
    QTest::newRow("copyright without year") << "copyright" << "Tessarin" << QStringList{};
    QTest::newRow("copyright five digits") << "copyright" << "20190 Foo" << QStringList{};

    // One finding per rule is enough. The order of the word list decides which word is named, not
    // the place in the text, so "android" wins although Google Play comes first.
    QTest::newRow("two platforms, first entry named") << "description" << "On Google Play and Android too."
                                                      << QStringList{platformError("android")};
    QTest::newRow("coming soon shouted") << "subtitle" << "COMING SOON!" << QStringList{announcementError("coming soon")};
    QTest::newRow("German announcement") << "release_notes" << "Demnächst: Widgets"
                                         << QStringList{announcementError("demnächst")};
    QTest::newRow("todo inside a word") << "name" << "Mastodon" << QStringList{placeholderWarning("todo")};
    // "insert" counts only with a space behind it, so the next row, where it ends the text, stays
    // without a finding.
    QTest::newRow("insert with space") << "promotional_text" << "Insert your text"
                                       << QStringList{placeholderWarning("insert")};
    QTest::newRow("insert at the end") << "promotional_text" << "Click to insert" << QStringList{};
    QTest::newRow("word in brackets") << "description" << "Hello [Name]!" << QStringList{bracketWarning};
    QTest::newRow("empty brackets") << "description" << "Array [] literal" << QStringList{};
    // The findings follow the order of the rules and not of the text: the brackets come first in
    // the value but last in the result.
    QTest::newRow("all four in order") << "keywords" << "[tag],lorem ipsum,coming soon,android"
                                       << QStringList{platformError("android"), announcementError("coming soon"),
                                                      placeholderWarning("lorem ipsum"), bracketWarning};
    // The key decides whether a value is looked at. The notes for the review are checked, but the
    // password, the email address and unknown keys are not, whatever they contain.
    QTest::newRow("review notes checked") << "notes" << "TODO: demo account" << QStringList{placeholderWarning("todo")};
    QTest::newRow("demo password unchecked") << "demo_password" << "android todo [x] http" << QStringList{};
    QTest::newRow("contact email unchecked") << "email_address" << "coming soon" << QStringList{};
    QTest::newRow("unknown key unchecked") << "apple_tv_privacy_policy" << "xxx" << QStringList{};
}

void StoreTextPrecheckTest::precheck()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, findings);
    // Without tsn:: the name would mean this test function itself, which hides the free function
    // inside the class.
    QCOMPARE(described(tsn::precheck(key, value)), findings);
}

void StoreTextPrecheckTest::findingIdentity()
{
    const PrecheckFinding a{PrecheckSeverity::Error, QStringLiteral("URL enthält ein Leerzeichen.")};
    // The id joins severity and message with the control character U+0001, which does not occur in
    // normal text and so keeps the two parts apart.
    QCOMPARE(a.id(), QStringLiteral("error\u0001URL enthält ein Leerzeichen."));
    // The same message with another severity is another finding, so both comparison and id must
    // include the severity.
    const PrecheckFinding b{PrecheckSeverity::Warning, a.message};
    QVERIFY(a != b);
    QVERIFY(a.id() != b.id());
    // Equal findings must have equal hashes, or lookups in QSet and QHash would miss them.
    QCOMPARE(qHash(a), qHash(PrecheckFinding(a)));
    // Here the current year is passed in, so this result holds whatever the date of the run.
    QCOMPARE(described(precheckCopyrightYear(QStringLiteral("© 2024 X"), 2025)),
             QStringList{"warning: Copyright-Jahr ist 2024, aktuell ist 2025."});
    QCOMPARE(firstContainedWord(QStringLiteral("galaxy store and samsung"), precheckPlatformWords()),
             std::optional<QString>("samsung"));
}

void StoreTextPrecheckTest::realTreesGiveTheExpectedFindings()
{
    TSN_REQUIRE_SHARED_FIXTURES();
    QMap<QString, QStringList> found;
    int checked = 0;
    for (const QString &tree : {QStringLiteral("home-assistant-ios"), QStringLiteral("kraftstoff")}) {
        const MetadataStore store(test::sharedFixtures() + "/metadata/" + tree, "metadata");
        QMap<QString, MetadataValues> groups{{"app", store.loadApp()}, {"review", store.loadReview()}};
        for (const QString &locale : store.locales())
            groups.insert(locale, store.load(locale));
        for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
            for (auto field = group->cbegin(); field != group->cend(); ++field) {
                // Counts fields without findings as well, to show that the trees were really read
                // and not just that little was found.
                ++checked;
                const QStringList findings = described(tsn::precheck(field.key(), field.value()));
                // Only fields with findings are kept. The comparison at the end therefore also
                // fails when a rule starts to complain about a field that is not expected there.
                if (!findings.isEmpty())
                    found.insert(tree + '/' + group.key() + '/' + field.key(), findings);
            }
        }
    }
    QVERIFY(checked > 140); // both trees read, fastlane's "default" folder being no language
    // Both copyright lines are years old; the Spanish description says "todos"
    // (all), which the substring search takes for a placeholder. Every URL is https.
    const QMap<QString, QStringList> expected{
        {"home-assistant-ios/app/copyright", {yearWarning("2016")}},
        {"home-assistant-ios/es-ES/description", {placeholderWarning("todo")}},
        {"kraftstoff/app/copyright", {yearWarning("2020")}},
    };
    QCOMPARE(found, expected);
}

QTEST_GUILESS_MAIN(StoreTextPrecheckTest)
#include "tst_storetextprecheck.moc"
