#pragma once
#include "app/kit/Binding.h"
#include "app/kit/SettingsCardStyle.h"
#include "app/kit/Symbol.h"

#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QAbstractAnimation;
class QGraphicsOpacityEffect;
class QVBoxLayout;

namespace tsn {
struct SettingsTheme;
class HeaderPressStyle;
class SettingsCardHeader;
class SpringAnimation;
class SurfaceWidget;

// A settings card whose header is a button that opens and closes its body. Collapsed,
// the body shrinks to a sliver hidden behind the header; expanding, it springs out from
// under it and its content fades in after a short delay; collapsing, the content fades
// out at once and is then destroyed. `content` builds the body each time the card
// opens, never while it is closed, so widgets in it must not be kept by the caller
// across a collapse.
//
// The open state is the caller's binding `isExpanded` when one is given (the card then
// follows changes made to it from elsewhere and writes the user's taps to it), else the
// card's own flag, which starts closed. A tap first runs the theme's hapticTap.
// GUI thread only.
class SettingsAccordionCard : public QWidget {
    Q_OBJECT
public:
    using ContentBuilder = std::function<QWidget *()>;

    SettingsAccordionCard(const QString &title, std::optional<Symbol> icon, SettingsCardStyle style,
                          std::optional<Binding<bool>> isExpanded, ContentBuilder content, QWidget *parent = nullptr);

    bool isExpanded() const;
    // What a tap on the header does.
    void toggle();
    bool usesGlass() const { return m_glass; }

    QAbstractButton *headerButton() const { return m_button; }
    SettingsCardHeader *header() const { return m_header; }
    HeaderPressStyle *pressStyle() const { return m_press; }
    SurfaceWidget *headerSurface() const { return m_headerSurface; }
    SurfaceWidget *bodySurface() const { return m_bodySurface; }
    // The body that `content` built; null while the card is closed.
    QWidget *content() const { return m_content; }
    // How far the body is drawn open, 0 to 1 (the spring may overshoot a little).
    qreal bodyProgress() const;
    // Whether the body's or the header's spring is still moving.
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Frame {
        QRect header;
        QRect body;
        int innerWidth = 0;
        int bodyNaturalHeight = 0;
        int height = 0;
    };
    Frame frameFor(int width) const;
    void sync();
    void stopFade();
    // The content's opacity effect, made with `initialOpacity` when it has none.
    QGraphicsOpacityEffect *fadeEffect(qreal initialOpacity);
    void buildContent(bool fadeIn);
    void fadeOutContent();
    void layoutParts();
    void applyTheme(const SettingsTheme &theme);

    bool m_glass;
    ContentBuilder m_builder;
    std::optional<Binding<bool>> m_external;
    bool m_local = false;
    bool m_shown = false;
    SurfaceWidget *m_headerSurface;
    QAbstractButton *m_button;
    SettingsCardHeader *m_header;
    HeaderPressStyle *m_press;
    SurfaceWidget *m_bodySurface;
    QWidget *m_bodyInner;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_content = nullptr;
    QAbstractAnimation *m_fade = nullptr;
    SpringAnimation *m_headerProgress;
    SpringAnimation *m_bodyProgress;
};

} // namespace tsn
