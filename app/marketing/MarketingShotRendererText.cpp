// The drawing stage of a marketing image: the headline in its band, the AI label at the
// bottom edge, a panorama's claims and seam markers, the opaque copy and the PNG file.
#include "app/marketing/MarketingShotRenderer.h"

#include "core/support/Files.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tsn {

namespace {

// Up to 14 steps of 7 % each, never below 8 pixels.
constexpr int maxShrinkSteps = 14;
constexpr double shrinkFactor = 0.93;
constexpr double smallestShrinkSize = 8;
// The headline box leaves 8 % of the image width free on each side.
constexpr double sideMargin = 0.08;

// Text sizes are pixels of the image, as typesetters count points in a bitmap. Fonts get
// them as point sizes for the resolution of our images (every image drawn here is a new
// QImage of the default resolution).
const QImage &referenceDevice()
{
    thread_local const QImage device(1, 1, QImage::Format_RGB32);
    return device;
}

QFont sansFont(double pixelSize, int weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    const double size = std::isfinite(pixelSize) ? std::max(pixelSize, 1.0) : 1.0;
    font.setPointSizeF(size * 72 / referenceDevice().logicalDpiY());
    return QFont(font, &referenceDevice());
}

int weightOf(double value)
{
    return std::isfinite(value) ? int(std::lround(value)) : int(QFont::Bold);
}

// Line breaks of any kind, each replaced by `replacement`.
QString replaceLineBreaks(QString text, QChar replacement)
{
    text.replace(QLatin1StringView("\r\n"), QString(replacement));
    for (const QChar breakChar :
         {QChar(u'\n'), QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        text.replace(breakChar, replacement);
    return text;
}

// `text` in the headline band of an area `width` × `height` pixels from the image's top,
// starting at `left`: shrunk until it fits, centred in the band when it does, otherwise
// from the band's top down.
void drawInBand(QPainter &painter, const QString &text, const MarketingConfig &config, double left, int width,
                int height)
{
    using Renderer = MarketingShotRenderer;
    const Renderer::Band band = Renderer::headlineBand(width, height, config.textAbove);
    const double bandTop = band.top * height;
    const double bandHeight = band.height * height;
    const Renderer::TypesetText laidOut = Renderer::fitHeadline(text, config, width, bandHeight).text;
    const double frameHeight = laidOut.height + 6;
    const double slack = std::max(0.0, (bandHeight - frameHeight) * 0.5);
    laidOut.draw(painter, left + sideMargin * width, bandTop + slack);
}

// A bitmap without alpha holding `image`, to draw on; null when none can be made.
QImage opaqueBitmap(const QImage &image)
{
    QImage bitmap(image.size(), QImage::Format_RGB32);
    if (bitmap.isNull())
        return bitmap;
    bitmap.fill(Qt::black);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, image);
    return bitmap;
}

// 8 bits per channel, RGB, no alpha: what every written image is.
QImage storeImage(const QImage &image)
{
    const QImage opaque = MarketingShotRenderer::opaqueCopy(image);
    return opaque.format() == QImage::Format_RGB32 ? opaque : opaque.convertToFormat(QImage::Format_RGB32);
}

} // namespace

void MarketingShotRenderer::TypesetText::draw(QPainter &painter, double left, double top) const
{
    if (layout)
        layout->draw(&painter, QPointF(left, top));
}

MarketingShotRenderer::Band MarketingShotRenderer::headlineBand(int width, int height, bool textAbove)
{
    const int shorter = std::min(width, height);
    const int longer = std::max(width, height);
    const bool large = longer > 0 && double(shorter) / longer > 0.6 && longer > 1200;
    const double band = large ? 0.19 : 0.135;
    const double margin = large ? 0.055 : 0.045;
    return {textAbove ? margin : 1 - margin - band, band, margin};
}

MarketingShotRenderer::TypesetText MarketingShotRenderer::typesetText(const QString &text, const MarketingConfig &config,
                                                                      double fontSize, double width)
{
    QFont font = sansFont(fontSize, weightOf(config.fontWeightValue));
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.02 * std::max(fontSize, 1.0));

    auto layout = std::make_shared<QTextLayout>(replaceLineBreaks(text, QChar::LineSeparator));
    layout->setFont(font);
    QTextOption option(Qt::AlignHCenter);
    // At word boundaries; a word longer than the line is broken inside.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    QTextCharFormat colour;
    colour.setForeground(config.textColor);
    layout->setFormats({{0, int(layout->text().size()), colour}});

    // Each line 102 % of its natural height, the extra above its glyphs.
    double y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(std::max(width, 0.0));
        const double lineHeight = line.height() * 1.02;
        line.setPosition(QPointF(0, y + lineHeight - line.height()));
        y += lineHeight;
    }
    layout->endLayout();
    return {std::move(layout), y};
}

