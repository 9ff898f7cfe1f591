#pragma once
#include <QString>
#include <QVariantMap>
#include <optional>

namespace tsn {

// The running application's identity: version, build, name, identifier and copyright.
// Linux programs carry no bundle information dictionary, so infoDictionary() builds one
// under the usual keys from the values the build compiled in and from the application
// object; every member reads it anew and applies the fallbacks below. Each function
// also has a form that takes the dictionary, which is what the rules work on.
class AppVersion {
public:
    // "CFBundleShortVersionString", "CFBundleVersion", "CFBundleName",
    // "CFBundleDisplayName", "CFBundleIdentifier" and "NSHumanReadableCopyright" of this
    // build and process (a key is left out when it has no value).
    static QVariantMap infoDictionary();

    // The marketing version; "1.0" when missing or not text.
    static QString marketing();
    static QString marketing(const QVariantMap &info);
    // The build number; "1" when missing or not text.
    static QString build();
    static QString build(const QVariantMap &info);
    // "<marketing> (<build>)".
    static QString full();
    static QString full(const QVariantMap &info);
    // The display name, else the bundle name (the first that is text and not blank,
    // returned untrimmed), else the name of the running program.
    static QString displayName();
    static QString displayName(const QVariantMap &info);
    // The application identifier; empty when there is none.
    static QString bundleIdentifier();
    static QString bundleIdentifier(const QVariantMap &info);
    // The copyright line when it is text and not blank, untrimmed.
    static std::optional<QString> copyright();
    static std::optional<QString> copyright(const QVariantMap &info);
};

} // namespace tsn
