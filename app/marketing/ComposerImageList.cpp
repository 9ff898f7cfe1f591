/*
 * Keeps a column of image cards, grouped under device titles, in step with the composer model.
 * Changes to the device groups, the frames or the image files go through rebuild(), which lays the
 * sections out again and reuses the widgets that still fit. Changes to the switches go to
 * follow(), which only updates the header button and shows or hides cards. rebuild() ends in
 * follow(), so new cards get their visibility as well. A click on the button goes into the model,
 * and the display changes when the model signals back.
 */
#include "app/marketing/ComposerImageList.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Symbols.h"
#include "app/marketing/ComposerControls.h"
#include "app/marketing/ComposerImageCard.h"
#include "app/marketing/MarketingComposerModel.h"
#include "app/marketing/ThumbImage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsn {

ComposerImageList::ComposerImageList(MarketingComposerModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(ComposerControls::sectionTitle(QStringLiteral("Bilder & Headline-Text"), this));
    header->addStretch(1);
    m_selectAll = ComposerControls::borderlessButton(this);
    m_selectAll->setFont(ComposerControls::smallControlFont());
    m_selectAll->setToolTip(QStringLiteral("Alle rahmbaren Bilder aus- oder abwählen"));
    // The new state is worked out from the model at the moment of the click, not from the button's
    // caption, which follow() derives from the same allFrameableOn().
    connect(m_selectAll, &QToolButton::clicked, this, [this] { m_model.setAllFrameable(!m_model.allFrameableOn()); });
    header->addWidget(m_selectAll);
    column->addLayout(header);

    m_sections = new QVBoxLayout;
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(8);
    column->addLayout(m_sections);
    // A language folder emptied or removed outside (a checkout without it) says so.
    m_empty = ComposerControls::label(QStringLiteral("Keine Screenshots im Ordner „%1“.").arg(m_model.locale()),
                                      TextStyle::Caption, Colors::secondaryLabel(this), this);
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);
    column->addStretch(1);

    using M = MarketingComposerModel;
    // Cards are made for what can be framed now.
    connect(&m_model, &M::deviceGroupsChanged, this, &ComposerImageList::rebuild);
    connect(&m_model, &M::framesChanged, this, &ComposerImageList::rebuild);
    connect(&m_model, &M::imagesRewritten, this, &ComposerImageList::followRewrites);
    for (const auto changed : {&M::frameOnChanged, &M::alsoSmallerIPhonesChanged, &M::panoramaModeChanged,
                               &M::sizeTransferImagesChanged})
        connect(&m_model, changed, this, &ComposerImageList::follow);
    // This has to come last: rebuild() and the follow() it calls use m_sections, m_empty and
    // m_selectAll.
    rebuild();
}

// Searches by file name, not by path; if two cards had the same name, the first in list order
// would be returned.
ComposerImageCard *ComposerImageList::card(const QString &name) const
{
    for (ComposerImageCard *card : m_cards) {
        if (card->name() == name)
            return card;
    }
    return nullptr;
}

namespace {

// The widget at the top of the visible part of a scrolled list, and how far below that
// top it begins, so that it can be put back there after the list changed above it.
struct Anchor {
    QPointer<QWidget> widget;
    int offset = 0;
};

// Climbs to the nearest enclosing scroll area. Null is a normal result, for instance while the
// list has not been put into one, and rebuild() then leaves out the anchoring.
QScrollArea *scrollAreaOf(QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent))
            return area;
    }
    return nullptr;
}

} // namespace

