#pragma once
#include "core/ScreenshotDevice.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tsn {

class ComposerImageCard;
class MarketingComposerModel;

// The composer's list of screenshots, one section per device class with a card per
// screenshot, under a header with the button that marks or unmarks every frameable one.
// The smaller iPhone sizes that a run makes from a larger design are left out while the
// transfer is on. It shows the model and writes every change to it. GUI thread only.
class ComposerImageList : public QWidget {
    Q_OBJECT
public:
    ComposerImageList(MarketingComposerModel &model, QWidget *parent = nullptr);

    QToolButton *selectAllButton() const { return m_selectAll; }
    // "Keine Screenshots im Ordner „<locale>“.", shown while the list has no card.
    QLabel *emptyNote() const { return m_empty; }
    // The section titles, in section order.
    QList<QLabel *> sectionTitles() const { return m_titles; }
    // Every card, hidden ones too, in list order.
    QList<ComposerImageCard *> cards() const { return m_cards; }
    // The card of a file name; null when there is none.
    ComposerImageCard *card(const QString &name) const;

private:
    // Sets the sections to the model's device groups in place: a card that still fits its
    // image stays as it is (its focus, its thumbnail), so that an outside change moves
    // nothing but what changed; the card at the top of the visible part keeps its place.
    void rebuild();
    void follow();
    // Images rewritten in place: their thumbnails are read again.
    void followRewrites(const QStringList &names);

    MarketingComposerModel &m_model;
    QToolButton *m_selectAll = nullptr;
    QLabel *m_empty = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QList<QLabel *> m_titles;
    QMap<ScreenshotDevice, QLabel *> m_titleOf;
    QList<ComposerImageCard *> m_cards;
};

} // namespace tsn
