/*
 * Builds the pane out of a stack of four pages (image, error, hint, blank) and four overlays that
 * are placed by hand above it: veil, spinner, badge and the card for a missing folder. The model
 * drives everything: its signals call the update methods, which read the model afresh.
 * updateBadge() and updateGone() end in placeOverlays(), because text and visibility change the
 * geometry, and the badge also decides how much room the image has. The constructor creates every
 * widget before the first update, since placeOverlays() touches all the overlays whichever update
 * called it.
 */
#include "app/marketing/ComposerPreviewPane.h"

#include "app/kit/CentredRow.h"
#include "app/kit/Colors.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Surface.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/kit/SurfaceWidget.h"
#include "app/marketing/MarketingComposerModel.h"
#include "app/runs/ActivitySpinner.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace tsn {

namespace {
// All in device-independent pixels. imagePadding is the margin at the left, top and right, and
// also at the bottom as long as no badge needs more.
constexpr int imagePadding = 20;
constexpr int messageWidth = 420;
constexpr int spinnerSize = 32;
constexpr int badgeMargin = 12;
constexpr int goneMaximumWidth = 560;

// A rendered image, scaled to fit inside the padding with its aspect ratio kept.
class FittedImage : public QWidget {
public:
    explicit FittedImage(QWidget *parent) : QWidget(parent) {}

