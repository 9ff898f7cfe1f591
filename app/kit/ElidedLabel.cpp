#include "app/kit/ElidedLabel.h"

#include "app/kit/Labels.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace tsn {

namespace {
// The narrowest it gets: about six characters.
constexpr int minimumCharacters = 6;
} // namespace

ElidedLabel::ElidedLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent) : QLabel(parent), m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    // As tall as QLabel itself lays the line out (for some fonts a pixel more than the
    // font's height), so that the line is never cut at its foot.
    const int height = std::max(metrics.height() + margins.top() + margins.bottom(), QLabel::sizeHint().height());
    return QSize(metrics.horizontalAdvance(m_full) + 1 + margins.left() + margins.right(), height);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    const int narrow = QFontMetrics(font()).averageCharWidth() * minimumCharacters;
    return QSize(std::min(hint.width(), narrow), hint.height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    const QString shown = QFontMetrics(font()).elidedText(m_full, m_mode, contentsRect().width());
    if (shown != text())
        setText(shown);
    setToolTip(shown == m_full ? QString() : Labels::plainToolTip(m_full));
}

} // namespace tsn
