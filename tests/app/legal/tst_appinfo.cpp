// The about page and its pieces: the version badge and card with and without a release
// text, the default hero with and without a tagline, the developer card with its links
// off and on, with and without a personal website, the page's order, title and copyright
// year, and the page in German and English saved to the gallery folder.
#include "app/kit/AppVersion.h"
#include "app/kit/SymbolView.h"
#include "app/legal/AppInfoView.h"
#include "app/legal/DefaultAppInfoHero.h"
#include "app/legal/DeveloperInfoCard.h"
#include "app/legal/LegalBullet.h"
#include "app/legal/LegalLinkRow.h"
#include "app/legal/LegalSection.h"
#include "app/legal/VersionBadge.h"
#include "app/legal/VersionInfoCard.h"
#include "tests/app/legal/LegalSamples.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/MetaTypes.h"

#include <QDate>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace tsn;
using namespace tsn::test;

namespace {

// Collects one column of the card from top to bottom, the values or the captions, so that it can
// be compared with a plain list.
QStringList rowTexts(const QList<VersionInfoCard::Row> &rows, bool values)
{
    QStringList texts;
    for (const VersionInfoCard::Row &row : rows)
        texts << (values ? row.value : row.label)->text();
    return texts;
}

// A white window holding one widget, 400 points wide, in the plain theme and `locale`.
struct Holder : QWidget {
    // The content becomes a child of the holder through the layout, which lets it find the theme
    // and locale installed here and has it deleted with the holder. Callers therefore pass a
    // widget made with new and keep the holder on the stack.
    Holder(QWidget *content, const QLocale &locale)
    {
        Env<SettingsTheme>::install(this, plainTheme());
        Env<QLocale>::install(this, locale);
        auto *column = new QVBoxLayout(this);
        column->addWidget(content);
        // The stretch takes the height left over, so the content keeps its own height and the
        // height checks measure the widget, not the window.
        column->addStretch(1);
        resize(400, 500);
    }
};

LegalEntity entityWithPersonWebsite(std::optional<QUrl> personWebsite)
{
    LegalEntity entity = sampleEntity();
    // The sample entity takes no personal website as an argument, so it is set on the finished
    // copy. An empty optional means that the entity has none.
    entity.personWebsite = std::move(personWebsite);
    return entity;
}

} // namespace

class AppInfoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionBadgeShowsTheAppVersion();
    void versionCard_data();
    void versionCard();
    void defaultHero_data();
    void defaultHero();
    void developerCard_data();
    void developerCard();
    void developerTitleWrapsOnlyWhereNarrow();
    void pageHoldsItsPartsInOrder();
    void pageFollowsTheLocale();
    void galleryPage_data();
    void galleryPage();
};

void AppInfoTest::versionBadgeShowsTheAppVersion()
{
    auto *badge = new VersionBadge;
    Holder holder(badge, englishLocale);
    holder.show();
    // Wait until the window is on screen, because the positions and widths read below are settled
    // only once the layout has run.
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    QCOMPARE(badge->versionLabel()->text(), QStringLiteral("v") + AppVersion::marketing());
    QCOMPARE(badge->buildLabel()->text(), QStringLiteral("(Build ") + AppVersion::build() + QStringLiteral(")"));
    // The plain theme's primary text is opaque, so the 0.9 comes from the badge itself. The
    // literal is a float because QCOMPARE wants the same type on both sides, and it compares
    // floats with a small tolerance.
    QCOMPARE(textColour(badge->versionLabel()).alphaF(), 0.9f);
    // The capsule of highlightBase at 20 %, as wide as the texts and their padding.
    QCOMPARE(badge->width(), badge->buildLabel()->geometry().right() + 1 + 12);
    // The same 12 points of padding stand before the version as after the build number, where the
    // width check above adds them.
    QCOMPARE(badge->versionLabel()->x(), 12);
    const QImage image = badge->grab().toImage();
    // The point lies two pixels below the top edge in the middle, above the letters, so it hits
    // the capsule's fill and not the text. Only the presence of a fill is checked, not its exact
    // colour.
    const QColor fill = pixelAt(image, QPoint(badge->width() / 2, 2));
    QVERIFY(fill.alpha() > 0);
}

