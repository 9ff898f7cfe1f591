/*
 * Prints the table of accepted screenshot sizes, as text or as JSON, and looks up a single size in
 * it. Sizes, labels and classes come from AppleScreenshotSpec for both outputs and the lookup,
 * while the storage rules around them are fixed wording held once in the text and once in the
 * JSON, so a changed rule has to be edited in both. The check parses its argument in 64 bits and
 * narrows it to int only just before the lookup. No state is kept between calls.
 */
#include "cli/SlotCommands.h"

#include "cli/CommandLine.h"
#include "core/AppleScreenshotSpec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace tsn::cli {

namespace {

using Slot = AppleScreenshotSpec::Slot;

// Takes 64-bit sides so that the check can repeat a size too large for int exactly as it was
// understood. The sign between them is U+00D7, not the letter x that "--size" is split at: 1206
// and 2622 give "1206×2622".
QString sizeText(qint64 width, qint64 height)
{
    return QString::number(width) + QChar(0x00D7) + QString::number(height);
}

// Two lines: the slot's label and code, then its accepted sizes.
QString line(const Slot &slot)
{
    QStringList sizes;
    // value() yields 0 for an absent entry where operator[] would be out of range, so an
    // incomplete size pair would show as a 0 and not crash.
    for (const QList<int> &size : slot.sizes)
        sizes.append(sizeText(size.value(0), size.value(1)));
    QString text = QLatin1String("    ") + slot.label + QLatin1String("  (") + slot.ascType
        + QLatin1String(")\n      ") + sizes.join(QLatin1String(", "));
    if (!slot.uploadable)
        text += QLatin1String("  (nur manueller Web-Upload)");
    return text;
}

// Walks the table twice: primary slots first, each under its own class heading, then the remaining
// ones grouped by class. The text ends with its own line feed, which is why it goes out through
// printRaw().
QString specsText()
{
    QString text = QStringLiteral(
        "App-Store-Connect-Screenshot-Specs (eine Quelle der Wahrheit)\n"
        "\n"
        "Ablage: fastlane/screenshots/<locale>/        (macOS)\n"
        "        fastlane/screenshots_ios/<locale>/    (iOS, immer — auch bei iOS-only-Projekten)\n"
        "  <locale> = exakter ASC-Code (de-DE, en-US, …). PNG, Hochformat.\n"
        "  Reihenfolge = alphabetisch nach Dateiname; mit Index-Präfix steuern (01_, 02_, …).\n"
        "  Höchstens ");
    text += QString::number(maxPerDevice)
        + QStringLiteral(" Bilder pro Gerät.\n"
                        "\n"
                        "PFLICHT — das verlangt App Store Connect je unterstützter Geräteklasse. Fang hiermit an:\n");
    const auto &slots = AppleScreenshotSpec::slots();
    for (const Slot &slot : slots) {
        if (slot.primary)
            text += QLatin1String("  ") + slot.deviceClass() + QLatin1String(":\n") + line(slot) + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "  Mac: kein fester Pflicht-Slot, aber Mac-Apps brauchen mindestens einen Mac-Screenshot (jede Mac-Größe unten).\n"
        "\n"
        "Das iPhone-Pflichtmaß ist das MITTLERE Display (6,1\"/6,3\", 1206×2622). Das große 6,9\"-iPhone\n"
        "ist nur zusätzlich — fehlt es, skaliert ASC den Pflicht-Shot runter.\n"
        "\n"
        "Optional (zusätzlich, je Klasse):\n");
    // A heading is written only when the class differs from that of the previous optional slot, so
    // the grouping relies on the table's order: classes A, A, B, A would give three headings. The
    // separate flag makes the first heading appear even for an empty class name, which would
    // compare equal to the initial previousClass.
    QString previousClass;
    bool first = true;
    for (const Slot &slot : slots) {
        if (slot.primary)
            continue;
        const QString deviceClass = slot.deviceClass();
        if (first || deviceClass != previousClass)
            text += QLatin1String("  ") + deviceClass + QLatin1String(":\n");
        first = false;
        previousClass = deviceClass;
        text += line(slot) + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "\n"
        "Setzen (headless): tessarin set --project <pfad> --locale <code> --ordered <bild1,bild2,…>\n"
        "Prüfen einer Größe: tessarin check --size 1206x2622\n");
    return text;
}

// The slots array keeps the table's order, but QJsonObject sorts its keys, so the order in which
// members are written here does not show in the output. Primary and optional slots share the one
// array and are told apart by "primary".
QByteArray specsJson()
{
    QJsonArray slots;
    for (const Slot &slot : AppleScreenshotSpec::slots()) {
        QJsonArray sizes;
        for (const QList<int> &size : slot.sizes)
            sizes.append(QJsonObject{{QStringLiteral("width"), size.value(0)},
                                     {QStringLiteral("height"), size.value(1)}});
        slots.append(QJsonObject{
            {QStringLiteral("ascType"), slot.ascType},
            {QStringLiteral("label"), slot.label},
            {QStringLiteral("deviceClass"), slot.deviceClass()},
            {QStringLiteral("sizes"), sizes},
            {QStringLiteral("primary"), slot.primary},
            {QStringLiteral("uploadableViaAPI"), slot.uploadable},
        });
    }
    const QJsonObject placement{
        {QStringLiteral("macOS"), QStringLiteral("fastlane/screenshots/<locale>/")},
        {QStringLiteral("iOS"), QStringLiteral("fastlane/screenshots_ios/<locale>/")},
        {QStringLiteral("localeIsExactASCCode"), true},
        {QStringLiteral("format"), QStringLiteral("PNG, Hochformat")},
        {QStringLiteral("order"), QStringLiteral("alphabetisch nach Dateiname; mit Index-Präfix steuern (01_, 02_, …)")},
        {QStringLiteral("maxPerDevice"), maxPerDevice},
    };
    const QJsonObject document{
        {QStringLiteral("placement"), placement},
        {QStringLiteral("required"),
         QStringLiteral("primary==true je unterstützter Geräteklasse. iPhone-Pflicht = mittleres Display "
                        "(APP_IPHONE_61, 1206×2622/1179×2556/1170×2532); das 6,9\"-iPhone (APP_IPHONE_67) ist nur "
                        "zusätzlich.")},
        {QStringLiteral("slots"), slots},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// A decimal integer with an optional sign and nothing else, as a 64-bit number; nothing
// beyond that range. A size too large for any screen is still a size: it fits no slot.
std::optional<qint64> parseInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    // Reached with an empty text or a lone sign: without a digit there is no number, and returning
    // 0 would hide the mistake.
    if (i == text.size())
        return std::nullopt;
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    qint64 number = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // Compares with ASCII digits only; QChar::isDigit() would also let digits of other scripts
        // through, for which the subtraction below gives no value from 0 to 9.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Tests before multiplying, as signed overflow is undefined. With 922337203685477580 read
        // so far, a 7 still passes, since (limit - 7) / 10 is that same number; an 8 lowers the
        // bound by one and is refused.
        if (number > (limit - digit) / 10)
            return std::nullopt;
        number = number * 10 + digit;
    }
    // The magnitude never exceeds the largest qint64, so negating it cannot overflow.
    return negative ? -number : number;
}

} // namespace