void ComposerImageList::rebuild()
{
    QScrollArea *area = scrollAreaOf(this);
    Anchor anchor;
    if (area) {
        const int top = area->verticalScrollBar()->value();
        // Takes the first visible title or card whose lower edge reaches the scroll position. With
        // the bar at 300 and a card from 280 to 400, the offset is 280 - 300 = -20.
        for (int i = 0; i < m_sections->count() && !anchor.widget; ++i) {
            QWidget *widget = m_sections->itemAt(i)->widget();
            if (widget && widget->isVisible() && widget->geometry().bottom() >= top)
                anchor = {widget, widget->y() - top};
        }
    }

    // The old cards are set aside by path and the old titles by device. One that is used again is
    // taken out, so what remains after the loop has no place in the new groups and is deleted.
    QHash<QString, ComposerImageCard *> cards;
    for (ComposerImageCard *card : std::as_const(m_cards))
        cards.insert(card->path(), card);
    QMap<ScreenshotDevice, QLabel *> titles = std::exchange(m_titleOf, {});
    while (QLayoutItem *item = m_sections->takeAt(0))
        delete item; // the widgets stay, and are put back where they belong
    m_titles.clear();
    m_cards.clear();
    for (const ComposerDeviceGroup &group : m_model.deviceGroups()) {
        QLabel *title = titles.take(group.device);
        if (!title) {
            title = ComposerControls::label(rawValue(group.device), TextStyle::Caption, Colors::secondaryLabel(this),
                                            this);
            title->setFont(Fonts::style(TextStyle::Caption, QFont::DemiBold));
            title->setContentsMargins(0, 4, 0, 0);
        }
        m_sections->addWidget(title);
        m_titles.append(title);
        m_titleOf.insert(group.device, title);
        for (const QString &path : group.urls) {
            ComposerImageCard *card = cards.take(path);
            // The card has already been taken out of the hash, so the qDeleteAll below cannot
            // delete it a second time. If it was the anchor, the QPointer becomes null and the
            // scroll position is left alone.
            if (card && !card->isCurrent()) {
                delete card;
                card = nullptr;
            }
            if (!card)
                card = new ComposerImageCard(m_model, path, this);
            m_sections->addWidget(card);
            m_cards.append(card);
        }
    }
    qDeleteAll(cards);
    qDeleteAll(titles);
    // Counts the cards that exist, not those shown: cards hidden by follow() do not bring up the
    // note.
    m_empty->setVisible(m_cards.isEmpty());
    follow();

    if (anchor.widget) {
        // The new places are there once the pending layouts have run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Delivering events may delete widgets, so the pointer is tested again; area is not null,
        // since an anchor is set only when one was found. If the card from the example now begins
        // at 480, the bar goes to 480 + 20 = 500, and the card again starts 20 pixels above the
        // visible top.
        if (anchor.widget)
            area->verticalScrollBar()->setValue(anchor.widget->y() - anchor.offset);
    }
}

void ComposerImageList::followRewrites(const QStringList &names)
{
    // A rewritten image may fit another slot now: its card is made anew then.
    rebuild();
    // Runs after the rebuild, so m_cards holds no deleted card. A card that was kept may still
    // show the old picture, which is why it is reloaded by name.
    for (ComposerImageCard *card : std::as_const(m_cards)) {
        if (names.contains(card->name()))
            card->thumbnail()->reload();
    }
}

void ComposerImageList::follow()
{
    const bool allOn = m_model.allFrameableOn();
    const int size = Symbols::sizeFor(m_selectAll->font());
    m_selectAll->setText(allOn ? QStringLiteral("Alle abwählen") : QStringLiteral("Alle auswählen"));
    m_selectAll->setIcon(allOn ? Symbols::icon("circle", Colors::accent(this), size)
                               : Symbols::icon("checkmark.circle.fill", Colors::accent(this), size));
    m_selectAll->setEnabled(!m_model.frameableNames().isEmpty());

    // The sizes made from a larger design are not designed on their own.
    const QSet<QString> hidden = m_model.expandedSelection().targets;
    // Hidden cards stay in m_cards, so they can be shown again without being made anew.
    for (ComposerImageCard *card : m_cards)
        card->setVisible(!hidden.contains(card->name()));
}

} // namespace tsn
