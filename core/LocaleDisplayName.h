#pragma once
#include <QLocale>
#include <QString>

namespace tsn {

// A locale code as the user reads it: its name in the language of `displayLocale`
// (the user's locale unless given), a space and the code in brackets, such as
// "Deutsch (Deutschland) (de-DE)" in German. A code whose language has no name there
// is shown bare. Never fails; any thread.
//
// Uses ICU (the only way to name a locale in another language); the command-line
// tool's start-up path stays clear of it.
QString localeDisplayName(const QString &code, const QLocale &displayLocale = QLocale());

// The same name without the code, such as "Deutsch (Deutschland)", for texts that name a
// language in passing; the code itself when its language has no name there.
QString localeDisplayNameOnly(const QString &code, const QLocale &displayLocale = QLocale());

} // namespace tsn
