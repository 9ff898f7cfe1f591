#pragma once
#include <QLabel>

namespace tsn {

// A paragraph of the legal pages: the text verbatim in the body style and the theme's
// secondary text colour, wrapping, leading-aligned across the full width. GUI thread only.
class LegalText : public QLabel {
    Q_OBJECT
public:
    explicit LegalText(const QString &text, QWidget *parent = nullptr);
};

} // namespace tsn
