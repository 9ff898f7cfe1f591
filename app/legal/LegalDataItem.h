#pragma once
#include <QWidget>

class QLabel;

namespace tsn {
class SymbolView;

// One kind of data an application handles: its name (body, semibold, primary text
// colour), what it is used for and, after an arrow in the accent, where it is kept (both in
// the caption style, secondary text colour), 6 points apart; all verbatim, 12 points in
// from every edge of a rounded rectangle faintly tinted with the accent, across the full
// width. GUI thread only.
class LegalDataItem : public QWidget {
    Q_OBJECT
public:
    LegalDataItem(const QString &title, const QString &description, const QString &storage, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *descriptionLabel() const { return m_description; }
    QLabel *storageLabel() const { return m_storage; }
    SymbolView *arrowView() const { return m_arrow; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_description;
    QLabel *m_storage;
    SymbolView *m_arrow;
};

} // namespace tsn
