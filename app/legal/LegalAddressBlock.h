#pragma once
#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace tsn {
struct LegalEntity;

// A postal address: one line per entry, verbatim and in order, 4 points apart, in the body
// style; the first line semibold in the primary text colour, the others in the secondary
// one. Empty entries are empty lines. An address of an entity without a country ends with
// the name of Germany in the language of the locale in effect (Env<QLocale>), which
// follows that locale. GUI thread only.
class LegalAddressBlock : public QWidget {
    Q_OBJECT
public:
    // Exactly these lines; never the Germany line. No lines show nothing.
    explicit LegalAddressBlock(const QStringList &lines, QWidget *parent = nullptr);
    // The company name when `includeCompany`, then person, street and city, then the
    // country, or without one the Germany line.
    LegalAddressBlock(const LegalEntity &entity, bool includeCompany, QWidget *parent = nullptr);

    QStringList lines() const { return m_lines; }
    bool appendsLocalizedGermany() const { return m_germany != nullptr; }

    // Every line as shown, the Germany line last.
    QList<QLabel *> lineLabels() const;

private:
    LegalAddressBlock(const QStringList &lines, bool appendLocalizedGermany, QWidget *parent);

    QStringList m_lines;
    QList<QLabel *> m_labels;
    QLabel *m_germany = nullptr;
};

} // namespace tsn
