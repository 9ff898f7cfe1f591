#include "app/marketing/ComposerPreviewPane.h"

#include "app/kit/CentredRow.h"
#include "app/kit/Colors.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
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

namespace tsn {

namespace {
constexpr int imagePadding = 20;
constexpr int messageWidth = 420;
constexpr int spinnerSize = 32;
constexpr int badgeMargin = 12;

// A rendered image, scaled to fit inside the padding with its aspect ratio kept.
class FittedImage : public QWidget {
public:
    explicit FittedImage(QWidget *parent) : QWidget(parent) {}

    void setImage(const QImage &image)
    {
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        const QRectF box = QRectF(rect()).adjusted(imagePadding, imagePadding, -imagePadding, -imagePadding);
        if (box.width() <= 0 || box.height() <= 0)
            return;
        QSizeF size = m_image.size();
        size.scale(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

// The black veil over the whole pane; its opacity follows the render state.
class Veil : public QWidget {
public:
    explicit Veil(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    void setLevel(double level)
    {
        m_level = level;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_level <= 0)
            return;
        QPainter painter(this);
        QColor black(Qt::black);
        black.setAlphaF(float(ComposerPreviewPane::veilOpacity * m_level));
        painter.fillRect(rect(), black);
    }

private:
    double m_level = 0;
};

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

    m_veil = new Veil(this);
    m_spinner = new ActivitySpinner(spinnerSize, this);
    m_spinner->setColour(Qt::white);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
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
    auto *name = new ElidedLabel(QString(), Qt::ElideMiddle, m_badge);
    name->setFont(Fonts::style(TextStyle::Caption, QFont::Medium));
    m_badgeName = name;
    badgeRow->addWidget(m_badgeName, 1);
    m_badgeInfo = Labels::plain(QString(), m_badge);
    Labels::setStyle(m_badgeInfo, caption, Colors::secondaryLabel(this));
    badgeRow->addWidget(m_badgeInfo);

    for (auto signal : {&MarketingComposerModel::panoramaModeChanged, &MarketingComposerModel::panoramaPreviewChanged,
                        &MarketingComposerModel::panoramaErrorChanged, &MarketingComposerModel::previewImageChanged,
                        &MarketingComposerModel::previewErrorChanged, &MarketingComposerModel::previewFileChanged})
        connect(&m_model, signal, this, &ComposerPreviewPane::updateContent);
    for (auto signal : {&MarketingComposerModel::panoramaModeChanged, &MarketingComposerModel::previewFileChanged})
        connect(&m_model, signal, this, &ComposerPreviewPane::updateBadge);
    connect(&m_model, &MarketingComposerModel::renderingChanged, this, &ComposerPreviewPane::updateBusy);

    updateContent();
    updateBadge();
    setBusyLevel(m_model.rendering() ? 1 : 0);
}

void ComposerPreviewPane::updateContent()
{
    const auto show = [this](QWidget *content) {
        m_content = content;
        m_stack->setCurrentWidget(content == m_hint ? m_hintPage : content);
    };
    const auto showError = [&](const QString &message) {
        m_errorText->setText(message);
        show(m_error);
    };
    auto *image = static_cast<FittedImage *>(m_image);
    if (m_model.panoramaMode()) {
        if (!m_model.panoramaPreview().isNull()) {
            image->setImage(m_model.panoramaPreview());
            show(m_image);
        } else if (const std::optional<QString> error = m_model.panoramaError()) {
            showError(*error);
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
        m_hint->setText(QStringLiteral("Links ein Bild wählen, das gerahmt werden soll."));
        show(m_hint);
    }
}

void ComposerPreviewPane::updateBadge()
{
    const std::optional<QString> file = m_model.previewFile();
    const std::optional<QString> info = file && !m_model.panoramaMode() ? m_model.previewInfo() : std::nullopt;
    m_badge->setVisible(info.has_value());
    if (!info)
        return;
    static_cast<ElidedLabel *>(m_badgeName)->setFullText(*file);
    m_badgeInfo->setText(*info);
    placeOverlays();
}

void ComposerPreviewPane::updateBusy()
{
    const double target = m_model.rendering() ? 1 : 0;
    m_fade->stop();
    if (!isVisible()) {
        setBusyLevel(target);
        return;
    }
    m_fade->setStartValue(m_busy);
    m_fade->setEndValue(target);
    m_fade->start();
}

void ComposerPreviewPane::setBusyLevel(double level)
{
    m_busy = level;
    static_cast<Veil *>(m_veil)->setLevel(level);
    static_cast<QGraphicsOpacityEffect *>(m_spinner->graphicsEffect())->setOpacity(level);
}

void ComposerPreviewPane::paintEvent(QPaintEvent *)
{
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
    m_stack->setGeometry(rect());
    m_veil->setGeometry(rect());
    m_spinner->move(rect().center() - QPoint(spinnerSize / 2, spinnerSize / 2));
    const int available = std::max(0, width() - 2 * badgeMargin);
    const QSize hint = m_badge->sizeHint();
    const int badgeWidth = std::min(hint.width(), available);
    m_badge->setGeometry((width() - badgeWidth) / 2, height() - badgeMargin - hint.height(), badgeWidth,
                         hint.height());
    m_veil->raise();
    m_spinner->raise();
    m_badge->raise();
}

} // namespace tsn
