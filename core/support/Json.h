#pragma once
#include "core/support/Files.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

enum class JsonStyle { Compact, Pretty };

// JSON text of an object or array with the members of every object in sorted order
// (QJsonObject keeps its keys sorted). Other values are wrapped in no document and
// give their plain JSON text.
QByteArray jsonBytes(const QJsonValue &value, JsonStyle style);

// jsonBytes() written atomically (writeFileAtomically). False and the reason in `error`
// on failure.
bool writeJson(const QString &path, const QJsonValue &value, JsonStyle style,
               QString *error = nullptr, const WriteOptions &options = {});

// The texts of a JSON array of strings; nothing when the value is no array or holds
// anything but strings.
std::optional<QStringList> jsonStringList(const QJsonValue &value);

// The object of a JSON text; nothing when the text does not parse or holds no object, and
// then, in `reason`, why in German ("kein gültiges JSON: … bei Zeichen 12", "kein JSON-Objekt").
std::optional<QJsonObject> jsonObject(const QByteArray &bytes, QString *reason = nullptr);

// The object of a file read with readFileChecked(); nothing when the file is missing
// (`reason` then empty), could not be read (the read's error) or does not decode.
std::optional<QJsonObject> jsonObject(const FileRead &read, QString *reason = nullptr);

// Why a JSON text did not parse, in German, with the position of the fault (1-based).
QString jsonErrorText(const QJsonParseError &error);

} // namespace tsn
