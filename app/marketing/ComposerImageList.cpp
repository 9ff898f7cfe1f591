#include "app/marketing/ComposerImageList.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Symbols.h"
#include "app/marketing/ComposerControls.h"
#include "app/marketing/ComposerImageCard.h"
#include "app/marketing/MarketingComposerModel.h"

#include <QHBoxLayout>
#include <QLabel>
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
    connect(m_selectAll, &QToolButton::clicked, this, [this] { m_model.setAllFrameable(!m_model.allFrameableOn()); });
    header->addWidget(m_selectAll);
    column->addLayout(header);

    m_sections = new QVBoxLayout;
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(8);
    column->addLayout(m_sections);
    column->addStretch(1);

    using M = MarketingComposerModel;
    // Cards are made for what can be framed now.
    connect(&m_model, &M::deviceGroupsChanged, this, &ComposerImageList::rebuild);
    connect(&m_model, &M::framesChanged, this, &ComposerImageList::rebuild);
    for (const auto changed : {&M::frameOnChanged, &M::alsoSmallerIPhonesChanged, &M::panoramaModeChanged,
                               &M::sizeTransferImagesChanged})
        connect(&m_model, changed, this, &ComposerImageList::follow);
    rebuild();
}

ComposerImageCard *ComposerImageList::card(const QString &name) const
{
    for (ComposerImageCard *card : m_cards) {
        if (card->name() == name)
            return card;
    }
    return nullptr;
}

void ComposerImageList::rebuild()
{
    // The groups are made once, when the composer opens; a rebuild starts afresh.
    while (QLayoutItem *item = m_sections->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_titles.clear();
    m_cards.clear();
    for (const ComposerDeviceGroup &group : m_model.deviceGroups()) {
        QLabel *title = ComposerControls::label(rawValue(group.device), TextStyle::Caption,
                                                Colors::secondaryLabel(this), this);
        title->setFont(Fonts::style(TextStyle::Caption, QFont::DemiBold));
        title->setContentsMargins(0, 4, 0, 0);
        m_sections->addWidget(title);
        m_titles.append(title);
        for (const QString &path : group.urls) {
            auto *card = new ComposerImageCard(m_model, path, this);
            m_sections->addWidget(card);
            m_cards.append(card);
        }
    }
    follow();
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
    for (ComposerImageCard *card : m_cards)
        card->setVisible(!hidden.contains(card->name()));
}

} // namespace tsn
