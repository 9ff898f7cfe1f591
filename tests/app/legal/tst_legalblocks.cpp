// The building blocks of the legal pages: address lines with and without company and
// country, contact rows as links and as plain rows, the last-updated line per locale, the
// tinted blocks, the full-width column, and a sample page of every block in German and
// English with and without display-only contact rows, saved to the gallery folder.
#include "app/kit/LocaleEnv.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/SymbolView.h"
#include "app/legal/LegalAddressBlock.h"
#include "app/legal/LegalBullet.h"
#include "app/legal/LegalBundle.h"
#include "app/legal/LegalCallout.h"
#include "app/legal/LegalContactDisplayOnly.h"
#include "app/legal/LegalDataItem.h"
#include "app/legal/LegalEntity.h"
#include "app/legal/LegalFullWidth.h"
#include "app/legal/LegalLastUpdated.h"
#include "app/legal/LegalLinkRow.h"
#include "app/legal/LegalPageHeader.h"
#include "app/legal/LegalSection.h"
#include "app/legal/LegalStrings.h"
#include "app/legal/LegalText.h"
#include "app/legal/LegalTitledItem.h"
#include "tests/app/legal/LegalSamples.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/Gallery.h"
#include "tests/support/MetaTypes.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace tsn;
using tsn::test::plainTheme;
using tsn::test::RecordingDesktop;
using tsn::test::sampleEntity;
using tsn::test::textColour;

