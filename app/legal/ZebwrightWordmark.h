#pragma once
#include <QWidget>

class QSvgRenderer;

namespace tsn {
class LegalBundle;

// The publisher's wordmark at a given height: the image of ZebwrightBrand scaled to fit a
// frame exactly `height` points high, as wide as its aspect ratio asks where there is room
// and narrower (the image shrinking with it, centred) where less width is offered. A
// height of 0 or a missing image draws nothing. Screen readers read it as one image named
// "zebwright" (or the host's translation of that name). GUI thread only.
class ZebwrightWordmark : public QWidget {
    Q_OBJECT
public:
    explicit ZebwrightWordmark(qreal height, QWidget *parent = nullptr);
    // The wordmark of `bundle`.
    ZebwrightWordmark(qreal height, const LegalBundle &bundle, QWidget *parent = nullptr);

    qreal wordmarkHeight() const { return m_height; }
    bool hasImage() const;
    // Where the image is drawn inside the widget; empty when nothing is.
    QRectF imageRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_height;
    QSvgRenderer *m_renderer;
};

} // namespace tsn
