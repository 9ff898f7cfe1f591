#pragma once
#include <QFont>

namespace tsn {

// The dynamic text styles of the screens, from the largest to the smallest.
enum class TextStyle { LargeTitle, Title, Title2, Title3, Headline, Subheadline, Body, Callout, Footnote, Caption, Caption2 };

enum class FontDesign { Default, Monospaced };

// Fonts of the screens, sized relative to the application font: the body style is the
// application font, the other styles keep the platform's proportions to it. Sizes that
// the screens give as numbers ("the system font of size 17") are design points, where
// body text is 13; Fonts turns them into the same proportion of the application font.
// GUI thread only.
class Fonts {
public:
    // The style at its own weight (headline is semibold, the others regular).
    static QFont style(TextStyle style);
    static QFont style(TextStyle style, QFont::Weight weight, FontDesign design = FontDesign::Default);
    // The system font of a size in design points.
    static QFont system(qreal designSize, QFont::Weight weight = QFont::Normal, FontDesign design = FontDesign::Default);
    // The size of a style in design points (body 13, large title 26 …).
    static qreal designSize(TextStyle style);
    static QFont::Weight defaultWeight(TextStyle style);
};

} // namespace tsn
