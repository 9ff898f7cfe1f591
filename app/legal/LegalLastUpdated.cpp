/*
 * Shows a date below a divider and writes the line anew when the locale changes. The date is kept
 * as given, and its text is composed each time from the string table and the locale's own long
 * pattern with the weekday cut out. Colour and text have separate followers, each working on the
 * one label.
 */
#include "app/legal/LegalLastUpdated.h"

#include "app/kit/Divider.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/ThemeFollower.h"
#include "app/legal/LegalStrings.h"

#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tsn {

namespace {

// The locale's long date format with the weekday ("dddd") and the separators that tie it to
// the rest taken out: "dddd, d. MMMM yyyy" → "d. MMMM yyyy", "yyyy年M月d日dddd" →
// "yyyy年M月d日".
QString longFormatWithoutWeekday(const QLocale &locale)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*dddd[\\s,،、]*"));
    static const QRegularExpression trailing(QStringLiteral("[\\s,،、]*dddd\\s*$"));
    // Takes only the separators after the weekday, so the one before it still parts its
    // neighbours: "d. dddd, MMMM yyyy" becomes "d. MMMM yyyy".
    static const QRegularExpression inner(QStringLiteral("dddd[\\s,،、]*"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The anchored patterns must be tried first. The inner one would also match a weekday at the
    // end but leave its comma behind: "d MMMM yyyy, dddd" would become "d MMMM yyyy,". A format
    // without a weekday passes through unchanged.
    if (format.contains(leading))
        format.remove(leading);
    else if (format.contains(trailing))
        format.remove(trailing);
    else
        format.remove(inner);
    return format.trimmed();
}

} // namespace

LegalLastUpdated::LegalLastUpdated(QDateTime date, QWidget *parent) : QWidget(parent), m_date(std::move(date))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(new Divider(Qt::Horizontal, this));
    m_text = Labels::plain(QString(), this);
    m_text->setFont(Fonts::style(TextStyle::Caption));
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text->setWordWrap(true);
    stack->addWidget(m_text);

    // Both followers come after the label is built, because their functions use m_text.
    followTheme(this, [this](const SettingsTheme &theme) { Labels::setColour(m_text, theme.textSecondary); });
    followLegalStrings(this, [this](const LegalStrings &strings, const QLocale &locale) {
        m_text->setText(lineText(strings, m_date, locale));
    });
}

QString LegalLastUpdated::longDate(const QDateTime &date, const QLocale &locale)
{
    // The change to local time must come before the day is taken: 23:30 UTC on 2 March is already
    // 3 March in a zone one hour ahead.
    return locale.toString(date.toLocalTime().date(), longFormatWithoutWeekday(locale));
}

QString LegalLastUpdated::lineText(const LegalStrings &strings, const QDateTime &date, const QLocale &locale)
{
    return strings.text(QStringLiteral("legal.lastUpdated")) + QStringLiteral(": ") + longDate(date, locale);
}

} // namespace tsn