MarketingShotRenderer::FittedHeadline MarketingShotRenderer::fitHeadline(const QString &headline,
                                                                        const MarketingConfig &config,
                                                                        double imageWidth, double bandHeight)
{
    const double boxWidth = imageWidth * (1 - 2 * sideMargin);
    FittedHeadline fitted;
    fitted.fontSize = imageWidth * config.fontSizeRatio;
    fitted.text = typesetText(headline, config, fitted.fontSize, boxWidth);
    for (int step = 0; fitted.text.height > bandHeight; ++step) {
        if (step >= maxShrinkSteps || fitted.fontSize <= smallestShrinkSize) {
            fitted.fits = false;
            break;
        }
        fitted.fontSize *= shrinkFactor;
        fitted.text = typesetText(headline, config, fitted.fontSize, boxWidth);
    }
    return fitted;
}

QImage MarketingShotRenderer::drawHeadline(const QImage &base, const QString &headline, const MarketingConfig &config)
{
    const QString label = replaceLineBreaks(config.aiLabel.value_or(QString()).trimmed(), u' ');
    if ((headline.isEmpty() && label.isEmpty()) || base.isNull())
        return base;

    QImage image = opaqueBitmap(base);
    if (image.isNull())
        return base;
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const double width = image.width();
    const double height = image.height();

    if (!headline.isEmpty())
        drawInBand(painter, headline, config, 0, image.width(), image.height());

    if (!label.isEmpty()) {
        // One line at the bottom edge, whatever the headline's position.
        const double size = std::max(0.024 * width, 12.0);
        QFont font = sansFont(size, QFont::Medium);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.01 * size);
        const QRectF bounds = QFontMetricsF(font, &referenceDevice()).tightBoundingRect(label);
        const double x = (width - bounds.width()) * 0.5 - bounds.left();
        // The lowest ink sits max(1.1 × size, 2 % of the height) above the bottom edge.
        const double baseline = height - std::max(size * 1.1, height * 0.02) - bounds.bottom();
        QColor colour = config.textColor;
        colour.setAlphaF(0.72f);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QPointF(x, baseline), label);
    }
    return image;
}

QImage MarketingShotRenderer::drawClaims(const QImage &image, const QStringList &claims, int stripWidth,
                                         const MarketingConfig &config)
{
    const bool nothing = std::all_of(claims.cbegin(), claims.cend(), [](const QString &claim) { return claim.isEmpty(); });
    if (nothing || image.isNull())
        return image;
    QImage bitmap = opaqueBitmap(image);
    if (bitmap.isNull())
        return image;
    QPainter painter(&bitmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    for (qsizetype j = 0; j < claims.size(); ++j) {
        if (!claims[j].isEmpty())
            drawInBand(painter, claims[j], config, double(j) * stripWidth, stripWidth, bitmap.height());
    }
    return bitmap;
}

QImage MarketingShotRenderer::drawSeamMarkers(const QImage &image, int stripWidth, int count)
{
    if (count < 2 || image.isNull())
        return image;
    QImage bitmap = opaqueBitmap(image);
    if (bitmap.isNull())
        return image;
    // Wide enough to see in a scaled-down preview, never thinner than a few pixels.
    const double band = std::max(0.03 * stripWidth, 24.0);
    const double edge = std::max(0.18 * band, 3.0);
    QColor dark(Qt::black);
    dark.setAlphaF(0.55f);
    QColor light(Qt::white);
    light.setAlphaF(0.95f);
    const double height = bitmap.height();
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int k = 1; k < count; ++k) {
        const double x = double(k) * stripWidth;
        painter.fillRect(QRectF(x - band / 2, 0, band, height), dark);
        painter.fillRect(QRectF(x - band / 2, 0, edge, height), light);
        painter.fillRect(QRectF(x + band / 2 - edge, 0, edge, height), light);
    }
    return bitmap;
}

QImage MarketingShotRenderer::opaqueCopy(const QImage &image)
{
    if (image.isNull() || image.format() == QImage::Format_RGB32)
        return image;
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    const QImage opaque = opaqueBitmap(image);
    return opaque.isNull() ? image : opaque;
}

void MarketingShotRenderer::writePNG(const QImage &image, const QString &path, const QString &insideFolder)
{
    const QFileInfo target(path);
    if (!target.dir().exists())
        throw RenderError::failed(QStringLiteral("PNG-Ziel"));
    if (!isInsideFolder(path, insideFolder))
        throw RenderError::failed(QStringLiteral("PNG-Ziel (%1)").arg(outsideFolderReason(insideFolder)));
    // Encoded into memory (the encoder opens the buffer), then written atomically. Qt keeps
    // a 16-bit, grey or indexed image as it is, and an opaque one with its alpha channel;
    // the store takes neither.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!storeImage(image).save(&buffer, "PNG"))
        throw RenderError::failed(QStringLiteral("PNG-Export"));
    QString reason;
    if (!writeFileAtomically(path, bytes, &reason, WriteOptions::inside(insideFolder)))
        throw RenderError::failed(QStringLiteral("PNG-Export (%1)").arg(reason));
}

} // namespace tsn