// A missing release text and an empty one are different cases: without a value the card has two
// rows, while an empty string still gives a third row with its caption.
void AppInfoTest::versionCard_data()
{
    QTest::addColumn<std::optional<QString>>("released");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("labels");

    const QStringList german = {QStringLiteral("Version"), QStringLiteral("Build")};
    QTest::newRow("no release text") << std::optional<QString>() << germanLocale << german;
    QTest::newRow("empty release text") << std::optional(QString()) << germanLocale
                                        << german + QStringList{QStringLiteral("Veröffentlicht")};
    QTest::newRow("release text, English") << std::optional(QStringLiteral("März 2025")) << englishLocale
                                           << QStringList{QStringLiteral("Version"), QStringLiteral("Build"),
                                                          QStringLiteral("Released")};
}

void AppInfoTest::versionCard()
{
    QFETCH(std::optional<QString>, released);
    QFETCH(QLocale, locale);
    QFETCH(QStringList, labels);

    auto *card = new VersionInfoCard(released);
    Holder holder(card, locale);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    // The title is the one text not in the table, so it is chosen by the locale here.
    QCOMPARE(card->titleLabel()->text(),
             locale == germanLocale ? QStringLiteral("Versionsinformationen") : QStringLiteral("Version information"));
    const QList<VersionInfoCard::Row> rows = card->rows();
    QCOMPARE(rowTexts(rows, false), labels);
    QStringList values = {AppVersion::marketing(), AppVersion::build()};
    // Asks whether a value is present, not whether it has text, so an empty release text adds an
    // empty string and the lists stay equally long.
    if (released)
        values << *released;
    QCOMPARE(rowTexts(rows, true), values);
    for (const VersionInfoCard::Row &row : rows) {
        QCOMPARE(textColour(row.label), plainTheme().textSecondary);
        QCOMPARE(textColour(row.value), plainTheme().textPrimary);
        // A font may carry the fixed pitch as a request, or only the font actually chosen for it
        // may report one. QFontInfo describes the latter, and either is enough.
        QVERIFY(row.value->font().fixedPitch() || QFontInfo(row.value->font()).fixedPitch());
        // Caption on the leading edge, value on the trailing one, on one line.
        const QRect value(row.value->mapTo(card, QPoint(0, 0)), row.value->size());
        // Positions are mapped to the card, because a label's own geometry is relative to its
        // direct parent, which may be a row inside the card.
        const QRect label(row.label->mapTo(card, QPoint(0, 0)), row.label->size());
        QCOMPARE(label.left(), 20);
        // right() is the last column inside the rectangle, so one more gives the edge that has to
        // stand 20 points before the card's own.
        QCOMPARE(value.right() + 1, card->width() - 20);
        QCOMPARE(value.center().y(), label.center().y());
    }
    // An empty release text keeps its row as high as the others.
    QCOMPARE(rows.last().value->height(), rows.first().value->height());
}

void AppInfoTest::defaultHero_data()
{
    // As with the release text, no tagline and an empty one are kept apart: the first makes no
    // label, the second makes one that still takes up height.
    QTest::addColumn<std::optional<QString>>("tagline");
    QTest::newRow("no tagline") << std::optional<QString>();
    QTest::newRow("empty tagline") << std::optional(QString());
    QTest::newRow("tagline") << std::optional(QStringLiteral("Screenshots und Texte für den App Store"));
}

void AppInfoTest::defaultHero()
{
    QFETCH(std::optional<QString>, tagline);
    auto *hero = new DefaultAppInfoHero(QStringLiteral("Tessarin Studio"), tagline, "hammer");
    Holder holder(hero, germanLocale);
    holder.show();
    // Taking the address of element 0 gives back the pointer from window(), which is the holder,
    // as the hero is now inside it.
    QVERIFY(QTest::qWaitForWindowExposed(&hero->window()[0]));

    QCOMPARE(hero->iconView()->symbol(), Symbol("hammer"));
    QCOMPARE(hero->iconView()->colour(), plainTheme().accent);
    QCOMPARE(hero->nameLabel()->text(), QStringLiteral("Tessarin Studio"));
    QCOMPARE(textColour(hero->nameLabel()), plainTheme().textPrimary);
    // The accessor returns null when there is no tagline, so the label may be used only where a
    // tagline was given; the block below keeps to that.
    QCOMPARE(hero->taglineLabel() != nullptr, tagline.has_value());
    // Symbol, name, tagline and badge from top to bottom, 12 points apart, centred.
    QList<QWidget *> column = {hero->iconView(), hero->nameLabel()};
    if (tagline) {
        QCOMPARE(hero->taglineLabel()->text(), *tagline);
        QCOMPARE(textColour(hero->taglineLabel()), plainTheme().textSecondary);
        QVERIFY(hero->taglineLabel()->height() > 0);
        // Added between name and badge, so the list follows the order on screen and one loop can
        // check the gaps with or without a tagline.
        column << hero->taglineLabel();
    }
    column << hero->badge();
    QCOMPARE(column.first()->y(), 24);
    // Each part starts 12 points below the one before: a symbol at y = 24 that is 64 high ends at
    // 88, so the name starts at 100. The first and last gaps, to the hero's own edges, are 24 and
    // are checked separately.
    for (qsizetype i = 1; i < column.size(); ++i)
        QCOMPARE(column[i]->y(), column[i - 1]->geometry().bottom() + 1 + 12);
    QCOMPARE(hero->height(), hero->badge()->geometry().bottom() + 1 + 24);
    // Both centres are rounded in the same coordinate system, as the badge is measured relative to
    // the hero.
    QCOMPARE(hero->badge()->geometry().center().x(), hero->rect().center().x());
    QCOMPARE(hero->badge()->versionLabel()->text(), QStringLiteral("v") + AppVersion::marketing());
    QCOMPARE(hero->badge()->buildLabel()->text(), QStringLiteral("(Build ") + AppVersion::build() + QStringLiteral(")"));
}

