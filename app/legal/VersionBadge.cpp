/*
 * Lays two labels side by side and paints the capsule behind them itself. The constructor creates
 * both labels empty; their colours and texts are set in the two callbacks it registers last, one
 * for the theme and one for the locale's strings. The background is not stored: paintEvent reads
 * the theme's colour when it draws.
 */
#include "app/legal/VersionBadge.h"

#include "app/kit/AppVersion.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/ThemeFollower.h"
#include "app/legal/LegalStrings.h"
#include "app/legal/LegalTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tsn {

namespace {
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 6;
constexpr int versionBadgeSpacing = 4;
constexpr qreal textOpacity = 0.9;
constexpr qreal fillOpacity = 0.2;
} // namespace

VersionBadge::VersionBadge(QWidget *parent) : QWidget(parent)
{
    // Fixed in both directions, so a wide parent layout cannot stretch the capsule beyond the size
    // its labels and margins ask for.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(versionBadgeSpacing);
    m_version = Labels::plain(QString(), this);
    m_version->setFont(Fonts::system(14, QFont::Bold, FontDesign::Monospaced));
    m_build = Labels::plain(QString(), this);
    m_build->setFont(Fonts::system(12, QFont::DemiBold, FontDesign::Monospaced));
    row->addWidget(m_version, 0, Qt::AlignVCenter);
    row->addWidget(m_build, 0, Qt::AlignVCenter);

    followTheme(this, [this](const SettingsTheme &theme) {
        const QColor text = legalFaded(theme.textPrimary, textOpacity);
        Labels::setColour(m_version, text);
        Labels::setColour(m_build, text);
    });
    // The labels must exist before this is registered, since the callback writes to both.
    // Marketing version 1.2 gives "v1.2".
    followLegalStrings(this, [this](const LegalStrings &strings, const QLocale &) {
        m_version->setText(QStringLiteral("v") + AppVersion::marketing());
        m_build->setText(QStringLiteral("(") + strings.text(QStringLiteral("appinfo.build")) + QStringLiteral(" ")
                         + AppVersion::build() + QStringLiteral(")"));
    });
}

void VersionBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Half the height rounds the ends fully: a badge 30 points high gets a radius of 15, whatever
    // the font metrics make of its height.
    paintLegalTint(painter, rect(), height() / 2.0, Env<SettingsTheme>::of(this).highlightBase, fillOpacity);
}

} // namespace tsn
