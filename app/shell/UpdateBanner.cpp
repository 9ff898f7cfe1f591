/*
 * Offers the version the update checker has available, with a download button and a close button.
 * Both buttons act on the checker, and its availableChanged signal leads back to refresh(), which
 * sets text and visibility from the current offer. Colours take a separate path: applyColours()
 * sets them at construction and again whenever the palette changes.
 */
#include "app/shell/UpdateBanner.h"

#include "app/kit/ButtonColours.h"
#include "app/kit/ClickNotice.h"
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "app/model/UpdateChecker.h"
#include "app/runs/PlainSymbolButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tsn {

namespace {
constexpr int updateSpacing = 12;
constexpr int updateHorizontalPadding = 14;
constexpr int updateVerticalPadding = 8;
// Smaller than the row spacing, so the layout adds a negative spacer: 12 + (8 - 12) leaves 8
// between text and buttons once the stretch has shrunk to nothing.
constexpr int minimumGap = 8;
} // namespace

UpdateBanner::UpdateBanner(UpdateChecker &updates, QWidget *parent)
    : SurfaceWidget(SurfaceStyle::bar(), parent), m_updates(updates)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(updateHorizontalPadding, updateVerticalPadding, updateHorizontalPadding, updateVerticalPadding);
    row->setSpacing(updateSpacing);

    const QFont font = Fonts::style(TextStyle::Callout, QFont::Medium);
    // The invalid colour is a placeholder; applyColours() sets the real one before the constructor
    // ends.
    m_icon = new SymbolView("arrow.down.circle.fill", QColor(), Symbols::sizeFor(font), this);
    m_message = Labels::plain(QString(), this);
    m_message->setFont(font);
    m_download = new QPushButton(QStringLiteral("Laden"), this);
    // Inside a dialog, Return would otherwise be able to trigger the download.
    m_download->setAutoDefault(false);
    m_dismiss = new PlainSymbolButton("xmark", QStringLiteral("Hinweis ausblenden"), this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_message, 0, Qt::AlignVCenter);
    // The flexible space keeps at least its own width between text and buttons.
    row->addSpacing(minimumGap - updateSpacing);
    row->addStretch(1);
    row->addWidget(m_download, 0, Qt::AlignVCenter);
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);

    connect(m_download, &QPushButton::clicked, this, [this] {
        // A returned text means failure and is shown at the button; the offer is left as it is
        // either way.
        if (const std::optional<QString> failure = m_updates.openDownload())
            ClickNotice::show(m_download, *failure);
    });
    connect(m_dismiss, &QAbstractButton::clicked, &updates, &UpdateChecker::dismiss);
    connect(&updates, &UpdateChecker::availableChanged, this, &UpdateBanner::refresh);
    // Needs both the icon and the download button, so it comes after they are created.
    applyColours();
    refresh();
}

void UpdateBanner::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    SurfaceWidget::changeEvent(event);
}

void UpdateBanner::applyColours()
{
    m_icon->setColour(Colors::accent(this));
    ButtonColours::prominent(m_download);
}

void UpdateBanner::refresh()
{
    const std::optional<UpdateChecker::Available> &offer = m_updates.available();
    // Without an offer the old text stays in the label, unseen because the banner is hidden below.
    if (offer)
        m_message->setText(QStringLiteral("Tessarin Studio Crest ") + offer->version + QStringLiteral(" ist verfügbar."));
    // Shown again only where it was hidden for want of an offer: a banner without a
    // parent does not pop up as a window of its own.
    if (!offer && !m_hiddenForNoOffer) {
        // The flag starts out false, so the constructor's refresh() hides a banner that has no
        // offer yet.
        hide();
        m_hiddenForNoOffer = true;
    } else if (offer && m_hiddenForNoOffer) {
        show();
        m_hiddenForNoOffer = false;
    }
}

} // namespace tsn
