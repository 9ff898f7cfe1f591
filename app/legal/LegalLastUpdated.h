#pragma once
#include <QDateTime>
#include <QWidget>

class QLabel;
class QLocale;

namespace tsn {
class LegalStrings;

// The foot of a legal page: a divider over one centred line in the caption style and the
// secondary text colour, 8 points apart: the text of "legal.lastUpdated", ": " and the
// date in the long style without the weekday and without the time ("3. März 2025"), all in
// the locale in effect (Env<QLocale>), which the line follows. GUI thread only.
class LegalLastUpdated : public QWidget {
    Q_OBJECT
public:
    explicit LegalLastUpdated(QDateTime date, QWidget *parent = nullptr);

    QDateTime date() const { return m_date; }
    QLabel *textLabel() const { return m_text; }

    // The calendar day of `date` in the local time zone, in the long style of `locale`
    // without the weekday: "3. März 2025", "3 March 2025", "March 3, 2025".
    static QString longDate(const QDateTime &date, const QLocale &locale);
    static QString lineText(const LegalStrings &strings, const QDateTime &date, const QLocale &locale);

private:
    QDateTime m_date;
    QLabel *m_text;
};

} // namespace tsn
