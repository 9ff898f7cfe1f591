/*
 * Turns JSON values into bytes for an atomic write, and bytes back into an object or a German
 * reason. Both object readers meet in the one that takes bytes: a file read passes its bytes on
 * when it succeeded and otherwise hands over its own error. Parse errors get their wording here,
 * so a caller can show the reason as it stands. The functions share no state.
 */
#include "core/support/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tsn {

QByteArray jsonBytes(const QJsonValue &value, JsonStyle style)
{
    const auto format = style == JsonStyle::Pretty ? QJsonDocument::Indented : QJsonDocument::Compact;
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(format);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(format);
    // A scalar: serialise it as the only element of an array and cut the brackets.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Compact matters here: it puts no line break or indent inside the brackets, so dropping the
    // first and last byte is enough. `true` becomes `[true]`, 6 bytes, and mid(1, 4) gives `true`
    // back.
    return text.mid(1, text.size() - 2);
}

bool writeJson(const QString &path, const QJsonValue &value, JsonStyle style, QString *error,
               const WriteOptions &options)
{
    return writeFileAtomically(path, jsonBytes(value, style), error, options);
}

std::optional<QJsonObject> jsonObject(const QByteArray &bytes, QString *reason)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        if (reason)
            *reason = jsonErrorText(error);
        return std::nullopt;
    }
    // A text such as `[1]` parses without error and still ends here, with a reason of its own.
    if (!document.isObject()) {
        if (reason)
            *reason = QStringLiteral("kein JSON-Objekt");
        return std::nullopt;
    }
    return document.object();
}

std::optional<QJsonObject> jsonObject(const FileRead &read, QString *reason)
{
    // The status decides, not the bytes: an empty file that was read goes to the parser like other
    // text.
    if (read.ok())
        return jsonObject(read.bytes, reason);
    if (reason)
        *reason = read.error;
    return std::nullopt;
}

QString jsonErrorText(const QJsonParseError &error)
{
    // Qt's own texts are English; the user reads German.
    QString what;
    switch (error.error) {
    case QJsonParseError::NoError:
        return {};
    case QJsonParseError::UnterminatedObject:
        what = QStringLiteral("Objekt nicht abgeschlossen");
        break;
    case QJsonParseError::MissingNameSeparator:
        what = QStringLiteral("Doppelpunkt fehlt");
        break;
    case QJsonParseError::UnterminatedArray:
        what = QStringLiteral("Liste nicht abgeschlossen");
        break;
    case QJsonParseError::MissingValueSeparator:
        what = QStringLiteral("Komma fehlt");
        break;
    case QJsonParseError::IllegalValue:
        what = QStringLiteral("ungültiger Wert");
        break;
    case QJsonParseError::TerminationByNumber:
        what = QStringLiteral("Text endet mitten in einer Zahl");
        break;
    case QJsonParseError::IllegalNumber:
        what = QStringLiteral("ungültige Zahl");
        break;
    case QJsonParseError::IllegalEscapeSequence:
        what = QStringLiteral("ungültige Escape-Sequenz");
        break;
    case QJsonParseError::IllegalUTF8String:
        what = QStringLiteral("kein gültiges UTF-8");
        break;
    case QJsonParseError::UnterminatedString:
        what = QStringLiteral("Zeichenkette nicht abgeschlossen");
        break;
    case QJsonParseError::MissingObject:
        what = QStringLiteral("Objekt erwartet");
        break;
    case QJsonParseError::DeepNesting:
        what = QStringLiteral("zu tief verschachtelt");
        break;
    case QJsonParseError::DocumentTooLarge:
        what = QStringLiteral("zu groß");
        break;
    case QJsonParseError::GarbageAtEnd:
        what = QStringLiteral("weiterer Text nach dem Ende");
        break;
    }
    // The switch has no default, so an error code without a case leaves `what` empty and is shown
    // by its number.
    if (what.isEmpty())
        what = QStringLiteral("Fehler %1").arg(int(error.error));
    // Qt counts the offset from 0: a fault at offset 11 is reported as 12.
    return QStringLiteral("kein gültiges JSON: %1 bei Zeichen %2").arg(what).arg(error.offset + 1);
}

std::optional<QStringList> jsonStringList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &text : value.toArray()) {
        // One wrong element discards the whole list: `["a", 1]` gives nothing, not `a` alone. An
        // empty array gives an empty list, which is not the same as nothing.
        if (!text.isString())
            return std::nullopt;
        texts.append(text.toString());
    }
    return texts;
}

} // namespace tsn
