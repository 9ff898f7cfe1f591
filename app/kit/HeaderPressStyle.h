#pragma once
#include <QWidget>

class QAbstractButton;
class QVariantAnimation;

namespace tsn {

// The press glow of a card header: while its button is held down, a rounded rectangle in
// the theme's press-glow colour lies over the whole button at opacity `glow`; it comes
// and goes with an ease-out of `fade` seconds. Drawn over the button's content, it
// takes no clicks. GUI thread only.
class HeaderPressStyle : public QWidget {
    Q_OBJECT
public:
    HeaderPressStyle(QAbstractButton *button, qreal glow, qreal fade, qreal cornerRadius);

    void setGlow(qreal glow);
    void setFade(qreal seconds);
    qreal glow() const { return m_glow; }
    qreal fade() const { return m_fade; }
    // The opacity the glow is drawn at now.
    qreal currentOpacity() const;
    // The opacity it is heading for: `glow` while pressed, 0 otherwise.
    qreal targetOpacity() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fadeTo(qreal opacity);

    QAbstractButton *m_button;
    qreal m_glow;
    qreal m_fade;
    qreal m_cornerRadius;
    QVariantAnimation *m_opacity;
};

} // namespace tsn
