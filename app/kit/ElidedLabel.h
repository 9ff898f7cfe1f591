#pragma once
#include <QLabel>

namespace tsn {

// A one-line plain-text label that shows as much of its text as fits, eliding the rest
// (in the middle for paths, at the end for names), with the whole text as its tooltip
// while it is cut, shown as plain text. It asks for the width of the whole text but can shrink to a few
// characters. GUI thread only.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent = nullptr);

    QString fullText() const { return m_full; }
    void setFullText(const QString &text);
    bool isElided() const { return text() != m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_full;
    Qt::TextElideMode m_mode;
};

} // namespace tsn