void AppInfoTest::developerCard_data()
{
    QTest::addColumn<bool>("links");
    QTest::addColumn<std::optional<QUrl>>("personWebsite");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("values");

    const std::optional<QUrl> none;
    // A personal website is given on purpose, to show that switching the links off hides every
    // link row and not just the company's.
    QTest::newRow("links off") << false << std::optional(QUrl(QStringLiteral("https://erika.example/")))
                               << QStringList() << QStringList();
    QTest::newRow("company website only") << true << none << QStringList{QStringLiteral("Website")}
                                          << QStringList{QStringLiteral("beispiel.example")};
    QTest::newRow("person website with host")
        << true << std::optional(QUrl(QStringLiteral("https://www.erika.example/ueber-mich?ref=app")))
        << QStringList{QStringLiteral("Website"), QStringLiteral("Erika Muster")}
        << QStringList{QStringLiteral("beispiel.example"), QStringLiteral("www.erika.example")};
    // A URN has no host part, so the row falls back to the whole address instead of staying empty.
    QTest::newRow("person website without host")
        << true << std::optional(QUrl(QStringLiteral("urn:person:erika-muster")))
        << QStringList{QStringLiteral("Website"), QStringLiteral("Erika Muster")}
        << QStringList{QStringLiteral("beispiel.example"), QStringLiteral("urn:person:erika-muster")};
}

void AppInfoTest::developerCard()
{
    QFETCH(bool, links);
    QFETCH(std::optional<QUrl>, personWebsite);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, values);

    // Declared before the holder, so it is destroyed after it: the card is given this desktop and
    // must not outlive it.
    RecordingDesktop desktop;
    const LegalEntity entity = entityWithPersonWebsite(personWebsite);
    auto *card = new DeveloperInfoCard(entity, 2031, links, desktop);
    Holder holder(card, englishLocale);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    QCOMPARE(card->titleLabel()->text(), QStringLiteral("Made by Beispiel Apps GmbH"));
    QCOMPARE(card->copyrightLabel()->text(), QStringLiteral("© 2031 Beispiel Apps GmbH"));
    QCOMPARE(textColour(card->copyrightLabel()), plainTheme().textSecondary);
    QCOMPARE(card->closingLabel()->text(), QStringLiteral("Made with care and attention to detail."));
    QVERIFY(card->copyrightLabel()->y() < card->closingLabel()->y());
    // The header sits in the middle of the card.
    const int headerMiddle = (card->iconView()->geometry().left() + card->titleLabel()->geometry().right()) / 2;
    // The header runs from the left of the icon to the right of the title. Whole-number division
    // and rounding in the layout can each shift its middle a little, hence the two points of
    // tolerance.
    QVERIFY(std::abs(headerMiddle - card->width() / 2) <= 2);

    const QList<LegalLinkRow *> rows = card->linkRows();
    QStringList shownLabels;
    QStringList shownValues;
    for (LegalLinkRow *row : rows) {
        shownLabels << row->captionLabel()->text();
        shownValues << row->valueLabel()->text();
        // Every link row starts below the closing line, whichever order the list returns them in.
        QVERIFY(row->y() > card->closingLabel()->geometry().bottom());
    }
    QCOMPARE(shownLabels, labels);
    QCOMPARE(shownValues, values);
    // Without links the row list is empty, so the test has to end here: first() below needs at
    // least one element.
    if (!links) {
        // The card ends with its closing line.
        QCOMPARE(card->height(), card->closingLabel()->geometry().bottom() + 1 + 20);
        return;
    }
    QCOMPARE(rows.first()->destination(), entity.website);
    // Clicking goes through the recording desktop, which keeps the addresses in order instead of
    // leaving the test to look for a browser.
    for (LegalLinkRow *row : rows)
        row->click();
    QList<QUrl> opened = {entity.website};
    if (personWebsite)
        opened << *personWebsite;
    QCOMPARE(desktop.opened, opened);

    // The label has to change at once, with no new card and no run of the event loop.
    card->setCopyrightYear(2032);
    QCOMPARE(card->copyrightLabel()->text(), QStringLiteral("© 2032 Beispiel Apps GmbH"));
}

