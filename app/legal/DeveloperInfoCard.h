#pragma once
#include "app/kit/SurfaceWidget.h"
#include "app/legal/LegalEntity.h"

#include <QList>

class QLabel;

namespace tsn {
class Desktop;
class LegalLinkRow;
class SymbolView;

// The card that names the developer, centred on the themed card surface: "Made by
// <company>" beside a person symbol, the copyright line "© <year> <company>" and a closing
// line, and, with `showWebsiteLinks`, contact rows for the company's website and, where the
// entity has one, the person's own (its bare host, or the whole address when it has no
// host). Texts follow the locale in effect; the rows follow the display-only setting.
// `desktop` must outlive the card. GUI thread only.
class DeveloperInfoCard : public SurfaceWidget {
    Q_OBJECT
public:
    DeveloperInfoCard(const LegalEntity &entity, int copyrightYear, bool showWebsiteLinks, Desktop &desktop,
                      QWidget *parent = nullptr);

    int copyrightYear() const { return m_copyrightYear; }
    void setCopyrightYear(int year);

    // "© <year> <company>".
    static QString copyrightLine(int year, const QString &companyName);
    // What the person's website row shows: the host, or the whole address without one.
    static QString personWebsiteText(const QUrl &url);

    SymbolView *iconView() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *copyrightLabel() const { return m_copyright; }
    QLabel *closingLabel() const { return m_closing; }
    // The company's website row first; empty without links.
    QList<LegalLinkRow *> linkRows() const { return m_links; }

private:
    LegalEntity m_entity;
    int m_copyrightYear;
    SymbolView *m_icon;
    QLabel *m_title;
    QLabel *m_copyright;
    QLabel *m_closing;
    QList<LegalLinkRow *> m_links;
};

} // namespace tsn
