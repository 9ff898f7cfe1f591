#include "core/LocaleDisplayName.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <functional>
#include <optional>

namespace tsn {

namespace {

using IcuName = std::function<int32_t(UChar *, int32_t, UErrorCode *)>;

// One ICU text call with a buffer that grows once when the text does not fit.
std::optional<QString> icuText(const IcuName &call)
{
    QString text(64, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = call(reinterpret_cast<UChar *>(text.data()), int32_t(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(length);
        status = U_ZERO_ERROR;
        length = call(reinterpret_cast<UChar *>(text.data()), int32_t(text.size()), &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    text.resize(length);
    return text;
}

QByteArray icuLocaleId(const QLocale &locale)
{
    // The C locale has no names of its own; its users read English.
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en_US");
    return locale.name().toLatin1();
}

// The language subtag ICU parses from `id`, lowercased.
QString icuLanguage(const QByteArray &id)
{
    char language[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getLanguage(id.constData(), language, ULOC_LANG_CAPACITY, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return {};
    return QString::fromLatin1(language, length).toLower();
}

// The name of `code` in `displayId`, or nothing when its language has none there:
// ICU then falls back to the raw subtags ("xx-YY" → "xx (YY)").
std::optional<QString> nameOf(const QString &code, const QByteArray &displayId)
{
    // ICU reads an empty identifier as the default locale and accepts only invariant
    // characters in identifiers.
    if (code.isEmpty())
        return std::nullopt;
    for (QChar c : code) {
        if (c.unicode() > 0x7E || c.unicode() < 0x20)
            return std::nullopt;
    }
    const QByteArray id = code.toLatin1();
    const QString language = icuLanguage(id);
    if (language.isEmpty() || language == QLatin1String("root") || language == QLatin1String("und"))
        return std::nullopt;
    const std::optional<QString> languageName = icuText([&](UChar *out, int32_t capacity, UErrorCode *status) {
        return uloc_getDisplayLanguage(id.constData(), displayId.constData(), out, capacity, status);
    });
    if (!languageName || languageName->isEmpty() || languageName->toLower() == language)
        return std::nullopt;
    const std::optional<QString> fullName = icuText([&](UChar *out, int32_t capacity, UErrorCode *status) {
        return uloc_getDisplayName(id.constData(), displayId.constData(), out, capacity, status);
    });
    return fullName && !fullName->isEmpty() ? fullName : languageName;
}

} // namespace

QString localeDisplayName(const QString &code, const QLocale &displayLocale)
{
    const std::optional<QString> name = nameOf(code, icuLocaleId(displayLocale));
    if (!name || *name == code)
        return code;
    return *name + QStringLiteral(" (") + code + QLatin1Char(')');
}

QString localeDisplayNameOnly(const QString &code, const QLocale &displayLocale)
{
    return nameOf(code, icuLocaleId(displayLocale)).value_or(code);
}

} // namespace tsn
