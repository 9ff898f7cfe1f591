#pragma once
#include "app/kit/Surface.h"

#include <QPointer>
#include <QWidget>

namespace tsn {

// A container drawn on a surface: cards, chips, bars. Give it a layout like any widget;
// it paints its surface behind the children with the theme in effect (Env<SettingsTheme>)
// and casts the surface's shadow outside its own rectangle (drawn by a companion widget
// under it in its parent; a parentless surface has no shadow). GUI thread only.
class SurfaceWidget : public QWidget {
    Q_OBJECT
public:
    explicit SurfaceWidget(SurfaceStyle style, QWidget *parent = nullptr);
    ~SurfaceWidget() override;

    SurfaceStyle surfaceStyle() const { return m_style; }
    void setSurfaceStyle(const SurfaceStyle &style);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void updateShadow();

    SurfaceStyle m_style;
    QPointer<QWidget> m_shadow;
};

} // namespace tsn