void AppInfoTest::developerTitleWrapsOnlyWhereNarrow()
{
    RecordingDesktop desktop;
    LegalEntity entity = sampleEntity();
    // A name long enough to need several lines in a narrow card, yet short enough for one line at
    // 900 points.
    entity.companyName = QStringLiteral("Beispiel Apps und Werkzeuge für Entwickler GmbH & Co. KG");
    auto *card = new DeveloperInfoCard(entity, 2031, false, desktop);
    Holder holder(card, germanLocale);
    // Replaces the 400 points set by the holder's constructor before the window is first shown, so
    // the first layout already has room for one line.
    holder.resize(900, 400);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    // The height of one line in the title's own font, which serves as the measure for both the
    // unwrapped and the wrapped state.
    const int oneLine = card->titleLabel()->fontMetrics().height();
    QCOMPARE(card->titleLabel()->height(), oneLine);

    holder.resize(260, 400);
    // A resize reaches the card's layout through the event loop, so the check is repeated until
    // the title has wrapped or the time is up.
    QTRY_VERIFY(card->titleLabel()->height() > oneLine);
    // Wrapping must keep the header inside the card's padding of 20 points on both sides; the icon
    // is checked because a centred header that is too wide would stick out to the left as well.
    QVERIFY(card->titleLabel()->geometry().right() < card->width() - 20);
    QVERIFY(card->iconView()->x() >= 20);
}

void AppInfoTest::pageHoldsItsPartsInOrder()
{
    RecordingDesktop desktop;
    auto *hero = new QLabel(QStringLiteral("Eigener Kopf"));
    auto *extra = new LegalSection("sparkles", QStringLiteral("Neu in dieser Version"),
                                   new LegalBullet("checkmark.circle.fill", QStringLiteral("Schneller")));
    // Never shown: the order of the parts, their texts and the year are settled in the
    // constructor, with no layout needed.
    AppInfoView withExtras(sampleEntity(), std::nullopt, true, hero, {extra}, desktop);
    // The extra section belongs between the version card and the developer card, and the hero
    // handed in is used as it is, not wrapped or replaced.
    QCOMPARE(withExtras.items(), (QList<QWidget *>{hero, withExtras.versionCard(), extra, withExtras.developerCard()}));
    QCOMPARE(withExtras.hero(), hero);
    // This constructor takes no year, so the page sets the current one itself; the expected text
    // is built from the clock for the same reason.
    QCOMPARE(withExtras.developerCard()->copyrightYear(), QDate::currentDate().year());
    QCOMPARE(withExtras.developerCard()->copyrightLabel()->text(),
             QStringLiteral("© %1 Beispiel Apps GmbH").arg(QDate::currentDate().year()));
    // No release text was given, so only version and build remain.
    QCOMPARE(withExtras.versionCard()->rows().size(), 2);

    // Without extra sections the developer card follows the version card at the usual gap.
    auto &plain = *new AppInfoView(QStringLiteral("Tessarin Studio"), std::nullopt, "hammer", sampleEntity(),
                                   QStringLiteral("2025"), false, desktop);
    // The window's layout takes the page over, so the page made with new is deleted with the
    // window and the reference stays valid until then.
    PageWindow window(&plain, germanLocale);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QWidget *> items = plain.items();
    // This constructor builds its own hero from the name, tagline and symbol, which leaves three
    // items when there are no extra sections.
    QCOMPARE(items.size(), 3);
    QVERIFY(qobject_cast<DefaultAppInfoHero *>(items[0]));
    QCOMPARE(items[1], plain.versionCard());
    QCOMPARE(items[2], plain.developerCard());
    // The release text "2025" adds the third row.
    QCOMPARE(plain.versionCard()->rows().size(), 3);
    QCOMPARE(plain.developerCard()->linkRows().size(), 0);
    QCOMPARE(items[0]->geometry().top(), 8);
    QCOMPARE(items[0]->geometry().left(), 16);
    // 16 points on the left and as many on the right. The viewport is measured, not the page,
    // because a visible scroll bar takes its width from the page.
    QCOMPARE(items[0]->width(), plain.viewport()->width() - 32);
    // The gap between two cards: the developer card starts 24 points below the last row of pixels
    // of the version card.
    QCOMPARE(items[2]->y(), items[1]->geometry().bottom() + 1 + 24);
}

