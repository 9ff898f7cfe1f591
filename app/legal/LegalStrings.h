#pragma once
#include <QHash>
#include <QString>
#include <functional>

class QLocale;
class QWidget;

namespace tsn {

// One string table of the legal pages: key to text, in one language. A key the table does
// not hold reads as the key itself, so a missing text shows where it belongs. A plain
// value, safe to copy between threads.
class LegalStrings {
public:
    // No table: every key shows itself.
    LegalStrings() = default;

    // The table in `file` (a JSON object of key to text). A missing, unreadable or broken
    // file gives the empty table; entries whose value is not text are left out.
    static LegalStrings read(const QString &file);

    // The table of the process's bundle for the locale in effect for `widget`
    // (Env<QLocale>). GUI thread only.
    static LegalStrings of(const QWidget *widget);

    QString text(const QString &key) const;
    // The text of a pattern key such as "appinfo.madeBy %@", with `argument` in place of
    // its "%@" (or "%1$@"); "%%" reads as "%".
    QString text(const QString &key, const QString &argument) const;

    bool contains(const QString &key) const { return m_texts.contains(key); }
    QStringList keys() const { return m_texts.keys(); }

private:
    QHash<QString, QString> m_texts;
};

// Runs `apply` with the string table of the locale in effect for `widget` (Env<QLocale>)
// now, and again whenever that locale changes, so a view reads its table once per change
// of language rather than once per text. Call it at the end of the constructor, once
// everything `apply` touches exists. GUI thread only.
void followLegalStrings(QWidget *widget, std::function<void(const LegalStrings &, const QLocale &)> apply);

} // namespace tsn
