/*
 * Shows an address as a column of labels, one per line. Both public constructors delegate to the
 * private one, which builds the labels and decides whether a separate Germany label follows. That
 * label is kept apart from the given lines because its text depends on the language, while the
 * others never change after construction.
 */
#include "app/legal/LegalAddressBlock.h"

#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/ThemeFollower.h"
#include "app/legal/LegalEntity.h"
#include "app/legal/LegalStrings.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {

// A country that is present but empty still adds a line, and the Germany line is then left out.
// With the company and a country this gives five lines; without the country it gives four, and the
// Germany label becomes the fifth.
QStringList entityLines(const LegalEntity &entity, bool includeCompany)
{
    QStringList lines;
    if (includeCompany)
        lines << entity.companyName;
    lines << entity.personName << entity.street << entity.city;
    if (entity.country)
        lines << *entity.country;
    return lines;
}

QLabel *addressLine(const QString &text, bool first, QWidget *parent)
{
    QLabel *label = Labels::plain(text, parent);
    const QFont font = Fonts::style(TextStyle::Body, first ? QFont::DemiBold : QFont::Normal);
    label->setFont(font);
    label->setWordWrap(true);
    // An empty line keeps the height of a line of text.
    label->setMinimumHeight(QFontMetrics(font).height());
    return label;
}

} // namespace

LegalAddressBlock::LegalAddressBlock(const QStringList &lines, QWidget *parent) : LegalAddressBlock(lines, false, parent)
{
}

LegalAddressBlock::LegalAddressBlock(const LegalEntity &entity, bool includeCompany, QWidget *parent)
    : LegalAddressBlock(entityLines(entity, includeCompany), !entity.country.has_value(), parent)
{
}

// m_lines holds just the lines passed in, so lines() does not contain the Germany line, while
// lineLabels() does.
LegalAddressBlock::LegalAddressBlock(const QStringList &lines, bool appendLocalizedGermany, QWidget *parent)
    : QWidget(parent), m_lines(lines)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        m_labels << addressLine(lines[i], i == 0, this);
        stack->addWidget(m_labels.last());
    }
    if (appendLocalizedGermany) {
        m_germany = addressLine(QString(), false, this);
        stack->addWidget(m_germany);
    }

    followTheme(this, [this](const SettingsTheme &theme) {
        // The index decides the colour here just as it decides the weight above, so the first
        // label must stay first in m_labels.
        for (qsizetype i = 0; i < m_labels.size(); ++i)
            Labels::setColour(m_labels[i], i == 0 ? theme.textPrimary : theme.textSecondary);
        if (m_germany)
            Labels::setColour(m_germany, theme.textSecondary);
    });
    // The callback uses m_germany without a check, so it is registered only when that label
    // exists.
    if (m_germany) {
        followLegalStrings(this, [this](const LegalStrings &strings, const QLocale &) {
            m_germany->setText(strings.text(QStringLiteral("legal.country.germany")));
        });
    }
}

QList<QLabel *> LegalAddressBlock::lineLabels() const
{
    QList<QLabel *> labels = m_labels;
    if (m_germany)
        labels << m_germany;
    return labels;
}

} // namespace tsn
