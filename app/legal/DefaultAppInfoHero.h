#pragma once
#include "app/kit/Symbol.h"
#include "app/kit/SurfaceWidget.h"

#include <optional>

class QLabel;

namespace tsn {
class SymbolView;
class VersionBadge;

// The ready-made top of an about page, centred on a card surface with corners of 20
// points: the application's symbol (70 points, in the accent), its name (28 points, black
// weight, primary text colour), the tagline when there is one (15 points, semibold,
// secondary text colour; an empty one still takes its place) and the version badge,
// 12 points apart, 24 points in from top and bottom. Name and tagline are shown verbatim.
// GUI thread only.
class DefaultAppInfoHero : public SurfaceWidget {
    Q_OBJECT
public:
    DefaultAppInfoHero(const QString &appName, std::optional<QString> tagline, Symbol iconSystemName,
                       QWidget *parent = nullptr);

    SymbolView *iconView() const { return m_icon; }
    QLabel *nameLabel() const { return m_name; }
    // Null without a tagline.
    QLabel *taglineLabel() const { return m_tagline; }
    VersionBadge *badge() const { return m_badge; }

private:
    SymbolView *m_icon;
    QLabel *m_name;
    QLabel *m_tagline = nullptr;
    VersionBadge *m_badge;
};

} // namespace tsn
