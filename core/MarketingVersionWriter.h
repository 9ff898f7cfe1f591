#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

// Changes the marketing version where Xcode keeps it: the literal
// "MARKETING_VERSION = <value>;" setting lines of project.pbxproj. A version that
// comes from a variable or a configuration file is left alone; callers tell the user
// to change it there.
//
// Pure functions over the file's UTF-8 bytes; they never read or write a file and
// may run on any thread. Callers write the new text back atomically.
namespace tsn::MarketingVersionWriter {

struct Plan {
    QString oldValue; // trimmed of spaces
    QString newValue; // trimmed of spaces
    qint64 occurrences = 0; // setting lines holding oldValue literally; at least 1

    bool operator==(const Plan &) const = default;
};

// Why plan() gave none, so that callers can word their message.
enum class NoPlanReason {
    EmptyVersion,      // the old or the new version is empty or only spaces
    InvalidNewVersion, // the new version is not a plain version (isPlainVersion)
    NotLiteral,        // no setting line holds the old version literally
};

// The distinct literal MARKETING_VERSION values (no "$", no quotes), in first-seen order.
QStringList currentValues(QByteArrayView text);

// Letters, digits, ".", "+" and "-" only, at least one. Anything else (";", quotes,
// braces, "$", white space, line breaks) would break the setting line it is written into.
bool isVersionToken(const QString &version);

// A version that may be written: a version token that begins with a digit ("-1" or "beta"
// is no marketing version the App Store accepts).
bool isPlainVersion(const QString &version);

// None when nothing can be replaced; `reason` (when given) then says why.
std::optional<Plan> plan(QByteArrayView text, const QString &oldVersion, const QString &newVersion,
                         NoPlanReason *reason = nullptr);

// The whole text with every literal setting line of the old version changed to the
// new one and nothing else touched; none exactly when plan() gives none.
std::optional<QByteArray> apply(QByteArrayView text, const QString &oldVersion,
                                const QString &newVersion, NoPlanReason *reason = nullptr);

} // namespace tsn::MarketingVersionWriter