void AppInfoTest::pageFollowsTheLocale()
{
    RecordingDesktop desktop;
    auto &page = *new AppInfoView(QStringLiteral("Tessarin Studio"), QStringLiteral("Werkbank"), "hammer",
                                  sampleEntity(), std::nullopt, true, desktop);
    // Placing the page in the window is enough for it to find the German locale: the texts are
    // read before any show.
    PageWindow window(&page, germanLocale);
    QCOMPARE(page.windowTitle(), QStringLiteral("Über die App"));
    QCOMPARE(page.versionCard()->titleLabel()->text(), QStringLiteral("Versionsinformationen"));
    QCOMPARE(page.developerCard()->titleLabel()->text(), QStringLiteral("Entwickelt von Beispiel Apps GmbH"));

    // A second install on the same window replaces the locale, and the page and its cards must
    // update their texts during this call, as they are read right after it.
    Env<QLocale>::install(&window, englishLocale);
    QCOMPARE(page.windowTitle(), QStringLiteral("About this app"));
    QCOMPARE(page.versionCard()->titleLabel()->text(), QStringLiteral("Version information"));
    QCOMPARE(page.developerCard()->titleLabel()->text(), QStringLiteral("Made by Beispiel Apps GmbH"));
    QCOMPARE(page.developerCard()->linkRows().first()->captionLabel()->text(), QStringLiteral("Website"));
    auto *hero = qobject_cast<DefaultAppInfoHero *>(page.hero());
    QVERIFY(hero);
    // The number itself is checked elsewhere; here it only matters that the hero's badge still has
    // its caption after the change.
    QVERIFY(hero->badge()->buildLabel()->text().startsWith(QStringLiteral("(Build ")));
    // Data stays as given in every language.
    QCOMPARE(hero->nameLabel()->text(), QStringLiteral("Tessarin Studio"));
    QCOMPARE(hero->taglineLabel()->text(), QStringLiteral("Werkbank"));
}

void AppInfoTest::galleryPage_data()
{
    QTest::addColumn<QLocale>("locale");
    // The row names also end up in the picture's file name, so they must be unique and suitable
    // for one.
    QTest::newRow("de") << germanLocale;
    QTest::newRow("en") << englishLocale;
}

void AppInfoTest::galleryPage()
{
    QFETCH(QLocale, locale);
    // The page translates its own texts, but the tagline, the extra section and the release text
    // are data and have to be supplied in the right language here.
    const bool de = locale == germanLocale;
    RecordingDesktop desktop;
    LegalEntity entity = entityWithPersonWebsite(QUrl(QStringLiteral("https://erika.example/")));
    auto *hero = new DefaultAppInfoHero(QStringLiteral("Tessarin Studio"),
                                        de ? QStringLiteral("Die Werkbank für deine App-Store-Auftritte")
                                           : QStringLiteral("The workbench for your App Store pages"),
                                        "wand.and.stars");
    auto *extra = new LegalSection("sparkles", de ? QStringLiteral("Neu in dieser Version") : QStringLiteral("New in this version"),
                                   new LegalBullet("checkmark.circle.fill",
                                                   de ? QStringLiteral("Impressum und Datenschutz in der App")
                                                      : QStringLiteral("Legal notice and privacy policy in the app")));
    auto *page = new AppInfoView(entity, de ? QStringLiteral("3. März 2025") : QStringLiteral("3 March 2025"), true,
                                 hero, {extra}, desktop);
    // Lower than the default of 900, so the picture has little empty space below; the whole page
    // still has to fit, which the scroll bar check confirms.
    PageWindow window(page, locale, QSize(560, 850));

    // The current row's name completes the picture's name: legal-appinfo-de or legal-appinfo-en.
    const QImage image = shoot(&window, QStringLiteral("legal-appinfo-") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(!image.isNull());
    // A visible scroll bar would mean that the picture shows only part of the page.
    QVERIFY2(!page->verticalScrollBar()->isVisible(), "the page fits its window");
    // One row for the company's website and one for the personal website set above.
    QCOMPARE(page->developerCard()->linkRows().size(), 2);
}

// Supplies main() with an application object, which widgets need. The generated moc file is
// included after it because the test class is declared in a source file, not in a header.
QTEST_MAIN(AppInfoTest)
#include "tst_appinfo.moc"
