#pragma once
#include "app/marketing/MarketingDesign.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// What the marketing composer remembers per project in the user defaults: its common
// style, its switches and the chosen master language, each under a "composer." key that
// ends with the fastlane folder's path, so that every project opens with its own; and the
// project's other locales and the master language worked out from them. GUI thread only.
namespace tsn {

class UserDefaults;

// The composer's common style as its controls hold it. The composer sets its initial values
// (the colours among them) before it loads the stored ones.
struct ComposerStyle {
    QColor gradTop;
    QColor gradMid;
    QColor gradBottom;
    bool useMid = false; // three-colour gradient
    QColor textColor;
    MktWeight weight = MktDefaults::weight;
    double fontSizeRatio = MktDefaults::fontSizeRatio;
    bool textAbove = true;

    bool operator==(const ComposerStyle &) const = default;
};

// The composer's switches that are kept per project.
struct ComposerSwitches {
    bool alsoSmallerIPhones = false;
    bool alsoOtherLanguages = false;
    bool overwriteTranslations = false;
    std::optional<QString> masterOverride;

    bool operator==(const ComposerSwitches &) const = default;
};

namespace ComposerSettings {

// The key prefixes. key() adds "." and the path; the two ending in "." take the path directly.
inline constexpr QStringView gradTopKey = u"composer.gradTop";
inline constexpr QStringView gradMidKey = u"composer.gradMid";
inline constexpr QStringView gradBottomKey = u"composer.gradBottom";
inline constexpr QStringView useMidKey = u"composer.useMid";
inline constexpr QStringView textColorKey = u"composer.textColor";
inline constexpr QStringView weightKey = u"composer.weight";
inline constexpr QStringView sizeKey = u"composer.size";
inline constexpr QStringView aboveKey = u"composer.above";
inline constexpr QStringView smallerIPhonesKey = u"composer.smallerIPhones.";
inline constexpr QStringView alsoOtherLanguagesKey = u"composer.alsoOtherLanguages";
inline constexpr QStringView translateOverwriteKey = u"composer.translateOverwrite";
inline constexpr QStringView masterKey = u"composer.master.";
// The master language the project's headlines were last translated from (or last chosen).
inline constexpr QStringView translatedFromKey = u"composer.translatedFrom.";

// The application-wide master language of translations, edited on the settings screen.
inline constexpr QStringView translationMasterLanguageKey = u"translation.masterLanguage";
inline constexpr QStringView defaultMasterLanguage = u"de-DE";

// The user-defaults key of `prefix` for the project: the prefix, "." unless it already ends
// with one, and the absolute path of the fastlane folder.
QString key(QStringView prefix, const QString &fastlaneDirectory);

// Puts the stored common style of the project into `style`, field by field, only where a
// usable value is stored: a colour text that parses, a raw weight, a bool or a number.
// Every other field keeps what `style` held.
void loadStyleSettings(const UserDefaults &defaults, const QString &fastlaneDirectory, ComposerStyle &style);

// The stored switches of the project; false and no override where nothing is stored.
ComposerSwitches loadSwitches(const UserDefaults &defaults, const QString &fastlaneDirectory);

// The names of the locale folders in "<fastlane>/<subfolder>" other than `locale`, without
// those beginning with "." and without plain files, in code-point order. Empty when the
// folder cannot be listed.
QStringList detectOtherLocales(const QString &fastlaneDirectory, const QString &subfolder, const QString &locale);

// The languages of the master-language picker: `locale` and `otherLocales`, in code-point order.
QStringList languageChoices(const QString &locale, const QStringList &otherLocales);

// The locale whose headlines are translated: the override when it is one of the choices,
// else the setting "translation.masterLanguage" (default "de-DE") when it is, else the first
// choice with the setting's language (the part before the first "-"), else the first choice.
QString masterLanguage(const UserDefaults &defaults, const QString &locale, const QStringList &otherLocales,
                       const std::optional<QString> &masterOverride);

// The picker's choice: becomes the override and is stored for the project, also when it is
// what masterLanguage() gave anyway.
void chooseMasterLanguage(UserDefaults &defaults, const QString &fastlaneDirectory, const QString &code,
                          std::optional<QString> &masterOverride);

// The master language the project last translated from; nothing before the first record.
std::optional<QString> translatedFrom(const UserDefaults &defaults, const QString &fastlaneDirectory);
void setTranslatedFrom(UserDefaults &defaults, const QString &fastlaneDirectory, const QString &code);

} // namespace ComposerSettings

} // namespace tsn
