#pragma once
#include "app/kit/Env.h"

#include <QLocale>

namespace tsn {

// The locale a subtree shows its texts, dates and numbers in, installed with
// Env<QLocale>::install(widget, locale). Without one, the application's default locale.
template <>
struct EnvKey<QLocale> {
    static constexpr const char *property = "tsn.env.locale";
    static QLocale defaultValue() { return QLocale(); }
};

} // namespace tsn
