// The imprint and privacy-policy pages and the brand wordmark: the imprint's sections and
// their order with and without VAT number, country and date, its disclaimer override, the
// privacy contact and its fallback, display-only rows, a locale switch, the wordmark's
// sizes, and both pages in German and English saved to the gallery folder.
#include "app/kit/Divider.h"
#include "app/kit/SymbolView.h"
#include "app/legal/ImprintView.h"
#include "app/legal/LegalAddressBlock.h"
#include "app/legal/LegalBullet.h"
#include "app/legal/LegalBundle.h"
#include "app/legal/LegalCallout.h"
#include "app/legal/LegalContactDisplayOnly.h"
#include "app/legal/LegalDataItem.h"
#include "app/legal/LegalLastUpdated.h"
#include "app/legal/LegalLinkRow.h"
#include "app/legal/LegalPageHeader.h"
#include "app/legal/LegalSection.h"
#include "app/legal/LegalStrings.h"
#include "app/legal/LegalText.h"
#include "app/legal/PrivacyPolicyView.h"
#include "app/legal/ZebwrightBrand.h"
#include "app/legal/ZebwrightWordmark.h"
#include "tests/app/legal/LegalSamples.h"
#include "tests/fakes/RecordingDesktop.h"
#include "tests/support/MetaTypes.h"

#include <QAccessible>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace tsn;
using namespace tsn::test;

