#pragma once
#include "app/kit/Symbol.h"

#include <QStringList>
#include <QWidget>

class QLabel;

namespace tsn {
class SurfaceWidget;
class SymbolLabel;
class SymbolView;

// The empty state of a screen: a glass card (radius 24, at most 520 wide) in the middle
// of the space it is given, with a large symbol in the accent, a title (wrapping, centred,
// when longer than the card is wide; a word wider than the card breaks between letters)
// and the lines as bullets (each a small dot, the text wrapping beside it). GUI thread
// only.
class PlaceholderPane : public QWidget {
    Q_OBJECT
public:
    PlaceholderPane(Symbol icon, const QString &title, const QStringList &lines, QWidget *parent = nullptr);

    SurfaceWidget *card() const { return m_card; }
    SymbolView *icon() const { return m_icon; }
    // Its text may hold zero-width spaces where a long word breaks; the accessible name is
    // the title as given.
    QLabel *titleLabel() const { return m_title; }
    QList<SymbolLabel *> lineLabels() const { return m_lines; }

    static constexpr int maximumCardWidth = 520;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    SurfaceWidget *m_card = nullptr;
    SymbolView *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QList<SymbolLabel *> m_lines;
};

} // namespace tsn