namespace {

// Both names are bound once to the shared test locales. The expected dates need english to be a
// day-first English: it gives 3 March 2025, where en_US gives March 3, 2025.
const QLocale &german = tsn::test::germanLocale;
const QLocale &english = tsn::test::englishLocale;

// A white window holding one block, 300 points wide.
struct BlockHolder : QWidget {
    // The layout makes the holder the block's parent, so tests create blocks with new and let the
    // holder on the stack delete them.
    explicit BlockHolder(QWidget *block, int width = 300)
    {
        setAutoFillBackground(true);
        // Children inherit this Window colour unless they set their own, so a grabbed block has
        // white behind its translucent tint. That is what blendOnWhite assumes.
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
        Env<SettingsTheme>::install(this, plainTheme());
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(block);
        // The stretch takes up what is left of the 400 points of height. Without it the block
        // would be pulled taller, and tests that measure or click at half its height would see
        // another shape.
        column->addStretch(1);
        resize(width, 400);
    }
};

// Works out the opaque colour a translucent tint gives over white, channel by channel. Red (255,
// 0, 0) at 0.12 keeps red at 255, while green and blue become 255 * 0.88 = 224.4, rounded to 224.
// An alpha inside the tint itself is ignored.
QColor blendOnWhite(const QColor &tint, qreal opacity)
{
    auto mix = [opacity](int channel) { return qRound(255 * (1 - opacity) + channel * opacity); };
    return QColor(mix(tint.red()), mix(tint.green()), mix(tint.blue()));
}

// Keeps the labels' order, so one comparison with a list checks the number of lines, their texts
// and their sequence together.
QStringList texts(const QList<QLabel *> &labels)
{
    QStringList result;
    for (const QLabel *label : labels)
        result << label->text();
    return result;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test of its own but
// fills the rows for the slot with the same name without the suffix, which then runs once per row.
class LegalBlocksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addressFromEntity_data();
    void addressFromEntity();
    void addressFromLinesShowsThemAsGiven();
    void lookedUpTextsFollowTheLocale();
    void linkRowOpensItsDestination();
    void displayOnlyRowTakesNoClicks();
    void longDate_data();
    void longDate();
    void calloutTakesItsTint();
    void longTextsWrap();
    void fullWidthFollowsTheScrollArea();
    void samplePage_data();
    void samplePage();
};

void LegalBlocksTest::addressFromEntity_data()
{
    QTest::addColumn<bool>("includeCompany");
    // An optional keeps "no country given" apart from any text. Unset rows expect the locale's
    // word for Germany as the last line, while a set country is expected exactly as written,
    // whatever the locale.
    QTest::addColumn<std::optional<QString>>("country");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("lines");

    // These lines have to agree with what sampleEntity supplies: the name, the street, then
    // postcode and town on one line.
    const QStringList person = {QStringLiteral("Erika Muster"), QStringLiteral("Hauptweg 1"), QStringLiteral("12345 Musterstadt")};
    // The company goes in front of the person and does not replace it, so a company address with
    // its country comes to five lines, a personal one to four.
    const QStringList company = QStringList{QStringLiteral("Beispiel Apps GmbH")} + person;
    QTest::newRow("person, no country, German") << false << std::optional<QString>() << german
                                                << person + QStringList{QStringLiteral("Deutschland")};
    QTest::newRow("company, no country, English") << true << std::optional<QString>() << english
                                                  << company + QStringList{QStringLiteral("Germany")};
    QTest::newRow("company and country") << true << std::optional(QStringLiteral("Österreich")) << german
                                         << company + QStringList{QStringLiteral("Österreich")};
    QTest::newRow("person and country") << false << std::optional(QStringLiteral("Austria")) << english
                                        << person + QStringList{QStringLiteral("Austria")};
}

void LegalBlocksTest::addressFromEntity()
{
    QFETCH(bool, includeCompany);
    QFETCH(std::optional<QString>, country);
    QFETCH(QLocale, locale);
    QFETCH(QStringList, lines);

    auto *block = new LegalAddressBlock(sampleEntity(country), includeCompany);
    BlockHolder holder(block);
    // The block is already inside the holder here, so its country line has to follow a locale that
    // arrives after construction. The labels are read only after this install.
    Env<QLocale>::install(&holder, locale);
    // The flag mirrors the optional: true exactly when the entity brings no country and the block
    // has to look one up.
    QCOMPARE(block->appendsLocalizedGermany(), !country.has_value());
    const QList<QLabel *> labels = block->lineLabels();
    QCOMPARE(texts(labels), lines);
    // The first line, company or person, carries the emphasis.
    QCOMPARE(labels.first()->font().weight(), QFont::DemiBold);
    QCOMPARE(textColour(labels.first()), plainTheme().textPrimary);
    // Starts at 1 because the first line was checked above. The country line, looked up or given,
    // gets the same plain style as the street.
    for (qsizetype i = 1; i < labels.size(); ++i) {
        QCOMPARE(labels[i]->font().weight(), QFont::Normal);
        QCOMPARE(textColour(labels[i]), plainTheme().textSecondary);
    }
}

void LegalBlocksTest::addressFromLinesShowsThemAsGiven()
{
    // Both blocks start without a parent. Adding them to the column hands them to the page, which
    // deletes them when the test ends.
    auto *none = new LegalAddressBlock(QStringList());
    auto *withGaps = new LegalAddressBlock({QStringLiteral("Erika Muster"), QString(), QStringLiteral("Musterstadt")});
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->addWidget(none);
    column->addWidget(withGaps);
    page.show();
    // Positions and heights of the labels are settled only once the page is shown and laid out, so
    // the geometry checks further down have to come after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QVERIFY(none->lineLabels().isEmpty());
    QVERIFY(!none->appendsLocalizedGermany());
    // A block without lines must claim no height, so that it leaves no blank band of its own in a
    // page.
    QCOMPARE(none->sizeHint().height(), 0);
    // Nothing is filtered: the empty line keeps its place and its height.
    const QList<QLabel *> labels = withGaps->lineLabels();
    QCOMPARE(texts(labels), QStringList({QStringLiteral("Erika Muster"), QString(), QStringLiteral("Musterstadt")}));
    QCOMPARE(labels[1]->height(), labels[2]->height());
    // y plus height is the first pixel below the empty line. Strictly greater therefore also
    // demands a gap between two lines, not just that they do not overlap.
    QVERIFY(labels[2]->y() > labels[1]->y() + labels[1]->height());
}

void LegalBlocksTest::lookedUpTextsFollowTheLocale()
{
    // Two pages at once, each in its own language; switching one changes only that one.
    const QDateTime date(QDate(2025, 3, 3), QTime(12, 0));
    // Neither page is ever shown, so the texts must follow the locale without help from a show or
    // paint event.
    QWidget germanPage;
    QWidget englishPage;
    Env<QLocale>::install(&germanPage, german);
    Env<QLocale>::install(&englishPage, english);
    // Unlike in addressFromEntity, the parent is passed to the constructor and already carries its
    // locale, so the first text must be right without a later install.
    auto *germanAddress = new LegalAddressBlock(sampleEntity(), false, &germanPage);
    auto *germanDate = new LegalLastUpdated(date, &germanPage);
    auto *englishDate = new LegalLastUpdated(date, &englishPage);

    QCOMPARE(germanAddress->lineLabels().last()->text(), QStringLiteral("Deutschland"));
    QCOMPARE(germanDate->textLabel()->text(), QStringLiteral("Zuletzt aktualisiert: 3. März 2025"));
    QCOMPARE(englishDate->textLabel()->text(), QStringLiteral("Last updated: 3 March 2025"));

    // No event loop runs between this install and the comparisons, so the new texts have to be in
    // place when install returns. Going from German to en_US changes both the wording and the
    // order of day and month.
    Env<QLocale>::install(&germanPage, QLocale(QStringLiteral("en_US")));
    QCOMPARE(germanAddress->lineLabels().last()->text(), QStringLiteral("Germany"));
    QCOMPARE(germanDate->textLabel()->text(), QStringLiteral("Last updated: March 3, 2025"));
    QCOMPARE(englishDate->textLabel()->text(), QStringLiteral("Last updated: 3 March 2025"));

    // A block moved into a page takes that page's language.
    germanDate->setParent(&englishPage);
    // The page the block came from is set to en_US by now. German text can therefore only come
    // from the new parent, which shows that the block no longer listens to the old one.
    Env<QLocale>::install(&englishPage, german);
    QCOMPARE(germanDate->textLabel()->text(), QStringLiteral("Zuletzt aktualisiert: 3. März 2025"));
}

// Checks the row in its link form: look, mouse, keyboard and tint. displayOnlyRowTakesNoClicks is
// the counterpart for the plain form.
void LegalBlocksTest::linkRowOpensItsDestination()
{
    // Declared before the holder and so destroyed after it. The row, which was given this desktop,
    // is gone before the desktop is.
    RecordingDesktop desktop;
    const QUrl destination(QStringLiteral("mailto:hallo@beispiel.example"));
    auto *row = new LegalLinkRow("envelope.fill", QStringLiteral("E-Mail"), QStringLiteral("hallo@beispiel.example"),
                                 destination, desktop);
    BlockHolder holder(row);
    holder.show();
    // isVisible is true only when the parents are shown as well, and the click position needs the
    // final size, so the window has to be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    QVERIFY(!row->isDisplayOnly());
    QVERIFY(row->arrowView()->isVisible());
    QCOMPARE(textColour(row->valueLabel()), plainTheme().accent);
    QCOMPARE(textColour(row->captionLabel()), plainTheme().textSecondary);
    QCOMPARE(row->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    // Comparing the whole list proves that one click opened one address, and that it was the
    // destination rather than the displayed text.
    QCOMPARE(desktop.opened, QList<QUrl>{destination});
    // The keyboard reaches it too.
    row->setFocus();
    // The key goes straight to the row as press and release. The list growing from one to two
    // shows that Space opens the link once, just as a click does.
    QTest::keyClick(row, Qt::Key_Space);
    QCOMPARE(desktop.opened.size(), 2);

    // The accent at 10 % behind the row.
    const QImage image = row->grab().toImage();
    // Four points in from the left, at half height, the bare tint is expected, clear of icon and
    // text. At 10 % a channel of 0 in the accent comes out at about 230, and one of 255 stays 255.
    QVERIFY(tsn::test::isNear(tsn::test::pixelAt(image, QPoint(4, row->height() / 2)),
                              blendOnWhite(plainTheme().accent, 0.1), 3));
}

void LegalBlocksTest::displayOnlyRowTakesNoClicks()
{
    RecordingDesktop desktop;
    auto *row = new LegalLinkRow("globe", QStringLiteral("Website"), QStringLiteral("beispiel.example"),
                                 QUrl(QStringLiteral("https://beispiel.example")), desktop);
    BlockHolder holder(row);
    // Set on the holder, not on the row: the setting reaches the row through its parent, so a page
    // can switch all its contact rows in one place.
    setLegalContactDisplayOnly(&holder, true);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    QVERIFY(row->isDisplayOnly());
    QVERIFY(!row->arrowView()->isVisible());
    QCOMPARE(textColour(row->valueLabel()), plainTheme().textPrimary);
    // Without a focus policy the row cannot be reached with Tab, so the keyboard offers no way
    // into a row that does nothing.
    QCOMPARE(row->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    // A programmatic click goes past the mouse handling, so the row must refuse the activation
    // itself and not merely ignore mouse events.
    row->click();
    QVERIFY(desktop.opened.isEmpty());
    const QImage image = row->grab().toImage();
    // Half the tint of the link form: a channel of 0 in the accent comes out at about 242 here,
    // against 230 there.
    QVERIFY(tsn::test::isNear(tsn::test::pixelAt(image, QPoint(4, row->height() / 2)),
                              blendOnWhite(plainTheme().accent, 0.05), 3));

    // Elsewhere the same row is a link again.
    setLegalContactDisplayOnly(&holder, false);
    // The same row, already on screen, has to change back in place. Nothing is rebuilt between the
    // two states.
    QVERIFY(row->arrowView()->isVisible());
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    // Exactly one, so the two earlier clicks were dropped and not kept back until the row became a
    // link again.
    QCOMPARE(desktop.opened.size(), 1);
}

// Rows for one language in two regions show that the region counts for dates: en_GB and en_US
// order them differently, while de_AT happens to match German. No row expects a weekday, though
// many long date formats include one.
void LegalBlocksTest::longDate_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("German") << german << QStringLiteral("3. März 2025");
    QTest::newRow("Austrian German") << QLocale(QStringLiteral("de_AT")) << QStringLiteral("3. März 2025");
    QTest::newRow("British English") << english << QStringLiteral("3 March 2025");
    QTest::newRow("American English") << QLocale(QStringLiteral("en_US")) << QStringLiteral("March 3, 2025");
    QTest::newRow("French") << QLocale(QStringLiteral("fr_FR")) << QStringLiteral("3 mars 2025");
    QTest::newRow("Spanish") << QLocale(QStringLiteral("es_ES")) << QStringLiteral("3 de marzo de 2025");
    QTest::newRow("Japanese") << QLocale(QStringLiteral("ja_JP")) << QStringLiteral("2025年3月3日");
}

void LegalBlocksTest::longDate()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    // The day as the local clock saw it, with no time of day.
    const QDateTime lateEvening(QDate(2025, 3, 3), QTime(23, 30));
    QCOMPARE(LegalLastUpdated::longDate(lateEvening, locale), text);
    // The same instant in UTC must give the same day. At five hours behind UTC, 23:30 on 3 March
    // is 04:30 on 4 March in UTC, so the day has to be taken after converting back to local time.
    QCOMPARE(LegalLastUpdated::longDate(lateEvening.toUTC(), locale), text);
}

void LegalBlocksTest::calloutTakesItsTint()
{
    // Pure red makes the mixing easy to follow: the red channel stays at 255 whatever the opacity,
    // and only green and blue show how strong the tint is.
    const QColor tint(255, 0, 0);
    auto *callout = new LegalCallout("exclamationmark.triangle.fill", QStringLiteral("Hinweis"),
                                     QStringLiteral("Diese App sendet keine Daten."), tint);
    BlockHolder holder(callout);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    QCOMPARE(textColour(callout->titleLabel()), tint);
    QCOMPARE(callout->iconView()->colour(), tint);
    // Title and icon take the tint, while the body text keeps the theme's primary colour, whatever
    // tint the caller picks.
    QCOMPARE(textColour(callout->textLabel()), plainTheme().textPrimary);
    const QImage image = callout->grab().toImage();
    const int middle = callout->height() / 2;
    // Eight points in is past the outline, so only the 12 % fill over white shows: (255, 224,
    // 224).
    QVERIFY(tsn::test::isNear(tsn::test::pixelAt(image, QPoint(8, middle)), blendOnWhite(tint, 0.12), 3));
    // The outline lies over the fill at the edge.
    const QColor edge = blendOnWhite(tint, 1 - (1 - 0.12) * (1 - 0.4));
    // Fill and outline each let part of the white through: 0.88 * 0.6 = 0.528, so together they
    // act like one layer of 0.472. For red that gives 255 * 0.528, about 135, in green and blue.
    QVERIFY(tsn::test::isNear(tsn::test::pixelAt(image, QPoint(0, middle)), edge, 4));
}

void LegalBlocksTest::longTextsWrap()
{
    const QString longText = QStringLiteral("Ein sehr langer Titel, der in einer schmalen Karte nicht in eine Zeile "
                                            "passt und darum umbrechen muss, statt abgeschnitten zu werden");
    auto *paragraph = new LegalText(longText);
    auto *bullet = new LegalBullet("checkmark.circle.fill", longText);
    // Title and paragraph carry the same long text, so one section checks the wrapping of both its
    // heading and its content.
    auto *section = new LegalSection("building.2.fill", longText, paragraph);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->addWidget(section);
    layout->addWidget(bullet);
    // Narrower than the usual 300 points, and the plain column adds its layout's default margins,
    // so the text is certain to need several lines.
    BlockHolder holder(column, 260);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    // The list needs one element type, hence the cast of the paragraph to its base class QLabel.
    for (QLabel *label : {section->titleLabel(), static_cast<QLabel *>(paragraph), bullet->textLabel()}) {
        // The top margin is counted in because a label may be shifted down by it; otherwise the
        // margin alone could pass for part of a second line.
        const int oneLine = label->fontMetrics().height() + label->contentsMargins().top();
        QVERIFY2(label->height() > oneLine * 2, qPrintable(QString::number(label->height())));
        // Being taller than two lines is not enough. The label must also have the full height its
        // text needs at this width, or the last line would be cut off.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        QCOMPARE(label->text(), longText);
    }
}

void LegalBlocksTest::fullWidthFollowsTheScrollArea()
{
    QScrollArea area;
    area.setWidgetResizable(true);
    // The function returns the widget it was given, so it can wrap the creation in one expression.
    auto *column = legalFullWidth(new QWidget);
    auto *layout = new QVBoxLayout(column);
    layout->addWidget(new LegalText(QStringLiteral("Absatz")));
    area.setWidget(column);
    area.resize(500, 300);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QCOMPARE(column->width(), area.viewport()->width());
    area.resize(720, 300);
    // The new width arrives through resize events, so this comparison is retried for a while
    // instead of being made once.
    QTRY_COMPARE(column->width(), area.viewport()->width());

    // A scroll area that leaves its widget's size alone.
    QScrollArea fixed;
    auto *second = legalFullWidth(new QWidget);
    (new QVBoxLayout(second))->addWidget(new LegalText(QStringLiteral("Absatz")));
    // Without setWidgetResizable the scroll area does not stretch its widget, so the matching
    // width below has to come from legalFullWidth. The layout is put in place first, since the
    // widget's height comes from its content.
    fixed.setWidget(second);
    fixed.resize(400, 300);
    fixed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixed));
    QCOMPARE(second->width(), fixed.viewport()->width());
    QVERIFY(second->height() > 0);

    // Outside a scroll area nothing changes.
    QWidget plain;
    plain.resize(123, 45);
    legalFullWidth(&plain);
    plain.show();
    QCOMPARE(plain.size(), QSize(123, 45));
    // No minimum width may be left on a widget outside a scroll area, as it would keep the window
    // from being made smaller later.
    QCOMPARE(plain.minimumWidth(), 0);
}

