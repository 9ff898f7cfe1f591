// The offline place search over small time-zone tables of our own: matching without case
// and accents, the order of exact, prefix and substring matches, the fallback table and
// a table that cannot be read.
#include "app/platform/ZoneTablePlaceSearch.h"
#include "core/support/Files.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

using namespace tsn;

namespace {

// The prefix and substring matches come first in the file: the order of the result
// must come from the kind of match.
const QByteArray zone1970 = "# tzdb timezone descriptions\n"
                            "#codes\tcoordinates\tTZ\tcomments\n"
                            "US\t+4301-08859\tAmerica/New_Berlin\n"
                            "XX\t+4800+01100\tEurope/Berlingen\n"
                            "DE,DK\t+5230+01322\tEurope/Berlin\tmost of Germany\n"
                            "US\t+404251-0740023\tAmerica/New_York\tEastern (most areas)\n"
                            "BR\t-2332-04637\tAmerica/Sao_Paulo\tBrazil (southeast)\n"
                            "AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires\n"
                            "AT\t+4813+01620\tEurope/Vienna\n"
                            "ZZ\tnot-a-coordinate\tEurope/Nowhere\n"
                            "\n";
// XX and ZZ from the zone table have no line here. That is why "Berlingen" is expected without a
// country after its name.
const QByteArray iso3166 = "# ISO 3166 alpha-2 country codes\n"
                           "AR\tArgentina\nAT\tAustria\nBR\tBrazil\nDE\tGermany\nDK\tDenmark\nUS\tUnited States\n";

// Adds up unsigned parts, so degrees(40, 42, 51) is 40 + 0.7 + 0.01417 = 40.71417. For west and
// south negate the result, not the first argument: -degrees(74, 0, 23) is -74.00639, while
// degrees(-74, 0, 23) would give -73.99361.
double degrees(double d, double m, double s = 0) { return d + m / 60 + s / 3600; }

} // namespace

// Each test works on its own folder of tables. Qt Test calls init() before every test function and
// every data row, so a test may delete or replace tables without affecting the next one. An empty
// list of places without an error means that nothing matched; a table that cannot be read has to
// set the error.
class ZoneTablePlaceSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void matches_data();
    void matches();
    void matchKeyFoldsCaseAccentsAndSpace();
    void olderTableWhenTheNewOneIsAbsent();
    void unreadableTableFails_data();
    void unreadableTableFails();

private:
    // Valid only after init() has run, since the folder does not exist before.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Held by pointer so that init() can replace it; dropping the old object deletes its folder
    // and the tables in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void ZoneTablePlaceSearchTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(writeFileAtomically(path(QStringLiteral("zone1970.tab")), zone1970));
    QVERIFY(writeFileAtomically(path(QStringLiteral("iso3166.tab")), iso3166));
}

void ZoneTablePlaceSearchTest::matches_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    // Rows that expect no place carry 0.0 here, which matches() does not compare.
    QTest::addColumn<double>("latitude"); // of the first place
    QTest::addColumn<double>("longitude");
    // The file lists New_Berlin, Berlingen, Berlin, exactly the reverse of the expected order, so
    // keeping the file's order would fail.
    QTest::newRow("Berlin: exact, then prefix, then substring")
        << "Berlin" << QStringList{"Berlin, Deutschland", "Berlingen", "New Berlin, Vereinigte Staaten"} << degrees(52, 30)
        << degrees(13, 22);
    // +404251-0740023 has two more digits per part than the other rows: 40° 42' 51" north, 74° 0'
    // 23" west. The underscore of the zone name has to match the space in the query.
    QTest::newRow("lower case, seconds in the coordinate")
        << "new york" << QStringList{"New York, Vereinigte Staaten"} << degrees(40, 42, 51) << -degrees(74, 0, 23);
    // The outer and doubled spaces and the accent must all fold away to meet "Sao_Paulo". The
    // expected name has the accent that the table lacks.
    QTest::newRow("accents, the German name of the zone")
        << "  São  Paulo " << QStringList{"São Paulo, Brasilien"} << -degrees(23, 32) << -degrees(46, 37);
    QTest::newRow("last part of a three-part zone") << "buenos" << QStringList{"Buenos Aires, Argentinien"}
                                                    << -degrees(34, 36) << -degrees(58, 27);
    // Only the Berlin row has DE, so one city comes back although the query appears nowhere in its
    // zone name.
    QTest::newRow("a country finds its cities") << "germany" << QStringList{"Berlin, Deutschland"} << degrees(52, 30)
                                                << degrees(13, 22);
    // The Berlin row lists "DE,DK", and DK does have a name in the country table. The empty result
    // therefore comes from its second position, not from an unknown country.
    QTest::newRow("a country listed second does not") << "Denmark" << QStringList{} << 0.0 << 0.0;
    QTest::newRow("German city name") << "Wien" << QStringList{"Wien, Österreich"} << degrees(48, 13) << degrees(16, 20);
    QTest::newRow("English city name, German place")
        << "vienna" << QStringList{"Wien, Österreich"} << degrees(48, 13) << degrees(16, 20);
    QTest::newRow("German country name") << "Österreich" << QStringList{"Wien, Österreich"} << degrees(48, 13)
                                         << degrees(16, 20);
    QTest::newRow("no such place") << "Eiffelturm" << QStringList{} << 0.0 << 0.0;
    // The zone name would match, but "not-a-coordinate" cannot be parsed. The row is dropped
    // silently: matches() also requires that no error is set.
    QTest::newRow("a malformed line is skipped") << "Nowhere" << QStringList{} << 0.0 << 0.0;
}

