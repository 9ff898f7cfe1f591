// The templates folder an agent's first prompt points to: filled from the application's
// copy, brought up to date without touching the user's own files, and a run configuration
// the tool can read.
#include "app/agent/ScreenshotTemplates.h"
#include "core/support/Files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace tsn;

// Installs the templates into throwaway folders and reads the results back from disk, taking the
// expected bytes from ScreenshotTemplates::content instead of keeping copies here. An empty
// optional from install means success, and a filled one carries the message for the user. Each
// test function builds its own data, so they share no state and need no order.
class ScreenshotTemplatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void installsAndKeepsCurrent();
    void unwritableFolderIsReported();
    void configurationHasTheToolsKeys();
};

void ScreenshotTemplatesTest::installsAndKeepsCurrent()
{
    QTemporaryDir home;
    // The closing slash is needed because the paths below are built as folder + name. Neither
    // folder level exists yet, so install has to create both.
    const QString folder = home.filePath(QStringLiteral(".tessarin/screenshot-templates/"));
    QCOMPARE(ScreenshotTemplates::install(folder), std::nullopt);
    for (const QString &name : ScreenshotTemplates::fileNames()) {
        const QByteArray bytes = ScreenshotTemplates::content(name);
        QVERIFY2(!bytes.isEmpty(), qPrintable(name));
        QCOMPARE(readFile(folder + name), std::optional(bytes));
    }
    // The README names every template it asks the user to adopt.
    const QByteArray readme = ScreenshotTemplates::content(QStringLiteral("README.md"));
    for (const QString &name : ScreenshotTemplates::fileNames())
        QVERIFY2(name == QStringLiteral("README.md") || readme.contains(name.toUtf8()), qPrintable(name));

    // An outdated template is replaced; a file of the user's stays.
    const QString driver = folder + QStringLiteral("TSNScreenshotDriver.swift");
    QVERIFY(writeFileAtomically(driver, "// old"));
    QVERIFY(writeFileAtomically(folder + QStringLiteral("Notizen.txt"), "meins"));
    QCOMPARE(ScreenshotTemplates::install(folder), std::nullopt);
    QCOMPARE(readFile(driver), std::optional(ScreenshotTemplates::content(QStringLiteral("TSNScreenshotDriver.swift"))));
    QCOMPARE(readFile(folder + QStringLiteral("Notizen.txt")), std::optional(QByteArray("meins")));
}

void ScreenshotTemplatesTest::unwritableFolderIsReported()
{
    QTemporaryDir home;
    const QString blocker = home.filePath(QStringLiteral("templates"));
    // A plain file where the folder should be makes creation fail even for root, which a removed
    // write permission would not.
    QVERIFY(writeFileAtomically(blocker, "kein Ordner"));
    const std::optional<QString> error = ScreenshotTemplates::install(blocker + QLatin1Char('/'));
    // QVERIFY leaves the function when it fails, so the dereference below never meets an empty
    // optional.
    QVERIFY(error);
    QVERIFY2(error->startsWith(QStringLiteral("Der Vorlagenordner")), qPrintable(*error));
    QCOMPARE(readFile(blocker), std::optional(QByteArray("kein Ordner")));
}

// The sample configuration has every key `tessarin screenshots run` requires.
void ScreenshotTemplatesTest::configurationHasTheToolsKeys()
{
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(ScreenshotTemplates::content(QStringLiteral("tessarin-screenshots.json")), &parseError);
    // A failed parse yields an empty object, so without this check a syntax error would show up as
    // a missing scheme.
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    const QJsonObject config = document.object();
    QVERIFY(config.value(QStringLiteral("scheme")).isString());
    QVERIFY(config.value(QStringLiteral("testTarget")).isString());
    const QJsonArray locales = config.value(QStringLiteral("locales")).toArray();
    // toArray() turns a missing key or a value of another type into an empty array. This catches
    // both, and the loop below cannot pass by running zero times.
    QVERIFY(!locales.isEmpty());
    for (const QJsonValue &locale : locales) {
        for (const char *key : {"code", "locale", "folder"})
            QVERIFY2(locale.toObject().value(QLatin1String(key)).isString(), key);
    }
    // The name slots compiles only while Qt's keyword macros are off, since the macro would
    // otherwise erase it.
    const QJsonArray slots = config.value(QStringLiteral("slots")).toArray();
    QVERIFY(!slots.isEmpty());
    for (const QJsonValue &slot : slots) {
        QVERIFY(slot.toObject().value(QStringLiteral("ascType")).isString());
        QVERIFY(slot.toObject().value(QStringLiteral("device")).isString());
    }
}

QTEST_GUILESS_MAIN(ScreenshotTemplatesTest)
#include "tst_screenshottemplates.moc"
