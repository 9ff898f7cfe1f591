#pragma once
#include "app/kit/ButtonRole.h"
#include "app/kit/Symbol.h"

#include <QAbstractButton>
#include <functional>
#include <optional>

namespace tsn {
class SpringAnimation;
class SymbolLabel;

// A capsule of interactive glass with a symbol and a title (callout style, one line):
// red for the destructive role, the primary text colour otherwise. It grows to 1.05 of
// its size while the pointer is over it, with a springy motion, and its tooltip is its
// title. Only the capsule takes clicks; a click runs `action` and emits clicked().
// GUI thread only.
class IconActionButton : public QAbstractButton {
    Q_OBJECT
public:
    IconActionButton(const QString &title, Symbol systemImage, std::optional<ButtonRole> role,
                     std::function<void()> action, QWidget *parent = nullptr);

    std::optional<ButtonRole> role() const { return m_role; }
    bool isHovering() const { return m_hovering; }
    // The drawn scale, about the centre: 1, or heading for 1.05 while hovering.
    qreal scale() const;
    qreal targetScale() const;
    QColor foreground() const;
    SymbolLabel *label() const { return m_label; }

    static constexpr qreal hoverScale = 1.05;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHovering(bool hovering);
    void applyColours();

    std::optional<ButtonRole> m_role;
    std::function<void()> m_action;
    bool m_hovering = false;
    SymbolLabel *m_label = nullptr;
    SpringAnimation *m_scale;
};

} // namespace tsn