void ZoneTablePlaceSearchTest::matches()
{
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    // The temporary search object lives until resultOf() has returned, as both are part of one
    // expression.
    const PlaceSearchResult result = test::resultOf(ZoneTablePlaceSearch(m_dir->path()).search(query));
    QCOMPARE(result.error, std::nullopt);
    QStringList found;
    for (const Place &place : result.places)
        found.append(place.name);
    QCOMPARE(found, names);
    // first() must not be called on an empty list.
    if (!names.isEmpty()) {
        // Compared with a relative tolerance, because sums of sixtieths and 3600ths can differ in
        // the last bits depending on how they were computed.
        QVERIFY(qFuzzyCompare(result.places.first().coordinate.latitude, latitude));
        QVERIFY(qFuzzyCompare(result.places.first().coordinate.longitude, longitude));
    }
}

void ZoneTablePlaceSearchTest::matchKeyFoldsCaseAccentsAndSpace()
{
    // Covers three foldings at once: outer space is cut, the tab and space between the words
    // become one space, and "ã" becomes "a".
    QCOMPARE(ZoneTablePlaceSearch::matchKey(QStringLiteral("  São\t Paulo ")), QStringLiteral("sao paulo"));
    QCOMPARE(ZoneTablePlaceSearch::matchKey(QStringLiteral("Zürich")), QStringLiteral("zurich"));
    QCOMPARE(ZoneTablePlaceSearch::matchKey(QStringLiteral("Curaçao")), QStringLiteral("curacao"));
}

void ZoneTablePlaceSearchTest::olderTableWhenTheNewOneIsAbsent()
{
    // init() has written both tables; they must go so that zone.tab is the only one left.
    QVERIFY(QFile::remove(path(QStringLiteral("zone1970.tab"))));
    QVERIFY(QFile::remove(path(QStringLiteral("iso3166.tab"))));
    QVERIFY(writeFileAtomically(path(QStringLiteral("zone.tab")), "NO\t+5955+01045\tEurope/Oslo\n"));
    // Calls the static searchNow(), which returns the result directly, so no resultOf() is needed
    // here.
    const PlaceSearchResult result = ZoneTablePlaceSearch::searchNow(m_dir->path(), QStringLiteral("oslo"));
    QCOMPARE(result.error, std::nullopt);
    // The country is still expected in German although iso3166.tab is gone. +5955+01045 is 59° 55'
    // north, 10° 45' east.
    QCOMPARE(result.places, (QList<Place>{{QStringLiteral("Oslo, Norwegen"), {degrees(59, 55), degrees(10, 45)}}}));
}

void ZoneTablePlaceSearchTest::unreadableTableFails_data()
{
    QTest::addColumn<bool>("directoryInItsPlace"); // else both tables are missing
    QTest::newRow("the table is a folder") << true;
    QTest::newRow("no table at all") << false;
}

void ZoneTablePlaceSearchTest::unreadableTableFails()
{
    QFETCH(bool, directoryInItsPlace);
    QVERIFY(QFile::remove(path(QStringLiteral("zone1970.tab"))));
    // A folder cannot be read as a file, whoever runs the test (root included); the
    // older table beside it is not consulted then.
    if (directoryInItsPlace) {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("zone1970.tab")));
        // A valid Berlin row: if the search did fall back to this table, it would return a place
        // and no error, and the checks below would fail.
        QVERIFY(writeFileAtomically(path(QStringLiteral("zone.tab")), "DE\t+5230+01322\tEurope/Berlin\n"));
    }
    const PlaceSearchResult result = test::resultOf(ZoneTablePlaceSearch(m_dir->path()).search(QStringLiteral("Berlin")));
    // Also guards the next line, which dereferences the optional; a failing QVERIFY returns first.
    QVERIFY(result.error);
    QVERIFY(result.error->startsWith(QStringLiteral("Die Zeitzonentabelle ")));
    QVERIFY(result.places.isEmpty());
}

QTEST_GUILESS_MAIN(ZoneTablePlaceSearchTest)
#include "tst_zonetableplacesearch.moc"
