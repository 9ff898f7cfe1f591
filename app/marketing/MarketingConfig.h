#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace tsn {

// How one marketing image is drawn, as the composer hands it over per image.
struct MarketingConfig {
    QList<QColor> gradientColors; // background from top to bottom; the first two or three count
    QColor textColor;             // headline; the AI label takes it at 72 % opacity
    double fontWeightValue = 700; // headline weight on the 100–900 scale of QFont::Weight
    double fontSizeRatio = 0.072; // starting headline size as a fraction of the image width
    bool textAbove = true;        // headline band on top and the device below it, or the reverse
    std::optional<QString> aiLabel; // none, or blank after trimming: no label

    // Field by field; a NaN never equals, a missing label equals only a missing label.
    bool operator==(const MarketingConfig &) const = default;
};

} // namespace tsn
