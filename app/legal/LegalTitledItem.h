#pragma once
#include <QWidget>

class QLabel;

namespace tsn {

// A captioned group inside a section card: the title in the body style, semibold, in the
// primary text colour (wrapping), and 8 points below it the caller's content. No inset, no
// background. GUI thread only.
class LegalTitledItem : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content`; none leaves the title alone.
    LegalTitledItem(const QString &title, QWidget *content, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QWidget *content() const { return m_content; }

private:
    QLabel *m_title;
    QWidget *m_content;
};

} // namespace tsn
