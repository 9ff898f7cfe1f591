/*
 * Keeps a column exactly as wide as the viewport of the nearest scroll area above it. An event
 * filter owned by the column looks for that area when it is created and again when the column gets
 * a new parent or is shown. From then on it copies the width at each resize of the viewport.
 */
#include "app/legal/LegalFullWidth.h"

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace tsn {

namespace {

// The search starts at the parent, so a column that is a scroll area itself is not its own match;
// of nested areas the innermost wins.
QScrollArea *enclosingScrollArea(const QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w))
            return area;
    }
    return nullptr;
}

// Watches the column for moves into a scroll area and that area's viewport for resizes.
class FullWidthFilter : public QObject {
public:
    explicit FullWidthFilter(QWidget *column) : QObject(column), m_column(column)
    {
        column->installEventFilter(this);
        attach();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show is watched too because ParentChange reaches only the widget that moved: when a
        // wrapper around the column goes into a scroll area, the column hears nothing until it is
        // shown.
        if (watched == m_column && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
            attach();
        else if (m_viewport && watched == m_viewport && event->type() == QEvent::Resize)
            follow();
        // False lets the event go on to its receiver; the filter only observes.
        return false;
    }

private:
    void attach()
    {
        QScrollArea *area = enclosingScrollArea(m_column);
        QWidget *viewport = area ? area->viewport() : nullptr;
        // A repeated Show with the same viewport ends here, as does a search that finds no area
        // when there was none before.
        if (viewport == m_viewport)
            return;
        if (m_viewport)
            m_viewport->removeEventFilter(this);
        m_area = area;
        m_viewport = viewport;
        if (m_viewport) {
            m_viewport->installEventFilter(this);
            follow();
        }
    }

    void follow()
    {
        const int width = m_viewport->width();
        // A fixed width is a minimum and a maximum, so both are compared; an equal width causes no
        // new layout.
        if (m_column->minimumWidth() != width || m_column->maximumWidth() != width)
            m_column->setFixedWidth(width);
        // A scroll area that does not size its widget leaves the height to the column.
        if (!m_area->widgetResizable() && m_area->widget() == m_column) {
            const int height = m_column->hasHeightForWidth() ? m_column->heightForWidth(width)
                                                              : m_column->sizeHint().height();
            m_column->resize(width, height);
        }
    }

    QWidget *m_column;
    // Guarded pointers, as the area can be destroyed while a column that was moved elsewhere lives
    // on.
    QPointer<QScrollArea> m_area;
    QPointer<QWidget> m_viewport;
};

} // namespace

QWidget *legalFullWidth(QWidget *column)
{
    // The column is the filter's QObject parent and deletes it, so the pointer need not be kept.
    new FullWidthFilter(column);
    return column;
}

} // namespace tsn