int runSpecs(const QStringList &args)
{
    if (hasFlag(u"--json", args))
        printRaw(specsJson());
    else
        printRaw(specsText().toUtf8());
    return 0;
}

// Keeps two failures apart: text that is no size ends in fail() with status 2, while a proper size
// without a slot is an ordinary answer with status 1.
int runCheck(const QStringList &args)
{
    const std::optional<QString> size = value(u"--size", args);
    if (!size)
        fail(QStringLiteral("--size fehlt (z. B. --size 1320x2868)"), 2);
    // Lower-casing first lets "1320X2868" split like "1320x2868". "1320x" leaves one piece, so
    // both sides stay unset and the test below refuses it.
    const QStringList pieces = size->toLower().split(QLatin1Char('x'), Qt::SkipEmptyParts);
    std::optional<qint64> width, height;
    if (pieces.size() == 2) {
        width = parseInteger(pieces[0].trimmed());
        height = parseInteger(pieces[1].trimmed());
    }
    // The dereferences after this rely on fail() not returning. Zero and negative sides parse as
    // integers and are therefore refused here.
    if (!width || !height || *width <= 0 || *height <= 0)
        fail(QStringLiteral("--size muss BxH sein, z. B. 1320x2868"), 2);

    const QString given = sizeText(*width, *height);
    // Guards the narrowing to int: a width of 4294968616 would otherwise wrap to 1320 in 32 bits
    // and could match a real slot. Such a size skips the lookup and is reported as fitting none.
    constexpr qint64 largestSide = std::numeric_limits<int>::max();
    const std::optional<Slot> slot = *width <= largestSide && *height <= largestSide
        ? AppleScreenshotSpec::slot(int(*width), int(*height))
        : std::nullopt;
    if (!slot) {
        printLine(given + QStringLiteral(": passt in KEINEN akzeptierten ASC-Slot. Nutze eine Größe aus `tessarin specs`."));
        return 1;
    }
    printLine(given + QLatin1String(": ") + slot->label + QLatin1String(" (") + slot->ascType
              + QLatin1String("), Klasse ") + slot->deviceClass()
              + (slot->primary ? QStringLiteral(", primär") : QString()) + QLatin1String(". ")
              + (slot->uploadable ? QStringLiteral("per API hochladbar")
                                  : QStringLiteral("nur manueller Web-Upload (API überspringt es)"))
              + QLatin1Char('.'));
    return 0;
}

} // namespace tsn::cli