void LegalBlocksTest::samplePage_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("displayOnly");
    // The tags also end up in the names of the saved images, so they have to stay unique and
    // usable as file names.
    QTest::newRow("de-links") << german << false;
    QTest::newRow("de-display-only") << german << true;
    QTest::newRow("en-links") << english << false;
    QTest::newRow("en-display-only") << english << true;
}

void LegalBlocksTest::samplePage()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, displayOnly);
    // Picks the sample sentences written out in this test. Texts that belong to the app come from
    // the bundle's table for the same locale.
    const bool de = locale.language() == QLocale::German;
    const LegalStrings strings = LegalBundle::shared().strings(locale);
    const LegalEntity entity = sampleEntity();
    RecordingDesktop desktop;

    QScrollArea page;
    page.setWidgetResizable(true);
    page.setFrameShape(QFrame::NoFrame);
    page.setPalette(tsn::test::Backdrop::darkPalette());
    page.viewport()->setAutoFillBackground(true);
    // Theme, locale and the display-only setting all go on the page before any block exists. The
    // blocks receive them from their parents, not through their constructors.
    Env<SettingsTheme>::install(&page, SettingsTheme::defaultTheme());
    Env<QLocale>::install(&page, locale);
    setLegalContactDisplayOnly(&page, displayOnly);

    auto *column = legalFullWidth(new QWidget);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(16, 8, 16, 8);
    stack->setSpacing(24);
    stack->addWidget(new LegalPageHeader("scale.3d", strings.text(QStringLiteral("imprint.header.tagline"))));
    stack->addWidget(new LegalSection("building.2.fill", strings.text(QStringLiteral("imprint.section.provider")),
                                      new LegalAddressBlock(entity, true)));

    auto *contact = new QWidget;
    auto *rows = new QVBoxLayout(contact);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    // The rows are kept in a list because the checks at the end need them again. The website row
    // shows the short form but opens the full address.
    QList<LegalLinkRow *> links = {
        new LegalLinkRow("envelope.fill", strings.text(QStringLiteral("legal.contact.email")), entity.email,
                         entity.emailURL(), desktop),
        new LegalLinkRow("globe", strings.text(QStringLiteral("legal.contact.website")), entity.websiteDisplay,
                         entity.website, desktop)};
    for (LegalLinkRow *row : links)
        rows->addWidget(row);
    stack->addWidget(new LegalSection("envelope.fill", strings.text(QStringLiteral("legal.section.contact")), contact));

    auto *data = new QWidget;
    auto *items = new QVBoxLayout(data);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(12);
    items->addWidget(new LegalText(de ? QStringLiteral("Die App speichert nur, was sie für ihre Arbeit braucht.")
                                      : QStringLiteral("The app keeps only what it needs for its work.")));
    items->addWidget(new LegalBullet("checkmark.circle.fill", de ? QStringLiteral("Keine Werbung, kein Tracking.")
                                                                 : QStringLiteral("No ads, no tracking.")));
    auto *stored = new LegalDataItem(de ? QStringLiteral("Projektordner") : QStringLiteral("Project folder"),
                                     de ? QStringLiteral("Damit die App deine Projekte findet.")
                                        : QStringLiteral("So that the app finds your projects."),
                                     de ? QStringLiteral("Nur auf diesem Gerät") : QStringLiteral("On this device only"));
    items->addWidget(new LegalTitledItem(de ? QStringLiteral("Gespeicherte Daten") : QStringLiteral("Stored data"), stored));
    items->addWidget(new LegalCallout("hand.raised.fill", de ? QStringLiteral("Deine Rechte") : QStringLiteral("Your rights"),
                                      de ? QStringLiteral("Du kannst jederzeit Auskunft und Löschung verlangen.")
                                         : QStringLiteral("You may ask for information and deletion at any time."),
                                      QColor(255, 159, 10)));
    stack->addWidget(new LegalSection("lock.shield.fill", strings.text(QStringLiteral("privacy.title")), data));
    // Created without a parent, so it cannot know the page's locale yet. The last check of this
    // test reads its text after it has joined the page.
    auto *lastUpdated = new LegalLastUpdated(QDateTime(QDate(2025, 3, 3), QTime(12, 0)));
    stack->addWidget(lastUpdated);
    stack->addStretch(1);
    // Only here do the blocks get the page as an ancestor, and with it the theme, the locale and
    // the contact setting. Each must catch up with them although it was built earlier.
    page.setWidget(column);
    // High enough for every block at this width, which the scroll bar check below confirms. A
    // block that grows may need more height here, or the image would cut off the end of the page.
    page.resize(520, 1100);

    const QString name = QStringLiteral("legal-blocks-") + QString::fromLatin1(QTest::currentDataTag());
    const QImage image = tsn::test::shoot(&page, name);
    QVERIFY(!image.isNull());
    QCOMPARE(column->width(), page.viewport()->width());
    QVERIFY2(!page.verticalScrollBar()->isVisible(), "the sample page fits its window");
    for (LegalLinkRow *row : links) {
        QCOMPARE(row->isDisplayOnly(), displayOnly);
        // Ties the arrow to the setting in both directions. It also relies on the page still being
        // shown after the image was taken, as hidden parents would make every arrow invisible.
        QCOMPARE(row->arrowView()->isVisible(), !displayOnly);
    }
    QVERIFY(lastUpdated->textLabel()->text().startsWith(de ? QStringLiteral("Zuletzt aktualisiert: 3. März 2025")
                                                            : QStringLiteral("Last updated: 3 March 2025")));
}

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(LegalBlocksTest)
#include "tst_legalblocks.moc"
