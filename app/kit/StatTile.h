#pragma once
#include "app/kit/Symbol.h"
#include "app/kit/SurfaceWidget.h"

#include <QColor>
#include <optional>

class QLabel;

namespace tsn {
class SymbolLabel;

// A figure on a small glass tile (radius 12): what it is (symbol and label in the
// caption style, secondary colour), the figure itself (title-3, semibold, in `tint` or
// the primary text colour; one line, never cut) and an optional note under it. A tile
// without a note keeps the note's line empty, so tiles side by side line up; the empty
// line is hidden from accessibility. At least 108 points wide, it takes the width it is
// given. The figure and note are shown verbatim. GUI thread only.
class StatTile : public SurfaceWidget {
    Q_OBJECT
public:
    StatTile(const QString &label, const QString &value, Symbol systemImage, std::optional<QColor> tint,
             const std::optional<QString> &subtitle, QWidget *parent = nullptr);

    QString value() const;
    void setValue(const QString &value);
    void setTint(std::optional<QColor> tint);
    void setSubtitle(const std::optional<QString> &subtitle);

    SymbolLabel *label() const { return m_label; }
    QLabel *valueLabel() const { return m_value; }
    QLabel *subtitleLabel() const { return m_subtitle; }

    static constexpr int minimumTileWidth = 108;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    std::optional<QColor> m_tint;
    SymbolLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
    QLabel *m_subtitle = nullptr;
};

} // namespace tsn