namespace {

// Builds the real pages from a sample entity, puts them into a window with a chosen locale, and
// reads titles, texts, positions and link targets back from their widgets. Links go to a recording
// desktop, whose list of opened addresses shows what a click did. Checks of positions first show
// the window and wait for it, since the layout has to have run. The helpers below turn pages into
// plain lists or images that can be compared whole.
const QDateTime revised(QDate(2025, 3, 3), QTime(12, 0));

// Keeps the order of the labels, so one comparison of lists covers texts, order and number of
// lines together.
QStringList labelTexts(const QList<QLabel *> &labels)
{
    QStringList result;
    for (const QLabel *label : labels)
        result << label->text();
    return result;
}

// The page's sections by their titles, in order; the header and the date by a word.
QStringList outline(const LegalPage &page)
{
    QStringList parts;
    const auto items = page.items();
    for (QWidget *item : items) {
        // Anything that is none of the three known kinds still adds an entry, so an unexpected
        // widget on the page breaks the comparison instead of going unnoticed.
        if (auto *section = qobject_cast<LegalSection *>(item))
            parts << section->titleLabel()->text();
        else if (qobject_cast<LegalPageHeader *>(item))
            parts << QStringLiteral("header");
        else if (qobject_cast<LegalLastUpdated *>(item))
            parts << QStringLiteral("date");
        else
            parts << QStringLiteral("other");
    }
    return parts;
}

// Titles and bodies of the three standard paragraphs. The override test looks for the texts behind
// these keys as well as for the keys themselves.
const QStringList disclaimerKeys = {
    QStringLiteral("imprint.disclaimer.content.title"),   QStringLiteral("imprint.disclaimer.content.body"),
    QStringLiteral("imprint.disclaimer.links.title"),     QStringLiteral("imprint.disclaimer.links.body"),
    QStringLiteral("imprint.disclaimer.copyright.title"), QStringLiteral("imprint.disclaimer.copyright.body"),
};

// Sections a host might put into its privacy policy, from the building blocks.
QList<QWidget *> hostSections(bool de)
{
    // Body of the first section: a paragraph and a data item stacked 12 points apart, with no
    // margin of the layout's own around them.
    auto *data = new QWidget;
    auto *items = new QVBoxLayout(data);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(12);
    items->addWidget(new LegalText(de ? QStringLiteral("Die App arbeitet mit den Projekten auf deinem Mac und "
                                                       "speichert nur, was sie dafür braucht.")
                                      : QStringLiteral("The app works with the projects on your Mac and keeps "
                                                       "only what it needs for that.")));
    items->addWidget(new LegalDataItem(de ? QStringLiteral("Projektordner") : QStringLiteral("Project folder"),
                                       de ? QStringLiteral("Damit die App deine Projekte findet.")
                                          : QStringLiteral("So that the app finds your projects."),
                                       de ? QStringLiteral("Nur auf diesem Gerät") : QStringLiteral("On this device only")));
    auto *stored = new LegalSection("lock.shield.fill", de ? QStringLiteral("Gespeicherte Daten") : QStringLiteral("Stored data"),
                                    data);
    auto *none = new LegalSection("checkmark.shield", de ? QStringLiteral("Keine Weitergabe") : QStringLiteral("No sharing"),
                                  new LegalBullet("checkmark.circle.fill",
                                                  de ? QStringLiteral("Keine Werbung, kein Tracking.")
                                                     : QStringLiteral("No ads, no tracking.")));
    // The order matters: privacyContact expects these two, in this order, between the header and
    // the contact section.
    return {stored, none};
}

// What the widget itself draws, without the window's background.
QImage inkOf(QWidget *widget)
{
    // The format needs an alpha channel, and a new QImage starts with undefined pixels, so it has
    // to be filled before anything is drawn on it.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out DrawWindowBackground, which is among the default
    // flags. With it the background would cover the image and no pixel would count as empty.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". The class has no fields; each test builds its own widgets.
class LegalPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void imprintSections_data();
    void imprintSections();
    void imprintDisclaimerOverride();
    void privacyContact_data();
    void privacyContact();
    void privacyWithoutHostSections();
    void displayOnlyRows();
    void localeSwitchChangesTitlesTextsAndDate();
    void wordmarkFitsItsFrame_data();
    void wordmarkFitsItsFrame();
    void wordmarkWithoutImageDrawsNothing();
    void galleryPages_data();
    void galleryPages();
};

void LegalPagesTest::imprintSections_data()
{
    QTest::addColumn<std::optional<QString>>("vatID");
    QTest::addColumn<std::optional<QString>>("country");
    QTest::addColumn<bool>("dated");

    // The rows cover a VAT number that is set, set but empty, and unset, a country given and left
    // out, and a page with and without a date.
    QTest::newRow("everything") << std::optional(QStringLiteral("DE123456789")) << std::optional(QStringLiteral("Österreich"))
                                << true;
    QTest::newRow("no VAT number, no country") << std::optional<QString>() << std::optional<QString>() << true;
    QTest::newRow("empty VAT number, no date") << std::optional(QString()) << std::optional<QString>() << false;
    QTest::newRow("no VAT number, no date") << std::optional<QString>() << std::optional(QStringLiteral("Schweiz"))
                                            << false;
}

void LegalPagesTest::imprintSections()
{
    QFETCH(std::optional<QString>, vatID);
    QFETCH(std::optional<QString>, country);
    QFETCH(bool, dated);

    // Declared before the window and so destroyed after it, which keeps the desktop alive as long
    // as the window.
    RecordingDesktop desktop;
    const LegalEntity entity = sampleEntity(country, vatID);
    auto *page = new ImprintView(entity, dated ? std::optional(revised) : std::nullopt, desktop);
    PageWindow window(page, germanLocale);
    window.show();
    // The heights and positions checked further down are only settled once the window has been
    // laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(page->windowTitle(), QStringLiteral("Impressum"));
    QStringList expected = {QStringLiteral("header"), QStringLiteral("Anbieter"), QStringLiteral("Kontakt")};
    // Asks whether the optional is set, not whether it has text: the row with an empty VAT number
    // still expects the section.
    if (vatID)
        expected << QStringLiteral("Umsatzsteuer");
    expected << QStringLiteral("Inhaltlich verantwortlich") << QStringLiteral("Haftungsausschluss");
    if (dated)
        expected << QStringLiteral("date");
    QCOMPARE(outline(*page), expected);
    QCOMPARE(page->header()->taglineLabel()->text(), QStringLiteral("Wer hinter dieser App steht"));
    QCOMPARE(page->header()->iconView()->symbol(), Symbol("scale.3d"));

    // The provider's address with the company, ending with the country or else Germany.
    auto *provider = qobject_cast<LegalAddressBlock *>(page->providerSection()->content());
    // A failed QVERIFY leaves the test function, so the lines below never use a null pointer.
    QVERIFY(provider);
    QCOMPARE(labelTexts(provider->lineLabels()),
             (QStringList{QStringLiteral("Beispiel Apps GmbH"), QStringLiteral("Erika Muster"), QStringLiteral("Hauptweg 1"),
                          QStringLiteral("12345 Musterstadt"), country.value_or(QStringLiteral("Deutschland"))}));
    // The person responsible: person, street and city only.
    const auto responsible = page->responsibleSection()->content()->findChildren<LegalAddressBlock *>();
    QCOMPARE(responsible.size(), 1);
    QCOMPARE(labelTexts(responsible.first()->lineLabels()),
             (QStringList{QStringLiteral("Erika Muster"), QStringLiteral("Hauptweg 1"), QStringLiteral("12345 Musterstadt")}));

    // The rows come in a fixed order, the mail address first and the website second.
    const QList<LegalLinkRow *> rows = page->contactRows();
    QCOMPARE(rows[0]->captionLabel()->text(), QStringLiteral("E-Mail"));
    QCOMPARE(rows[0]->valueLabel()->text(), entity.email);
    QCOMPARE(rows[0]->destination(), entity.emailURL());
    QCOMPARE(rows[1]->captionLabel()->text(), QStringLiteral("Website"));
    QCOMPARE(rows[1]->valueLabel()->text(), QStringLiteral("beispiel.example"));
    QCOMPARE(rows[1]->destination(), entity.website);

    if (vatID) {
        QCOMPARE(page->vatLabel()->text(), QStringLiteral("Umsatzsteuer-Identifikationsnummer"));
        QCOMPARE(page->vatValue()->text(), *vatID);
        // Also holds for the empty VAT number: its value label must keep some height rather than
        // collapse.
        QVERIFY(page->vatValue()->height() > 0);
        // QFontInfo describes the font actually in use, whereas the QFont only states what was
        // asked for.
        QVERIFY(QFontInfo(page->vatValue()->font()).fixedPitch());
    } else {
        // Without a VAT number there is no section at all, not a hidden one.
        QVERIFY(!page->vatSection());
    }
    // The standard disclaimer: three titled paragraphs with a divider between each two.
    QCOMPARE(page->disclaimerSection()->content()->findChildren<Divider *>().size(), 2);
    const QStringList shown = shownTexts(page->disclaimerSection());
    QVERIFY(shown.contains(QStringLiteral("Haftung für Inhalte")));
    QVERIFY(shown.contains(QStringLiteral("Urheberrecht")));
    if (dated)
        QCOMPARE(page->lastUpdatedLine()->textLabel()->text(), QStringLiteral("Zuletzt aktualisiert: 3. März 2025"));
    else
        QVERIFY(!page->lastUpdatedLine());
    // Sections 24 points apart, one after the other.
    const QList<QWidget *> items = page->items();
    // QRect::bottom() is the last row inside the widget, hence the + 1. An item at y 0 that is 100
    // high has its bottom at 99, so the next one starts at 99 + 1 + 24 = 124.
    for (qsizetype i = 1; i < items.size(); ++i)
        QCOMPARE(items[i]->y(), items[i - 1]->geometry().bottom() + 1 + 24);
}

void LegalPagesTest::imprintDisclaimerOverride()
{
    RecordingDesktop desktop;
    // Plain text from the host, not from the bundle, so a change of locale must leave it as it is.
    auto *own = new LegalText(QStringLiteral("Eigener Haftungsausschluss des Anbieters."));
    auto *page = new ImprintView(sampleEntity(), revised, own, desktop);
    PageWindow window(page, germanLocale);

    // Compares pointers: the section must show the very widget that was passed in. Title and icon
    // around it remain the standard ones.
    QCOMPARE(page->disclaimerSection()->content(), own);
    QCOMPARE(page->disclaimerSection()->titleLabel()->text(), QStringLiteral("Haftungsausschluss"));
    QCOMPARE(page->disclaimerSection()->iconView()->symbol(), Symbol("exclamationmark.triangle.fill"));
    // None of the standard texts, in either language, nor their keys.
    Env<QLocale>::install(&window, englishLocale);
    QCOMPARE(page->disclaimerSection()->titleLabel()->text(), QStringLiteral("Disclaimer"));
    const QStringList shown = shownTexts(page);
    // Both languages are checked against the one list taken after the switch, so a German
    // paragraph left over from before would be found as well.
    for (const QLocale &locale : {germanLocale, englishLocale}) {
        const LegalStrings strings = LegalBundle::shared().strings(locale);
        for (const QString &key : disclaimerKeys) {
            QVERIFY2(!shown.contains(strings.text(key)), qPrintable(key));
            QVERIFY2(!shown.contains(key), qPrintable(key));
        }
    }
    // Makes the loop above meaningful: with an empty list of texts each of its checks would pass.
    QVERIFY(shown.contains(own->text()));
}

void LegalPagesTest::privacyContact_data()
{
    QTest::addColumn<std::optional<QString>>("privacyEmail");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QUrl>("link");
    // The first row leaves the privacy address unset and expects the general one, both as text and
    // as link.
    QTest::newRow("falls back to email") << std::optional<QString>() << QStringLiteral("hallo@beispiel.example")
                                         << QUrl(QStringLiteral("mailto:hallo@beispiel.example"));
    QTest::newRow("own privacy address") << std::optional(QStringLiteral("datenschutz@beispiel.example"))
                                         << QStringLiteral("datenschutz@beispiel.example")
                                         << QUrl(QStringLiteral("mailto:datenschutz@beispiel.example"));
}

void LegalPagesTest::privacyContact()
{
    QFETCH(std::optional<QString>, privacyEmail);
    QFETCH(QString, shown);
    QFETCH(QUrl, link);

    RecordingDesktop desktop;
    LegalEntity entity = sampleEntity();
    // Set in both rows, so the outcome does not depend on what the sample entity brings along.
    entity.privacyEmail = privacyEmail;
    // The pointers are kept because the page's items are compared with them below.
    const QList<QWidget *> sections = hostSections(true);
    auto *page = new PrivacyPolicyView(entity, revised, sections, desktop);
    PageWindow window(page, germanLocale);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(page->windowTitle(), QStringLiteral("Datenschutz"));
    QCOMPARE(page->header()->iconView()->symbol(), Symbol("lock.shield.fill"));
    // Pins the full sequence: header, the host's sections in the order given, contact, date.
    QCOMPARE(page->items(), (QList<QWidget *>{page->header(), sections[0], sections[1], page->contactSection(),
                                              page->lastUpdatedLine()}));
    QCOMPARE(page->contactSection()->titleLabel()->text(), QStringLiteral("Kontakt"));
    // Both positions come from the layout, so this needs the window shown above.
    QVERIFY(page->contactIntro()->y() < page->emailRow()->y());
    QCOMPARE(page->emailRow()->captionLabel()->text(), QStringLiteral("E-Mail"));
    QCOMPARE(page->emailRow()->valueLabel()->text(), shown);
    QCOMPARE(page->emailRow()->destination(), link);
    page->emailRow()->click();
    // The list must hold exactly this one address: a click that opens nothing, or opens the link
    // twice, fails.
    QCOMPARE(desktop.opened, QList<QUrl>{link});
}

void LegalPagesTest::privacyWithoutHostSections()
{
    RecordingDesktop desktop;
    // Neither a date nor sections from the host: the smallest policy page there can be.
    auto *page = new PrivacyPolicyView(sampleEntity(), std::nullopt, {}, desktop);
    PageWindow window(page, englishLocale);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The page ends with the contact section, 24 points below the header.
    QCOMPARE(page->items(), (QList<QWidget *>{page->header(), page->contactSection()}));
    QVERIFY(!page->lastUpdatedLine());
    // An empty list of sections must not leave a second gap behind. As in the imprint, bottom() +
    // 1 is the first row below the header.
    QCOMPARE(page->contactSection()->y(), page->header()->geometry().bottom() + 1 + 24);
}

void LegalPagesTest::displayOnlyRows()
{
    RecordingDesktop desktop;
    auto *imprint = new ImprintView(sampleEntity(), std::nullopt, desktop);
    auto *privacy = new PrivacyPolicyView(sampleEntity(), std::nullopt, {}, desktop);
    // Both pages share one parent, so setting the flag once on the window has to reach the rows of
    // each.
    auto *both = new QWidget;
    auto *row = new QHBoxLayout(both);
    row->addWidget(imprint);
    row->addWidget(privacy);
    PageWindow window(both, germanLocale, QSize(1000, 900));
    setLegalContactDisplayOnly(&window, true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Adds the privacy page's row to the imprint's, so one loop covers the contact rows of both
    // pages.
    const QList<LegalLinkRow *> rows = imprint->contactRows() << privacy->emailRow();
    for (LegalLinkRow *link : rows) {
        QVERIFY(link->isDisplayOnly());
        QVERIFY(!link->arrowView()->isVisible());
        // A real mouse event at the row's centre, as a user would cause it, rather than a call of
        // click().
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    }
    // Checked once after the loop, since a single opened address from any row is enough to fail.
    QVERIFY(desktop.opened.isEmpty());
}

void LegalPagesTest::localeSwitchChangesTitlesTextsAndDate()
{
    RecordingDesktop desktop;
    auto *imprint = new ImprintView(sampleEntity(), revised, desktop);
    auto *privacy = new PrivacyPolicyView(sampleEntity(), revised, hostSections(true), desktop);
    // Adding the pages to this widget's layout makes them its children, so they are deleted with
    // it at the end of the test.
    QWidget pages;
    auto *row = new QHBoxLayout(&pages);
    row->addWidget(imprint);
    row->addWidget(privacy);
    // Installed on the common parent only; both pages have to take the locale from there.
    Env<QLocale>::install(&pages, germanLocale);

    // Filled by position in the two calls below and made up of nothing but strings, so a changed
    // order of members compiles and compares the wrong texts.
    struct Expected {
        QString imprintTitle, privacyTitle, provider, vat, responsibleNote, disclaimerHead, intro, email, date;
    };
    // A failed check inside the lambda returns from the lambda only; the test itself carries on
    // and has to ask for the result afterwards.
    auto check = [&](const Expected &e) {
        QCOMPARE(imprint->windowTitle(), e.imprintTitle);
        QCOMPARE(privacy->windowTitle(), e.privacyTitle);
        QCOMPARE(imprint->providerSection()->titleLabel()->text(), e.provider);
        QCOMPARE(imprint->vatLabel()->text(), e.vat);
        QVERIFY(shownTexts(imprint->responsibleSection()).contains(e.responsibleNote));
        QVERIFY(shownTexts(imprint->disclaimerSection()).contains(e.disclaimerHead));
        // Compares the full text with the bundle's for the locale the page itself sees. The check
        // of its first words after that ties it to the right language, which the bundle alone
        // could not show.
        QCOMPARE(privacy->contactIntro()->text(), LegalBundle::shared().strings(Env<QLocale>::of(privacy)).text(
                                                      QStringLiteral("privacy.contact.intro")));
        QVERIFY(privacy->contactIntro()->text().startsWith(e.intro));
        QCOMPARE(privacy->emailRow()->captionLabel()->text(), e.email);
        QCOMPARE(imprint->lastUpdatedLine()->textLabel()->text(), e.date);
        QCOMPARE(privacy->lastUpdatedLine()->textLabel()->text(), e.date);
        // The provider's address ends with Germany in the page's language.
        auto *provider = qobject_cast<LegalAddressBlock *>(imprint->providerSection()->content());
        // The mail caption tells the language apart: "E-Mail" stands for German, "Email" for
        // English.
        QCOMPARE(provider->lineLabels().last()->text(),
                 e.email == QStringLiteral("E-Mail") ? QStringLiteral("Deutschland") : QStringLiteral("Germany"));
    };
    check({QStringLiteral("Impressum"), QStringLiteral("Datenschutz"), QStringLiteral("Anbieter"),
           QStringLiteral("Umsatzsteuer-Identifikationsnummer"), QStringLiteral("Verantwortlich für die Inhalte dieser App:"),
           QStringLiteral("Haftung für Links"), QStringLiteral("Fragen zum Datenschutz"), QStringLiteral("E-Mail"),
           QStringLiteral("Zuletzt aktualisiert: 3. März 2025")});
    // Stops here when the German round failed, because the lambda could not end the test itself.
    if (QTest::currentTestFailed())
        return;
    // The region is spelled out because "March 3, 2025" is the American way to write the date.
    Env<QLocale>::install(&pages, QLocale(QStringLiteral("en_US")));
    check({QStringLiteral("Legal notice"), QStringLiteral("Privacy policy"), QStringLiteral("Provider"),
           QStringLiteral("VAT identification number"), QStringLiteral("Responsible for the content of this app:"),
           QStringLiteral("Liability for links"), QStringLiteral("We are glad"), QStringLiteral("Email"),
           QStringLiteral("Last updated: March 3, 2025")});
    // The contact rows tell screen readers their caption in the new language too.
    QVERIFY(privacy->emailRow()->accessibleName().startsWith(QStringLiteral("Email: ")));
}

void LegalPagesTest::wordmarkFitsItsFrame_data()
{
    QTest::addColumn<qreal>("height");
    QTest::addColumn<int>("offeredWidth");
    // The same height with ample and with scarce width, then a height of zero, where there is
    // nothing to draw.
    QTest::newRow("room to spare") << qreal(40) << 600;
    QTest::newRow("narrow") << qreal(40) << 60;
    QTest::newRow("zero height") << qreal(0) << 600;
}

void LegalPagesTest::wordmarkFitsItsFrame()
{
    QFETCH(qreal, height);
    QFETCH(int, offeredWidth);

    const QImage natural = ZebwrightBrand::wordmark();
    QVERIFY(!natural.isNull());
    const qreal aspect = qreal(natural.width()) / natural.height();
    // Makes sure the narrow row really is narrow: at a height of 40 the image wants more than 2 *
    // 40 = 80 points, and only 60 are offered.
    QVERIFY(aspect > 2);

    QWidget holder;
    auto *row = new QHBoxLayout(&holder);
    // Without margins the wordmark is offered the holder's full width, 60 in the narrow row.
    row->setContentsMargins(0, 0, 0, 0);
    auto *wordmark = new ZebwrightWordmark(height);
    row->addWidget(wordmark);
    holder.resize(offeredWidth, 200);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    // The holder is 200 high, so this also shows that the wordmark does not stretch to fill it.
    QCOMPARE(wordmark->height(), qRound(height));
    QCOMPARE(wordmark->accessibleName(), QStringLiteral("zebwright"));
    // The accessibility framework keeps ownership of the interface, so it is not deleted here.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(wordmark);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Graphic);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("zebwright"));

    const QRectF drawn = wordmark->imageRect();
    if (height == 0) {
        QVERIFY(drawn.isEmpty());
        QCOMPARE(wordmark->sizeHint().height(), 0);
        // Has to return before the aspect check below, which would divide by a drawn height of
        // zero.
        return;
    }
    QCOMPARE(wordmark->sizeHint(), QSize(qRound(height * aspect), qRound(height)));
    // Its own aspect ratio, as high as the frame where there is room, as wide as the room
    // where there is not; centred.
    QVERIFY(qAbs(drawn.width() / drawn.height() - aspect) < 0.01);
    // With 60 points offered to an image that wants more than 80, the width wins and the image
    // gets lower than 40 to keep its proportions.
    const qreal expectedWidth = std::min(height * aspect, qreal(wordmark->width()));
    QVERIFY2(qAbs(drawn.width() - expectedWidth) < 0.5, qPrintable(QString::number(drawn.width())));
    QVERIFY(drawn.top() >= 0 && drawn.bottom() <= wordmark->height() + 0.01);
    QVERIFY(qAbs(drawn.center().x() - wordmark->width() / 2.0) < 0.5);
    // Something is drawn inside that rectangle and nothing outside it.
    const QImage image = inkOf(wordmark);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                continue;
            ++inked;
            // The rectangle may end between two pixels and smoothed edges spill over, so one pixel
            // is allowed on each side.
            QVERIFY(drawn.adjusted(-1, -1, 1, 1).contains(QPointF(x, y)));
        }
    }
    // A blank image would pass the loop above, as it has no inked pixel to check.
    QVERIFY(inked > 0);
}

