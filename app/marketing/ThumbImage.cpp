/*
 * Shows one image file scaled to cover the widget, with reading and decoding done on a worker
 * thread. setUrl(), reload() and showEvent() lead to load(), but the first two only while the view
 * is visible; a hidden view catches up in showEvent(), which compares m_loaded with m_url. The
 * result returns to the widget, where m_request decides whether it still counts.
 */
#include "app/marketing/ThumbImage.h"

#include "app/kit/ImageDecoding.h"
#include "core/support/FutureResult.h"
#include "core/support/Files.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent>

#include <optional>

namespace tsn {

namespace {

// What a load gives: nothing when no bytes could be read; else the image (null when the
// bytes are no image).
using Loaded = std::optional<QImage>;

Loaded readThumbnail(const QString &path)
{
    const std::optional<QByteArray> bytes = readFile(path, FileKind::Image);
    if (!bytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader keeps only a pointer to the buffer, so the buffer has to outlive the decoding.
    QImageReader reader(&buffer);
    return ImageDecoding::fitted(reader, QSize(ThumbImage::maxPixels, ThumbImage::maxPixels));
}

} // namespace

ThumbImage::ThumbImage(const QString &url, QWidget *parent) : QWidget(parent), m_url(url)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ThumbImage::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    if (isVisible())
        load();
}

void ThumbImage::reload()
{
    // Forgetting the loaded url makes a hidden view read the file when it is next shown, although
    // the url is the same.
    m_loaded.clear();
    if (isVisible())
        load();
}

void ThumbImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loaded != m_url)
        load();
}

void ThumbImage::load()
{
    // Set at the start, not on arrival, so showing the view again during decoding starts no second
    // load. A file that could not be read is therefore not retried by showing the view again
    // either.
    m_loaded = m_url;
    const int request = ++m_request;
    onResult(QtConcurrent::run([path = m_url] { return readThumbnail(path); }), this,
             [this, request](const Loaded &loaded) {
                 // If load 1 is slow and load 2 has begun, m_request is 2 and the result of load 1
                 // is dropped, even if it arrives last.
                 if (request != m_request || !loaded)
                     return; // a newer file owns the view, or nothing could be read
                 // No image before and none now changes nothing, so no signal is sent. A null
                 // result over an existing image does go on and clears it.
                 if (loaded->isNull() && m_image.isNull())
                     return;
                 m_image = *loaded;
                 update();
                 Q_EMIT imageChanged();
             });
}

void ThumbImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The larger of the two scale factors wins: a 320 by 640 image in a 100 by 100 view becomes
    // 100 by 200 and is placed at y = -50, which cuts 50 from the top and the bottom.
    const QSizeF target = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF placed((width() - target.width()) / 2, (height() - target.height()) / 2, target.width(),
                        target.height());
    painter.setClipRect(rect());
    painter.drawImage(placed, m_image);
}

} // namespace tsn
