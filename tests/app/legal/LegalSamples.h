#pragma once
// What the legal tests share: a sample entity, a theme whose colours are easy to find in a
// picture, the two locales, and a dark backdrop that shows a whole page for the gallery.
#include "app/kit/LocaleEnv.h"
#include "app/kit/SettingsTheme.h"
#include "app/legal/LegalEntity.h"
#include "tests/support/Gallery.h"

#include <QLabel>
#include <QLocale>
#include <QScrollArea>

namespace tsn::test {

inline const QLocale germanLocale{QStringLiteral("de_DE")};
inline const QLocale englishLocale{QStringLiteral("en_GB")};

inline LegalEntity sampleEntity(std::optional<QString> country = std::nullopt,
                                std::optional<QString> vatID = QStringLiteral("DE000000000"))
{
    return LegalEntity(QStringLiteral("Beispiel Apps GmbH"), QStringLiteral("Erika Muster"),
                       QStringLiteral("Hauptweg 1"), QStringLiteral("12345 Musterstadt"), std::move(country),
                       QStringLiteral("hallo@beispiel.example"), std::nullopt,
                       QUrl(QStringLiteral("https://beispiel.example")), QStringLiteral("beispiel.example"),
                       std::nullopt, std::move(vatID));
}

inline SettingsTheme plainTheme()
{
    SettingsTheme theme = SettingsTheme::defaultTheme();
    theme.accent = QColor(0, 0, 255);
    theme.textPrimary = QColor(10, 10, 10);
    theme.textSecondary = QColor(90, 90, 90);
    return theme;
}

inline QColor textColour(const QLabel *label) { return label->palette().color(QPalette::WindowText); }

// Every text a page shows in a label, in no particular order.
inline QStringList shownTexts(const QWidget *page)
{
    QStringList texts;
    const auto labels = page->findChildren<QLabel *>();
    for (const QLabel *label : labels)
        texts << label->text();
    return texts;
}

// A window of the screens' dark backdrop and default theme holding one page, in `locale`.
class PageWindow : public Backdrop {
public:
    PageWindow(QWidget *page, const QLocale &locale, QSize size = QSize(560, 900)) : Backdrop(true)
    {
        column()->setContentsMargins(0, 0, 0, 0);
        column()->addWidget(page);
        Env<SettingsTheme>::install(this, SettingsTheme::defaultTheme());
        Env<QLocale>::install(this, locale);
        resize(size);
    }
};

} // namespace tsn::test
