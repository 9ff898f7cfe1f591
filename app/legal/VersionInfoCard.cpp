/*
 * Fills a section card with caption and value rows for the application's version. The constructor
 * first builds the rows without text, then registers a theme callback that colours them and a
 * strings callback that writes the title, captions and values. Both callbacks work on m_rows, so
 * the rows have to be complete before either is registered. Whether there is a release row is
 * decided once, at construction, and the strings callback relies on that decision.
 */
#include "app/legal/VersionInfoCard.h"

#include "app/kit/AppVersion.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/ThemeFollower.h"
#include "app/legal/LegalStrings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int rowSpacing = 12;
constexpr int rowPadding = 4;
} // namespace

// The base class receives an empty title, which the strings callback fills in, and a bare widget
// that content() hands back below to carry the rows.
VersionInfoCard::VersionInfoCard(std::optional<QString> released, QWidget *parent)
    : LegalSection("chart.bar.fill", QString(), new QWidget, parent), m_released(std::move(released))
{
    auto *rows = new QVBoxLayout(content());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(rowSpacing);
    // An engaged optional counts even when its text is empty: released = "" gives three rows,
    // std::nullopt gives two.
    const int rowCount = m_released ? 3 : 2;
    for (int i = 0; i < rowCount; ++i) {
        m_rows << makeRow();
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, rowPadding, 0, rowPadding);
        row->addWidget(m_rows.last().label);
        // The stretch takes up the spare width, which pushes the caption and the value to opposite
        // edges.
        row->addStretch(1);
        row->addWidget(m_rows.last().value);
        rows->addLayout(row);
    }

    followTheme(this, [this](const SettingsTheme &theme) {
        for (const Row &row : std::as_const(m_rows)) {
            Labels::setColour(row.label, theme.textSecondary);
            Labels::setColour(row.value, theme.textPrimary);
        }
    });
    followLegalStrings(this, [this](const LegalStrings &strings, const QLocale &) {
        titleLabel()->setText(strings.text(QStringLiteral("appinfo.section.version")));
        m_rows[0].label->setText(strings.text(QStringLiteral("appinfo.version")));
        m_rows[0].value->setText(AppVersion::marketing());
        m_rows[1].label->setText(strings.text(QStringLiteral("appinfo.build")));
        m_rows[1].value->setText(AppVersion::build());
        // m_released does not change after construction, so this test agrees with rowCount above
        // and index 2 exists whenever it is used.
        if (m_released) {
            m_rows[2].label->setText(strings.text(QStringLiteral("appinfo.released")));
            m_rows[2].value->setText(*m_released);
        }
    });
}

// Both labels are children of content(), which owns them; the returned Row merely points at them.
VersionInfoCard::Row VersionInfoCard::makeRow()
{
    QLabel *label = Labels::plain(QString(), content());
    label->setFont(Fonts::style(TextStyle::Body));
    QLabel *value = Labels::plain(QString(), content());
    const QFont valueFont = Fonts::style(TextStyle::Body, QFont::Medium, FontDesign::Monospaced);
    value->setFont(valueFont);
    // An empty release text still keeps its row's height.
    value->setMinimumHeight(QFontMetrics(valueFont).height());
    value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    return {label, value};
}

} // namespace tsn
