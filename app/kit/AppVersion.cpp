/*
 * Collects the application's identity in a dictionary and reads it back with fallbacks. Each
 * overload without arguments builds a new dictionary and passes it on, so a name set later on the
 * application object shows up at the next call. The readers go through text() or nonBlankText(),
 * which decide when a value counts as missing.
 */
#include "app/kit/AppVersion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

namespace tsn {

namespace {

const QString shortVersionKey = QStringLiteral("CFBundleShortVersionString");
const QString versionKey = QStringLiteral("CFBundleVersion");
const QString nameKey = QStringLiteral("CFBundleName");
const QString displayNameKey = QStringLiteral("CFBundleDisplayName");
const QString identifierKey = QStringLiteral("CFBundleIdentifier");
const QString copyrightKey = QStringLiteral("NSHumanReadableCopyright");

// Accepts only a value stored as a QString: a missing key gives an invalid QVariant and a number
// keeps its own type, so both end as nullopt without conversion. An empty string passes.
std::optional<QString> text(const QVariantMap &info, const QString &key)
{
    const QVariant value = info.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QString> nonBlankText(const QVariantMap &info, const QString &key)
{
    std::optional<QString> value = text(info, key);
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value;
}

// Leaving the key out is what lets the fallbacks work: an empty string under the version key would
// pass text(), and marketing() would return it instead of "1.0".
void insertIfNotEmpty(QVariantMap &info, const QString &key, const QString &value)
{
    if (!value.isEmpty())
        info.insert(key, value);
}

} // namespace

QVariantMap AppVersion::infoDictionary()
{
    QVariantMap info;
    insertIfNotEmpty(info, shortVersionKey, QStringLiteral(TSN_APP_VERSION));
    insertIfNotEmpty(info, versionKey, QStringLiteral(TSN_BUILD_NUMBER));
    insertIfNotEmpty(info, copyrightKey, QStringLiteral(TSN_COPYRIGHT));
    if (QCoreApplication::instance())
        insertIfNotEmpty(info, nameKey, QCoreApplication::applicationName());
    // A program with a plain QCoreApplication, or with none, gets neither of these keys, so
    // bundleIdentifier() is then empty.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        insertIfNotEmpty(info, displayNameKey, QGuiApplication::applicationDisplayName());
        // The desktop file name is the reverse-DNS identifier of a Linux application.
        insertIfNotEmpty(info, identifierKey, QGuiApplication::desktopFileName());
    }
    return info;
}

QString AppVersion::marketing() { return marketing(infoDictionary()); }
QString AppVersion::marketing(const QVariantMap &info)
{
    return text(info, shortVersionKey).value_or(QStringLiteral("1.0"));
}

QString AppVersion::build() { return build(infoDictionary()); }
QString AppVersion::build(const QVariantMap &info) { return text(info, versionKey).value_or(QStringLiteral("1")); }

QString AppVersion::full() { return full(infoDictionary()); }
QString AppVersion::full(const QVariantMap &info)
{
    // An empty dictionary gives "1.0 (1)".
    return marketing(info) + QStringLiteral(" (") + build(info) + QLatin1Char(')');
}

QString AppVersion::displayName() { return displayName(infoDictionary()); }
QString AppVersion::displayName(const QVariantMap &info)
{
    // The order sets the priority: a display name of only spaces is skipped and the bundle name is
    // tried next.
    for (const QString &key : {displayNameKey, nameKey}) {
        if (std::optional<QString> name = nonBlankText(info, key))
            return *name;
    }
    if (!QCoreApplication::instance())
        return {};
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString AppVersion::bundleIdentifier() { return bundleIdentifier(infoDictionary()); }
QString AppVersion::bundleIdentifier(const QVariantMap &info) { return text(info, identifierKey).value_or(QString()); }

std::optional<QString> AppVersion::copyright() { return copyright(infoDictionary()); }
std::optional<QString> AppVersion::copyright(const QVariantMap &info) { return nonBlankText(info, copyrightKey); }

} // namespace tsn
