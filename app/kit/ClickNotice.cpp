#include "app/kit/ClickNotice.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace tsn {

namespace {

constexpr int gap = 6;    // between the control and the bubble
constexpr int margin = 8; // kept free at the window's edges

} // namespace

std::chrono::milliseconds ClickNotice::duration(const QString &text)
{
    // About twelve characters a second after a first look, as a path is read part by part.
    return std::max(shownFor, std::chrono::milliseconds(2000 + 80 * text.size()));
}

ClickNotice *ClickNotice::show(QWidget *anchor, const QString &text, Kind kind)
{
    Q_ASSERT(anchor);
    QWidget *window = anchor->window();
    for (ClickNotice *old : window->findChildren<ClickNotice *>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    auto *notice = new ClickNotice(anchor, text, kind);
    notice->place();
    notice->QWidget::show();
    notice->raise();
    QTimer::singleShot(duration(text), notice, &QObject::deleteLater);
    return notice;
}

ClickNotice::ClickNotice(QWidget *anchor, const QString &text, Kind kind)
    : QWidget(anchor->window()), m_anchor(anchor)
{
    setObjectName(QStringLiteral("clickNotice"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 12, 8);
    row->setSpacing(8);
    auto *symbol = kind == Kind::Warning
        ? new SymbolView(Symbol("exclamationmark.triangle.fill"), Colors::orange(), 14, this)
        : new SymbolView(Symbol("checkmark.circle.fill"), Colors::accent(anchor), 14, this);
    row->addWidget(symbol, 0, Qt::AlignTop);
    // A path or a server's token breaks where the bubble ends, like any other word.
    m_text = Labels::plain(Labels::boundedMessage(text), this);
    m_text->setWordWrap(true);
    Labels::setStyle(m_text, Fonts::style(TextStyle::Callout), Colors::label(this));
    row->addWidget(m_text, 1);
    setAccessibleName(text);
    // The anchor's screen may go (another tab): the notice goes with it.
    connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
    // The control may move while the notice is up: the click that brought the notice often
    // changes the page around it (a line appears, the page grows), and the page's layouts
    // settle in steps after the notice was placed. It keeps to the control, never over it.
    for (QWidget *up = anchor; up && up != parentWidget(); up = up->parentWidget())
        up->installEventFilter(this);
    parentWidget()->installEventFilter(this);
}

bool ClickNotice::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (!std::exchange(m_placing, true))
            QMetaObject::invokeMethod(this, [this] {
                m_placing = false;
                if (m_anchor)
                    place();
            }, Qt::QueuedConnection);
        break;
    case QEvent::Hide:
        // The control is out of view (another tab, a closed section): so is what it said.
        if (watched != parentWidget() && !event->spontaneous())
            close();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QString ClickNotice::text() const { return m_text->text(); }

void ClickNotice::place()
{
    QWidget *window = parentWidget();
    const int available = std::max(window->width() - 2 * margin, 1);
    auto *row = static_cast<QHBoxLayout *>(layout());
    const QMargins margins = row->contentsMargins();
    const QSize symbol = row->itemAt(0)->sizeHint();
    const int chrome = margins.left() + symbol.width() + row->spacing() + margins.right();
    // The height the text wraps to at a bubble `width` wide, measured on the label itself.
    const auto heightAt = [&](int width) {
        const int text = m_text->heightForWidth(std::max(width - chrome, 1));
        return std::max(symbol.height(), text) + margins.top() + margins.bottom();
    };
    // As wide as the text on one line, up to the maximum; a longer text wraps there. A
    // wrapping label alone would ask for a narrow box with many lines.
    const QRect text = m_text->fontMetrics().boundingRect(QRect(0, 0, std::max(maximumWidth - chrome, 1), 0),
                                                          Qt::TextWordWrap, m_text->text());
    int width = std::min(std::max(text.width(), m_text->minimumSizeHint().width()) + chrome + 1, available);
    int height = heightAt(width);

    const QRect anchor(m_anchor->mapTo(window, QPoint(0, 0)), m_anchor->size());
    const int below = window->height() - margin - (anchor.bottom() + 1 + gap);
    const int above = anchor.top() - gap - margin;
    int y = anchor.bottom() + 1 + gap;
    if (height > below) {
        // No room below: above the control, never over it. When the lines do not fit
        // there either, the bubble takes the window's width to need fewer of them.
        if (height > above && width < available) {
            width = available;
            height = heightAt(width);
        }
        y = anchor.top() - gap - height;
    }
    resize(width, height);
    int x = anchor.left();
    x = std::max(margin, std::min(x, window->width() - margin - width));
    move(x, y);
}

void ClickNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Opaque: the content under the bubble must not show through its text.
    painter.setBrush(palette().color(QPalette::Window));
    QColor rim = Colors::orange();
    rim.setAlphaF(0.8);
    painter.setPen(QPen(rim, 1));
    painter.drawRoundedRect(box, 8, 8);
}

void ClickNotice::mousePressEvent(QMouseEvent *) { close(); }

} // namespace tsn
