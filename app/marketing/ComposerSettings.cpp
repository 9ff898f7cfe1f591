/*
 * Loads and stores the composer's values per project and works out the language its headlines are
 * translated from. Reading and writing meet only because both build their keys with key(). The
 * locale functions form a chain: the list from detectOtherLocales() is passed by the caller to
 * languageChoices() or masterLanguage(), which work on that list and do not look at the disk
 * again.
 */
#include "app/marketing/ComposerSettings.h"

#include "core/AppStoreLocales.h"
#include "core/UserDefaults.h"
#include "core/support/Text.h"

#include <QDir>

#include <algorithm>

namespace tsn::ComposerSettings {

namespace {

// A missing entry and a text that is no colour are treated alike: `color` keeps what the caller
// put in.
void loadColor(const UserDefaults &defaults, const QString &key, QColor &color)
{
    if (const std::optional<QString> stored = defaults.optionalString(key)) {
        if (const std::optional<QColor> parsed = colorFromHex(*stored))
            color = *parsed;
    }
}

// "de-DE" gives "de", and a code without a dash is returned whole. The result points into the
// argument's text, which must outlive it.
QStringView languagePart(QStringView code)
{
    const qsizetype dash = code.indexOf(QLatin1Char('-'));
    return dash < 0 ? code : code.left(dash);
}

} // namespace

QString key(QStringView prefix, const QString &fastlaneDirectory)
{
    // A relative path or a trailing slash leads to the same key as the plain absolute path.
    // "composer.size" becomes "composer.size./p/fastlane" for the folder /p/fastlane.
    const QString path = QDir(fastlaneDirectory).absolutePath();
    if (prefix.endsWith(QLatin1Char('.')))
        return prefix + path;
    return prefix + QLatin1Char('.') + path;
}

void loadStyleSettings(const UserDefaults &defaults, const QString &fastlaneDirectory, ComposerStyle &style)
{
    const auto at = [&](QStringView prefix) { return key(prefix, fastlaneDirectory); };
    loadColor(defaults, at(gradTopKey), style.gradTop);
    loadColor(defaults, at(gradMidKey), style.gradMid);
    loadColor(defaults, at(gradBottomKey), style.gradBottom);
    // The field's current value is handed in as the fallback, so a missing entry changes nothing.
    style.useMid = defaults.boolean(at(useMidKey), style.useMid);
    loadColor(defaults, at(textColorKey), style.textColor);
    if (const std::optional<QString> stored = defaults.optionalString(at(weightKey))) {
        if (const std::optional<MktWeight> weight = fromRawValue<MktWeight>(*stored))
            style.weight = *weight;
    }
    style.fontSizeRatio = defaults.real(at(sizeKey), style.fontSizeRatio);
    style.textAbove = defaults.boolean(at(aboveKey), style.textAbove);
}

ComposerSwitches loadSwitches(const UserDefaults &defaults, const QString &fastlaneDirectory)
{
    // The values must follow the field order of ComposerSwitches. The first three are all bool, so
    // a swap would compile unnoticed.
    return {defaults.boolean(key(smallerIPhonesKey, fastlaneDirectory)),
            defaults.boolean(key(alsoOtherLanguagesKey, fastlaneDirectory)),
            defaults.boolean(key(translateOverwriteKey, fastlaneDirectory)),
            defaults.optionalString(key(masterKey, fastlaneDirectory))};
}

QStringList detectOtherLocales(const QString &fastlaneDirectory, const QString &subfolder, const QString &locale)
{
    // Links to folders count as folders, as in the media browser's list of locales.
    QStringList names = QDir(fastlaneDirectory + QLatin1Char('/') + subfolder)
                            .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    names.removeIf([&](const QString &name) {
        return name == locale || name.startsWith(QLatin1Char('.')) || !isLanguageFolder(name);
    });
    // entryList() sorts by rules of its own, so the order is set again here.
    std::sort(names.begin(), names.end(), codePointLess);
    return names;
}

QStringList languageChoices(const QString &locale, const QStringList &otherLocales)
{
    QStringList choices = otherLocales;
    choices.prepend(locale);
    std::sort(choices.begin(), choices.end(), codePointLess);
    return choices;
}

QString masterLanguage(const UserDefaults &defaults, const QString &locale, const QStringList &otherLocales,
                       const std::optional<QString> &masterOverride)
{
    // The list holds at least `locale`, so constFirst() below has an element to return.
    const QStringList choices = languageChoices(locale, otherLocales);
    // An override whose locale is no longer among the choices is passed over but not erased, and
    // counts again once the locale is back.
    if (masterOverride && choices.contains(*masterOverride))
        return *masterOverride;
    const QString setting =
        defaults.string(translationMasterLanguageKey.toString(), defaultMasterLanguage.toString());
    if (choices.contains(setting))
        return setting;
    const QStringView language = languagePart(setting);
    // With de-DE, en-GB and en-US to choose from, the setting "en-AU" leads to en-GB, and "fr-FR"
    // to de-DE as the first choice.
    const auto sameLanguage = std::find_if(choices.cbegin(), choices.cend(), [&](const QString &choice) {
        return languagePart(choice) == language;
    });
    return sameLanguage != choices.cend() ? *sameLanguage : choices.constFirst();
}

void chooseMasterLanguage(UserDefaults &defaults, const QString &fastlaneDirectory, const QString &code,
                          std::optional<QString> &masterOverride)
{
    // Variable and stored value change together, so loadSwitches() gives the same override next
    // time.
    masterOverride = code;
    defaults.setString(key(masterKey, fastlaneDirectory), code);
}

std::optional<QString> translatedFrom(const UserDefaults &defaults, const QString &fastlaneDirectory)
{
    return defaults.optionalString(key(translatedFromKey, fastlaneDirectory));
}

void setTranslatedFrom(UserDefaults &defaults, const QString &fastlaneDirectory, const QString &code)
{
    defaults.setString(key(translatedFromKey, fastlaneDirectory), code);
}

} // namespace tsn::ComposerSettings
