/*
 * Shows the composer's title and description, with the master language picker at the right. A
 * choice in the picker goes to the model, and the model's signals bring it back through update(),
 * which refills the whole list. The picker therefore holds no choice of its own: what it shows
 * after a refill is what the model resolved.
 */
#include "app/marketing/ComposerHeader.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/marketing/MarketingComposerModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tsn {

ComposerHeader::ComposerHeader(MarketingComposerModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = Labels::plain(QStringLiteral("Marketing-Bilder"), this);
    title->setFont(Fonts::style(TextStyle::Headline));
    titles->addWidget(title);
    m_description = Labels::plain(
        QStringLiteral("Echte Screenshots in Geräterahmen auf Verlauf, mit Headline. Ausgabe in exakter Slot-Größe, "
                       "direkt ASC-tauglich. Comics und Feature-Listen hakst du einfach nicht an."),
        this);
    m_description->setWordWrap(true);
    Labels::setStyle(m_description, Fonts::style(TextStyle::Caption), Colors::secondaryLabel(this));
    titles->addWidget(m_description);
    row->addLayout(titles, 1);

    // Caption and picker share one container, so update() can hide both with a single call.
    m_masterBlock = new QWidget(this);
    auto *master = new QVBoxLayout(m_masterBlock);
    master->setContentsMargins(0, 0, 0, 0);
    master->setSpacing(2);
    auto *caption = Labels::plain(QStringLiteral("Mastersprache"), m_masterBlock);
    Labels::setStyle(caption, Fonts::style(TextStyle::Caption), Colors::secondaryLabel(this));
    master->addWidget(caption, 0, Qt::AlignRight);
    m_picker = new QComboBox(m_masterBlock);
    m_picker->setAccessibleName(QStringLiteral("Mastersprache"));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_picker->setToolTip(QStringLiteral("Von dieser Sprache wird in die anderen übersetzt. Standard kommt aus den "
                                        "Einstellungen, hier pro Projekt überschreibbar."));
    master->addWidget(m_picker, 0, Qt::AlignRight);
    row->addWidget(m_masterBlock, 0, Qt::AlignTop);

    // QComboBox emits activated only for a choice made by the user, so refilling the list in
    // update() never writes a language back to the model.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QString code = m_picker->itemData(index).toString();
        if (!code.isEmpty())
            m_model.chooseMasterLanguage(code);
    });
    for (auto signal : {&MarketingComposerModel::otherLocalesChanged, &MarketingComposerModel::masterOverrideChanged})
        connect(&m_model, signal, this, &ComposerHeader::update);
    update();
}

// This name hides QWidget::update(): calling update() on a header refills the picker and does not
// just request a repaint.
void ComposerHeader::update()
{
    m_masterBlock->setVisible(!m_model.otherLocales().isEmpty());
    // Clearing and refilling would emit index changes for states in between; the blocker keeps
    // them silent until the function returns.
    const QSignalBlocker quiet(m_picker);
    m_picker->clear();
    for (const QString &code : m_model.languageChoices())
        m_picker->addItem(code, code);
    // The lookup uses the item's data, not its visible text. If the code is not in the list,
    // findData() returns -1 and the picker shows no selection.
    m_picker->setCurrentIndex(m_picker->findData(m_model.masterLanguage()));
}

} // namespace tsn
