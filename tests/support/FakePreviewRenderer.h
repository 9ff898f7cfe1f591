#pragma once
#include "app/marketing/ComposerPreviewRenderer.h"
#include "app/marketing/MarketingRenderError.h"
#include "app/marketing/MarketingShotRenderer.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <optional>

namespace tsn::test {

// Draws small stand-ins instead of marketing images and counts its calls. A base is a
// 40 × 80 image of the first gradient colour; a drawn headline sets the top left pixel's
// red to the number of headline draws so far, so that a test can tell renders apart.
// PNGs are written for real. It can fail (`failWith`), be slow (`baseDelayMs`) and hold
// the next headline draws or panoramas until the test lets them go. Thread-safe.
class FakePreviewRenderer : public ComposerPreviewRenderer {
public:
    struct BaseCall {
        QString screenshot;
        QList<QColor> gradient;
        bool textAbove = true;
    };
    struct HeadlineCall {
        QString headline;
        MarketingConfig config;
    };
    struct PanoramaCall {
        QStringList screenshots;
        QString displayType;
        int slotWidth = 0;
        int slotHeight = 0;
        int stripCount = 0;
        double tilt = 0;
        QList<QColor> gradient;
        QStringList claims;
    };

    std::atomic_bool magick = true;
    std::atomic_int baseDelayMs = 0;
    // How many of the next headline draws, and of the next panoramas, wait for release().
    mutable std::atomic_int holdHeadlines = 0;
    mutable std::atomic_int holdPanoramas = 0;
    mutable QSemaphore held; // one per held call that has begun waiting

    bool magickAvailable() const override { return magick; }
    // The display types whose frame is missing, with the device each names.
    void setMissingFrames(const QHash<QString, QString> &missing)
    {
        QMutexLocker lock(&m_lock);
        m_missingFrames = missing;
    }
    std::optional<QString> missingFrame(const QString &displayType) const override
    {
        QMutexLocker lock(&m_lock);
        const auto missing = m_missingFrames.constFind(displayType);
        return missing == m_missingFrames.cend() ? std::nullopt : std::optional(*missing);
    }

    void failWith(const std::optional<QString> &detail)
    {
        QMutexLocker lock(&m_lock);
        m_fail = detail;
    }
    // Lets the held headline draws go on.
    void release(int count = 1) { m_release.release(count); }

    QList<BaseCall> baseCalls() const { return locked(m_bases); }
    QList<HeadlineCall> headlineCalls() const { return locked(m_headlines); }
    QList<PanoramaCall> panoramaCalls() const { return locked(m_panoramas); }
    int seamCalls() const { return m_seams; }

    QImage renderBase(const QString &screenshot, const QList<QColor> &gradientColors, bool textAbove) const override
    {
        if (baseDelayMs > 0)
            QThread::msleep(baseDelayMs);
        {
            QMutexLocker lock(&m_lock);
            m_bases.append({screenshot, gradientColors, textAbove});
        }
        throwWhenFailing();
        QImage base(40, 80, QImage::Format_RGB32);
        base.fill(gradientColors.value(0, Qt::black));
        return base;
    }

    QImage opaqueCopy(const QImage &image) const override { return MarketingShotRenderer::opaqueCopy(image); }

    QImage drawHeadline(const QImage &base, const QString &headline, const MarketingConfig &config) const override
    {
        waitWhenHeld(holdHeadlines);
        int count = 0;
        {
            QMutexLocker lock(&m_lock);
            m_headlines.append({headline, config});
            count = int(m_headlines.size());
        }
        QImage drawn = base.convertToFormat(QImage::Format_RGB32);
        drawn.setPixel(0, 0, qRgb(count % 256, 0, 0));
        return drawn;
    }

    void writePNG(const QImage &image, const QString &path, const QString &folder) const override
    {
        MarketingShotRenderer::writePNG(image, path, folder);
    }

    QImage renderPanorama(const QStringList &screenshots, const QString &displayType, int slotWidth, int slotHeight,
                          int stripCount, double tilt, const QList<QColor> &gradientColors, const QStringList &claims,
                          const MarketingConfig &) const override
    {
        waitWhenHeld(holdPanoramas);
        int count = 0;
        {
            QMutexLocker lock(&m_lock);
            m_panoramas.append({screenshots, displayType, slotWidth, slotHeight, stripCount, tilt, gradientColors,
                                claims});
            count = int(m_panoramas.size());
        }
        throwWhenFailing();
        QImage wide(10 * stripCount, 20, QImage::Format_RGB32);
        wide.fill(qRgb(count % 256, 0, 0));
        return wide;
    }

    QImage drawSeamMarkers(const QImage &image, int, int) const override
    {
        ++m_seams;
        return image;
    }

private:
    template <typename T>
    QList<T> locked(const QList<T> &list) const
    {
        QMutexLocker lock(&m_lock);
        return list;
    }
    void waitWhenHeld(std::atomic_int &holds) const
    {
        int left = holds.load();
        while (left > 0 && !holds.compare_exchange_weak(left, left - 1)) {
        }
        if (left <= 0)
            return;
        held.release();
        m_release.acquire();
    }
    void throwWhenFailing() const
    {
        QMutexLocker lock(&m_lock);
        if (m_fail)
            throw MarketingRenderError::failed(*m_fail);
    }

    mutable QMutex m_lock;
    mutable QSemaphore m_release;
    std::optional<QString> m_fail;
    QHash<QString, QString> m_missingFrames;
    mutable QList<BaseCall> m_bases;
    mutable QList<HeadlineCall> m_headlines;
    mutable QList<PanoramaCall> m_panoramas;
    mutable std::atomic_int m_seams = 0;
};

} // namespace tsn::test
