#pragma once
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace tsn {

// Text labels of the themed views: plain text shown verbatim, never rich text.
// GUI thread only.
class Labels {
public:
    static QLabel *plain(const QString &text, QWidget *parent = nullptr);
    // Sets the text colour; an invalid colour leaves the palette's.
    static void setColour(QLabel *label, const QColor &colour);
    static void setStyle(QLabel *label, const QFont &font, const QColor &colour);
    // For a button without a bezel that holds labels: Qt buttons take the button roles,
    // which their children inherit, so a label would paint in ButtonText and ignore
    // the colour set above. This gives the button, and so its labels, the window's.
    static void useWindowRoles(QWidget *plainButton);
};

} // namespace tsn