void LegalPagesTest::wordmarkWithoutImageDrawsNothing()
{
    // Given nowhere to look, locate() returns a bundle without the image; the next line confirms
    // that before the widget is built from it.
    const LegalBundle missing = LegalBundle::locate({});
    QVERIFY(ZebwrightBrand::wordmark(missing).isNull());
    ZebwrightWordmark wordmark(40, missing);
    wordmark.resize(200, 40);
    QVERIFY(!wordmark.hasImage());
    QVERIFY(wordmark.imageRect().isEmpty());
    // The frame keeps its height without an image, so the layout around it does not shift.
    QCOMPARE(wordmark.height(), 40);
    // The widget is rendered without ever being shown; each pixel has to stay as transparent as
    // inkOf() filled it.
    const QImage image = inkOf(&wordmark);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }
}

void LegalPagesTest::galleryPages_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("de") << germanLocale;
    QTest::newRow("en") << englishLocale;
}

void LegalPagesTest::galleryPages()
{
    QFETCH(QLocale, locale);
    const bool de = locale == germanLocale;
    // The row's tag becomes part of the file name, as in "legal-imprint-de", so the two languages
    // do not overwrite each other.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    RecordingDesktop desktop;

    auto *imprint = new ImprintView(sampleEntity(), revised, desktop);
    // High enough for the whole imprint in both languages. Longer texts or new sections may need a
    // greater height here.
    PageWindow imprintWindow(imprint, locale, QSize(560, 1290));
    QVERIFY(!shoot(&imprintWindow, QStringLiteral("legal-imprint-") + tag).isNull());
    // With a scroll bar the picture would show only part of the page, so this guards what the
    // saved image is for.
    QVERIFY2(!imprint->verticalScrollBar()->isVisible(), "the imprint fits its window");

    LegalEntity entity = sampleEntity();
    entity.privacyEmail = QStringLiteral("datenschutz@beispiel.example");
    // The sections are plain host widgets with their texts set once, so they are built in the
    // row's language instead of following the locale.
    QList<QWidget *> sections = hostSections(de);
    // A third kind of building block, added after the host's two sections so that the picture
    // shows it as well.
    sections << new LegalCallout("hand.raised.fill", de ? QStringLiteral("Deine Rechte") : QStringLiteral("Your rights"),
                                 de ? QStringLiteral("Du kannst jederzeit Auskunft, Berichtigung und Löschung deiner "
                                                     "Daten verlangen.")
                                    : QStringLiteral("You may ask at any time for information about your data, for "
                                                     "its correction and for its deletion."),
                                 QColor(255, 159, 10));
    auto *privacy = new PrivacyPolicyView(entity, revised, sections, desktop);
    // The policy is shorter than the imprint, so 830 is enough; the check below fails once it no
    // longer is.
    PageWindow privacyWindow(privacy, locale, QSize(560, 830));
    QVERIFY(!shoot(&privacyWindow, QStringLiteral("legal-privacy-") + tag).isNull());
    QVERIFY2(!privacy->verticalScrollBar()->isVisible(), "the privacy policy fits its window");

    // The wordmark on the dark backdrop and on a light one.
    for (const bool dark : {true, false}) {
        // Two sizes on each backdrop, 48 and 20 high, to judge whether the wordmark stays readable
        // when large and when small.
        Backdrop backdrop(dark);
        backdrop.column()->addWidget(new ZebwrightWordmark(48), 0, Qt::AlignHCenter);
        backdrop.column()->addWidget(new ZebwrightWordmark(20), 0, Qt::AlignHCenter);
        backdrop.resize(360, 160);
        // The name carries the backdrop but no language, so both rows of the table use the same
        // two names.
        QVERIFY(!shoot(&backdrop, QStringLiteral("legal-wordmark-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isNull());
    }
}

// Unlike the test of the plain entity, this one creates widgets and so needs the full application
// object.
QTEST_MAIN(LegalPagesTest)
#include "tst_legalpages.moc"
