/*
 * Shows the wordmark as a vector image that is rendered anew at each paint, so it stays sharp at
 * any size. The constructor loads the SVG once; hasImage() then tells whether there is something
 * to draw, and imageRect() derives the target rectangle from the current width. paintEvent and the
 * size hints build on these two.
 */
#include "app/legal/ZebwrightWordmark.h"

#include "app/legal/LegalBundle.h"
#include "app/legal/ZebwrightBrand.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace tsn {

namespace {

// A plain widget reads to screen readers as a client area; the wordmark is one image.
QAccessibleInterface *wordmarkAccessible(const QString &className, QObject *object)
{
    // Qt also asks factories about an object's base classes by name, so the exact name is
    // compared; null passes the question on to other factories.
    if (className != QLatin1String(ZebwrightWordmark::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
}

} // namespace

ZebwrightWordmark::ZebwrightWordmark(qreal height, QWidget *parent)
    : ZebwrightWordmark(height, LegalBundle::shared(), parent)
{
}

// A negative height counts as 0. Without a file the renderer stays unloaded and invalid, which
// hasImage() reports as no image.
ZebwrightWordmark::ZebwrightWordmark(qreal height, const LegalBundle &bundle, QWidget *parent)
    : QWidget(parent), m_height(std::max<qreal>(0, height)), m_renderer(new QSvgRenderer(this))
{
    const QString file = ZebwrightBrand::wordmarkFile(bundle);
    if (!file.isEmpty())
        m_renderer->load(file);
    setFixedHeight(qRound(m_height));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The static initialiser runs once per process, so further wordmarks do not install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(wordmarkAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // The brand's name, unless the host's own translations say otherwise.
    setAccessibleName(QCoreApplication::translate("ZebwrightWordmark", "zebwright"));
}

bool ZebwrightWordmark::hasImage() const
{
    return m_renderer->isValid() && !m_renderer->defaultSize().isEmpty();
}

QRectF ZebwrightWordmark::imageRect() const
{
    if (!hasImage() || m_height <= 0 || width() <= 0)
        return {};
    // For a view box of 200 x 50 in a widget 60 wide and 20 high, the fit is 60 x 15, placed at
    // (0, 2.5).
    const QSizeF natural = m_renderer->viewBoxF().size();
    const QSizeF fitted = natural.scaled(QSizeF(width(), m_height), Qt::KeepAspectRatio);
    const QPointF topLeft((width() - fitted.width()) / 2, (height() - fitted.height()) / 2);
    return QRectF(topLeft, fitted);
}

QSize ZebwrightWordmark::sizeHint() const
{
    if (!hasImage() || m_height <= 0)
        return QSize(0, qRound(m_height));
    const QSizeF natural = m_renderer->viewBoxF().size();
    // The width follows from the aspect ratio: 200 x 50 at height 20 asks for 80 x 20.
    return QSize(qRound(m_height * natural.width() / natural.height()), qRound(m_height));
}

// A minimum width of 0 lets a layout squeeze the widget; imageRect() then shrinks the image.
QSize ZebwrightWordmark::minimumSizeHint() const { return QSize(0, qRound(m_height)); }

void ZebwrightWordmark::paintEvent(QPaintEvent *)
{
    const QRectF target = imageRect();
    if (target.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_renderer->render(&painter, target);
}

} // namespace tsn
