#pragma once
#include <QList>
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
    // The section titles, in section order.
    QList<QLabel *> sectionTitles() const { return m_titles; }
    // Every card, hidden ones too, in list order.
    QList<ComposerImageCard *> cards() const { return m_cards; }
    // The card of a file name; null when there is none.
    ComposerImageCard *card(const QString &name) const;

private:
    void rebuild();
    void follow();

    MarketingComposerModel &m_model;
    QToolButton *m_selectAll = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QList<QLabel *> m_titles;
    QList<ComposerImageCard *> m_cards;
};

} // namespace tsn
