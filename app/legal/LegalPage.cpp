#include "app/legal/LegalPage.h"

#include "app/legal/LegalFullWidth.h"

#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 8;
constexpr int itemSpacing = 24;
} // namespace

LegalPage::LegalPage(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto *column = legalFullWidth(new QWidget);
    auto *outer = new QVBoxLayout(column);
    outer->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    outer->setSpacing(0);
    // The items keep their spacing among themselves; the stretch below them takes what the
    // window has to spare without a gap of its own.
    m_items = new QVBoxLayout;
    m_items->setSpacing(itemSpacing);
    outer->addLayout(m_items);
    outer->addStretch(1);
    setWidget(column);
    // The scroll area paints its widget's background; the page shows the host's instead.
    column->setAutoFillBackground(false);
}

QList<QWidget *> LegalPage::items() const
{
    QList<QWidget *> result;
    for (int i = 0; i < m_items->count(); ++i) {
        if (QWidget *item = m_items->itemAt(i)->widget())
            result << item;
    }
    return result;
}

void LegalPage::addItem(QWidget *item)
{
    if (item)
        m_items->addWidget(item);
}

} // namespace tsn