    void setImage(const QImage &image)
    {
        m_image = image;
        update();
    }
    // Room kept free at the bottom, for the badge that lies there.
    void setBottomSpace(int space)
    {
        // placeOverlays() calls this on each pass, so an unchanged value must not cost a repaint.
        if (space == m_bottom)
            return;
        m_bottom = space;
        update();
    }
    // Where the image is drawn: scaled to fit inside the padding, centred.
    QRectF target() const
    {
        const QRectF box = QRectF(rect()).adjusted(imagePadding, imagePadding, -imagePadding, -m_bottom);
        // A widget 30 wide would leave a box of 30 - 40 = -10. The empty rectangle returned then
        // makes paintEvent() draw nothing.
        if (m_image.isNull() || box.width() <= 0 || box.height() <= 0)
            return {};
        QSizeF size = m_image.size();
        // Small images are enlarged as well. An image of 1000 × 2000 in a box of 400 × 600 becomes
        // 300 × 600, with 50 free on either side once it is centred.
        size.scale(box.size(), Qt::KeepAspectRatio);
        return QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRectF shown = target();
        if (shown.isEmpty())
            return;
        QPainter painter(this);
        // Without smooth scaling a large render shrunk to the pane would look jagged.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(shown, m_image);
    }

private:
    QImage m_image;
    int m_bottom = imagePadding;
};

// The black veil over the whole pane; its opacity follows the render state.
class Veil : public QWidget {
public:
    // The veil covers the pane even while it paints nothing. If it took mouse events, the error
    // text beneath could not be selected.
    explicit Veil(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    void setLevel(double level)
    {
        m_level = level;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // At level 0 nothing is painted, so the veil can stay in place while idle and need not be
        // shown and hidden.
        if (m_level <= 0)
            return;
        QPainter painter(this);
        QColor black(Qt::black);
        // The level scales the full opacity: halfway through a fade the alpha is 0.3 × 0.5 = 0.15.
        black.setAlphaF(float(ComposerPreviewPane::veilOpacity * m_level));
        painter.fillRect(rect(), black);
    }

private:
    double m_level = 0;
};

// The card that says the folder is gone: opaque, so that the preview under it does not
// show through its text, with a red tint and rim.
class GoneCard : public QWidget {
public:
    explicit GoneCard(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen of width 1 is centred on its path. Half a pixel of inset keeps the whole rim
        // inside the widget and on full pixels.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor rim = Colors::red();
        rim.setAlphaF(0.55f);
        painter.setPen(QPen(rim, 1));
        // The window colour is laid down first and the tint goes over it in a second pass; the
        // tint alone, at 8 %, would let the preview through.
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRoundedRect(shape, 10, 10);
        QColor tint = Colors::red();
        tint.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(shape, 10, 10);
    }
};

// Starts empty; updateContent() sets the text. The width limit makes a long message wrap in a
// column instead of running across a wide pane.
QLabel *messageLabel(QWidget *parent, TextStyle style)
{
    auto *label = Labels::plain(QString(), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMaximumWidth(messageWidth);
    Labels::setStyle(label, Fonts::style(style), Colors::secondaryLabel(parent));
    return label;
}
} // namespace

ComposerPreviewPane::ComposerPreviewPane(MarketingComposerModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setMinimumWidth(300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_stack = new QStackedWidget(this);
    m_image = new FittedImage(m_stack);
    m_stack->addWidget(m_image);

    m_error = new QWidget(m_stack);
    auto *errorColumn = new QVBoxLayout(m_error);
    errorColumn->setContentsMargins(16, 16, 16, 16);
    errorColumn->setSpacing(8);
    errorColumn->addStretch(1);
    errorColumn->addWidget(new SymbolView("xmark.octagon.fill", Colors::red(),
                                          Symbols::sizeFor(Fonts::style(TextStyle::Title)), m_error),
                           0, Qt::AlignHCenter);
    m_errorText = messageLabel(m_error, TextStyle::Callout);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorColumn->addLayout(centredRow(m_errorText));
    errorColumn->addStretch(1);
    m_stack->addWidget(m_error);

    m_hintPage = new QWidget(m_stack);
    auto *hintColumn = new QVBoxLayout(m_hintPage);
    m_hint = messageLabel(m_hintPage, TextStyle::Body);
    hintColumn->addStretch(1);
    hintColumn->addLayout(centredRow(m_hint));
    hintColumn->addStretch(1);
    m_stack->addWidget(m_hintPage);

    m_empty = new QWidget(m_stack);
    m_stack->addWidget(m_empty);

    // Veil and spinner are children of the pane and not of the stack, so they lie over whichever
    // page is current.
    m_veil = new Veil(this);
    m_spinner = new ActivitySpinner(spinnerSize, this);
    m_spinner->setColour(Qt::white);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt gives only windows an opacity of their own, so a child widget needs an effect for it. The
    // spinner owns the effect, and setBusyLevel() gets it back from there.
    auto *spinnerOpacity = new QGraphicsOpacityEffect(m_spinner);
    spinnerOpacity->setOpacity(0);
    m_spinner->setGraphicsEffect(spinnerOpacity);

    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(fadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setBusyLevel(value.toDouble()); });

    // The badge lies over the bottom edge, above veil and spinner.
    m_badge = new SurfaceWidget(SurfaceStyle{SurfaceKind::Card, 0, true}, this);
    auto *badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(12, 8, 12, 8);
    badgeRow->setSpacing(8);
    const QFont caption = Fonts::style(TextStyle::Caption);
    badgeRow->addWidget(new SymbolView("info.circle", Colors::label(this), Symbols::sizeFor(caption), m_badge));
    // When the badge is narrower than its hint the name gives way, losing its middle and keeping
    // its beginning and end.
    auto *name = new ElidedLabel(QString(), Qt::ElideMiddle, m_badge);
    name->setFont(Fonts::style(TextStyle::Caption, QFont::Medium));
    m_badgeName = name;
    badgeRow->addWidget(m_badgeName, 1);
    m_badgeInfo = Labels::plain(QString(), m_badge);
    Labels::setStyle(m_badgeInfo, caption, Colors::secondaryLabel(this));
    badgeRow->addWidget(m_badgeInfo);

    // What the composer cannot do while its folder is gone, over the top edge of the last preview.
    m_gone = new GoneCard(this);
    auto *goneRow = new QHBoxLayout(m_gone);
    goneRow->setContentsMargins(14, 10, 14, 10);
    goneRow->setSpacing(10);
    const QFont callout = Fonts::style(TextStyle::Callout);
    // Aligned to the top, so that the symbol stays beside the first line when the text wraps.
    goneRow->addWidget(new SymbolView("folder", Colors::red(), Symbols::sizeFor(callout), m_gone), 0, Qt::AlignTop);
    m_goneText = Labels::plain(QString(), m_gone);
    m_goneText->setWordWrap(true);
    Labels::setStyle(m_goneText, callout, Colors::label(this));
    goneRow->addWidget(m_goneText, 1);
    connect(&m_model, &MarketingComposerModel::folderGoneChanged, this, &ComposerPreviewPane::updateGone);

    // The loop needs one common type, so only signals with the same signature can join the list.
    // Each one leads to a complete new decision, so the order in which they arrive does not
    // matter.
    for (auto signal : {&MarketingComposerModel::panoramaModeChanged, &MarketingComposerModel::panoramaPreviewChanged,
                        &MarketingComposerModel::panoramaErrorChanged, &MarketingComposerModel::previewImageChanged,
                        &MarketingComposerModel::previewErrorChanged, &MarketingComposerModel::previewFileChanged,
                        &MarketingComposerModel::frameOnChanged, &MarketingComposerModel::framesChanged})
        connect(&m_model, signal, this, &ComposerPreviewPane::updateContent);
    // The file's size and format change when it is rewritten or removed outside.
    for (auto signal : {&MarketingComposerModel::panoramaModeChanged, &MarketingComposerModel::previewFileChanged,
                        &MarketingComposerModel::deviceGroupsChanged})
        connect(&m_model, signal, this, &ComposerPreviewPane::updateBadge);
    connect(&m_model, &MarketingComposerModel::imagesRewritten, this, &ComposerPreviewPane::updateBadge);
    connect(&m_model, &MarketingComposerModel::renderingChanged, this, &ComposerPreviewPane::updateBusy);

    // The signals report only later changes, so the state the model already has is taken over
    // here, the busy level without a fade.
    updateContent();
    updateBadge();
    updateGone();
    setBusyLevel(m_model.rendering() ? 1 : 0);
}

// The first case that holds wins: image, error, render under way, hint. As long as the model holds
// an image, neither error nor hint appears. Panorama mode returns early, so the single preview has
// no say in it.
void ComposerPreviewPane::updateContent()
{
    // The hint is a label inside a page, and the stack can only switch to pages. content() still
    // reports the label.
    const auto show = [this](QWidget *content) {
        m_content = content;
        m_stack->setCurrentWidget(content == m_hint ? m_hintPage : content);
    };
    const auto showError = [&](const QString &message) {
        m_errorText->setText(Labels::boundedMessage(message));
        show(m_error);
    };
    // The member is a plain QWidget because FittedImage is known only in this file. The cast holds
    // since the constructor puts nothing else there.
    auto *image = static_cast<FittedImage *>(m_image);
    if (m_model.panoramaMode()) {
        if (!m_model.panoramaPreview().isNull()) {
            image->setImage(m_model.panoramaPreview());
            show(m_image);
        } else if (const std::optional<QString> error = m_model.panoramaError()) {
            // Tested for presence, not for text: an error with an empty message still brings up
            // the error page.
            showError(*error);
        } else if (m_model.panoramaCandidates()) {
            show(m_empty); // the marked screenshots make a panorama; its render is pending or running
        } else {
            m_hint->setText(QStringLiteral("Markiere mindestens 2 Screenshots derselben Größe für das Panorama."));
            show(m_hint);
        }
        return;
    }
    if (!m_model.previewImage().isNull()) {
        image->setImage(m_model.previewImage());
        show(m_image);
    } else if (const std::optional<QString> error = m_model.previewError()) {
        showError(*error);
    } else if (m_model.previewFile()) {
        show(m_empty); // its render is pending or running
    } else {
        // The image list is in the column on the right.
        m_hint->setText(QStringLiteral("Rechts ein Bild wählen, das gerahmt werden soll."));
        show(m_hint);
    }
}

QRect ComposerPreviewPane::imageRect() const
{
    // The image widget keeps its last image while another page is shown, so the current content
    // has to be asked first.
    if (m_content != m_image)
        return {};
    // Rounded outwards to whole pixels, so a target from 50.5 to 350.5 gives 50 to 351.
    return static_cast<FittedImage *>(m_image)->target().toAlignedRect().translated(m_image->mapTo(this, QPoint()));
}

void ComposerPreviewPane::updateBadge()
{
    const std::optional<QString> file = m_model.previewFile();
    // The badge needs a previewed file, normal mode and an info text from the model; if one is
    // absent it is hidden.
    const std::optional<QString> info = file && !m_model.panoramaMode() ? m_model.previewInfo() : std::nullopt;
    m_badge->setVisible(info.has_value());
    if (!info) {
        // Hiding needs the pass too, since it gives the image back the space kept free for the
        // badge.
        placeOverlays();
        return;
    }
    static_cast<ElidedLabel *>(m_badgeName)->setFullText(*file);
    m_badgeInfo->setText(*info);
    // Must come after the texts are set, because the badge's size hint follows from them.
    placeOverlays();
}

void ComposerPreviewPane::updateGone()
{
    const bool gone = m_model.folderGone();
    // The text has to be in place before placeOverlays(), which works out the card's height from
    // how it wraps.
    m_goneText->setText(gone ? MarketingComposerModel::folderGoneMessage(m_model.fastlaneDirectory()) : QString());
    m_gone->setVisible(gone);
    placeOverlays();
}

void ComposerPreviewPane::updateBusy()
{
    const double target = m_model.rendering() ? 1 : 0;
    // A fade still running would go on writing its own values over the level set below.
    m_fade->stop();
    // A hidden pane has no use for a fade, so it jumps to the end and is already right when shown.
    if (!isVisible()) {
        setBusyLevel(target);
        return;
    }
    // Starts from the level reached so far. A render that ends at level 0.4 fades from 0.4 to 0
    // without a jump, still over the full duration.
    m_fade->setStartValue(m_busy);
    m_fade->setEndValue(target);
    m_fade->start();
}

// Every change of the level goes through here, so that busyLevel(), veil and spinner agree.
void ComposerPreviewPane::setBusyLevel(double level)
{
    m_busy = level;
    static_cast<Veil *>(m_veil)->setLevel(level);
    static_cast<QGraphicsOpacityEffect *>(m_spinner->graphicsEffect())->setOpacity(level);
}

void ComposerPreviewPane::paintEvent(QPaintEvent *)
{
    // The image page paints nothing but the image, so this colour shows in its padding and behind
    // the other pages.
    QPainter painter(this);
    painter.fillRect(rect(), Colors::underPageBackground(this));
}

void ComposerPreviewPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void ComposerPreviewPane::placeOverlays()
{
    // The pane has no layout. Whatever changes its size, a text or an overlay's visibility must
    // lead here again.
    m_stack->setGeometry(rect());
    m_veil->setGeometry(rect());
    m_spinner->move(rect().center() - QPoint(spinnerSize / 2, spinnerSize / 2));
    // The capsule keeps its margin to the edges, and its soft shadow stays inside the pane.
    const QMarginsF shadow = Surface::shadowMargins(m_badge->surfaceStyle(), Env<SettingsTheme>::of(m_badge));
    // A shadow reaching 14.2 down gives 15 + 1 = 16; one of 5 gives 6, and the margin of 12
    // applies.
    const int bottom = std::max(badgeMargin, int(std::ceil(shadow.bottom())) + 1);
    const int side = std::max(badgeMargin, int(std::ceil(std::max(shadow.left(), shadow.right()))) + 1);
    // A pane 300 wide with sides of 12 leaves 276. Very narrow panes stop at 0, as a negative
    // width makes no sense.
    const int available = std::max(0, width() - 2 * side);
    const QSize hint = m_badge->sizeHint();
    const int badgeWidth = std::min(hint.width(), available);
    m_badge->setGeometry((width() - badgeWidth) / 2, height() - bottom - hint.height(), badgeWidth, hint.height());
    // The image ends above the badge, so that the badge never covers its foot (the AI label).
    static_cast<FittedImage *>(m_image)->setBottomSpace(
        m_badge->isVisibleTo(this) ? std::max(imagePadding, hint.height() + bottom + badgeMargin) : imagePadding);
    const int goneWidth = std::min(goneMaximumWidth, available);
    // The text wraps, so a narrower card is taller. heightForWidth() gives -1 when the height does
    // not depend on the width, and the size hint then steps in.
    const int goneHeight = m_gone->heightForWidth(goneWidth);
    m_gone->setGeometry((width() - goneWidth) / 2, side, goneWidth,
                        goneHeight > 0 ? goneHeight : m_gone->sizeHint().height());
    // Each raise() puts its widget on top of the ones before. Badge and card come last, so they
    // stay readable while the veil is drawn.
    m_veil->raise();
    m_spinner->raise();
    m_badge->raise();
    m_gone->raise();
}

} // namespace tsn
