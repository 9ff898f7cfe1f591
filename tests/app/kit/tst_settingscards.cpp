// The settings cards: which surfaces they choose, their header measures at a metric
// scale, the accordion's expansion with its own flag or the caller's binding, the press
// glow, and the selection binding.
#include "app/kit/Binding.h"
#include "app/kit/HeaderPressStyle.h"
#include "app/kit/SettingsAccordionCard.h"
#include "app/kit/SettingsCardHeader.h"
#include "app/kit/SettingsFonts.h"
#include "app/kit/SettingsSectionCard.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/Spring.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "tests/support/ManualAnimationClock.h"
#include "tests/support/MetaTypes.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QSignalSpy>

using namespace tsn;
using tsn::test::ManualAnimationClock;

// Lets the version travel through a test data column. The macro specialises a template of Qt, so
// it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(QOperatingSystemVersion)

namespace {

// Starts from the default theme, so a test names just the fields it is about and the rest keep
// their defaults.
SettingsTheme cardsThemeWith(const std::function<void(SettingsTheme &)> &change)
{
    SettingsTheme theme = SettingsTheme::defaultTheme();
    change(theme);
    return theme;
}

// An accordion on a page, with a count of how often its body was built.
struct AccordionPage {
    // Without a binding the card keeps its own expanded flag. The body builder captures this page
    // object to count its calls, so the object must stay where it is for as long as the card can
    // build.
    explicit AccordionPage(std::optional<Binding<bool>> expanded = std::nullopt,
                           SettingsCardStyle style = SettingsCardStyle::Auto)
    {
        auto *column = new QVBoxLayout(&page);
        card = new SettingsAccordionCard(QStringLiteral("Erweitert"), Symbol("gearshape"), style, std::move(expanded),
                                         [this] {
                                             ++builds;
                                             return new QLabel(QStringLiteral("Inhalt"));
                                         });
        column->addWidget(card);
        // The stretch takes the spare height of the page. The card then keeps its natural height,
        // which the tests compare with its header strip.
        column->addStretch(1);
        page.resize(420, 300);
        page.show();
    }

    // Owns the card through its layout; the pointer below is for access only.
    QWidget page;
    SettingsAccordionCard *card = nullptr;
    int builds = 0;
};

} // namespace

class SettingsCardsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardsChooseGlassOrLegacy_data();
    void cardsChooseGlassOrLegacy();
    void headerMeasuresFollowTheMetricScale_data();
    void headerMeasuresFollowTheMetricScale();
    void headerWithoutIconStartsWithTheTitle();
    void sectionCardSurfacesUnderPlainWhite();
    void collapsedAccordionNeverBuildsItsBody();
    void expandingBuildsTheBodyAndFadesItInLate();
    void collapsingRemovesTheBody();
    void hapticTapRunsOncePerTapBeforeTheFlip();
    void externalBindingDrivesTheAccordion();
    void pressGlowComesAndGoes();
    void isSelectedBinding_data();
    void isSelectedBinding();
    void springsSettleOnTheirTarget();
};

void SettingsCardsTest::cardsChooseGlassOrLegacy_data()
{
    QTest::addColumn<SettingsCardStyle>("style");
    QTest::addColumn<QOperatingSystemVersion>("os");
    QTest::addColumn<bool>("glass");
    // The versions are passed in by hand, so every row gives the same answer on whatever system
    // the tests run.
    const QOperatingSystemVersion tahoe(QOperatingSystemVersion::MacOS, 26);
    const QOperatingSystemVersion sequoia(QOperatingSystemVersion::MacOS, 15, 4);
    // QOperatingSystemVersion has no type for Linux, so Unknown is used for it.
    const QOperatingSystemVersion linux(QOperatingSystemVersion::Unknown, 0);
    // Legacy wins on every system. Auto and Glass depend on the version on macOS, where 26 gives
    // glass and 15.4 does not, while Glass on an unknown system is granted.
    QTest::newRow("auto on macOS 26") << SettingsCardStyle::Auto << tahoe << true;
    QTest::newRow("glass on macOS 15 falls back") << SettingsCardStyle::Glass << sequoia << false;
    QTest::newRow("auto on macOS 15 falls back") << SettingsCardStyle::Auto << sequoia << false;
    QTest::newRow("legacy on macOS 26") << SettingsCardStyle::Legacy << tahoe << false;
    QTest::newRow("glass on Linux") << SettingsCardStyle::Glass << linux << true;
    QTest::newRow("legacy on Linux") << SettingsCardStyle::Legacy << linux << false;
}

void SettingsCardsTest::cardsChooseGlassOrLegacy()
{
    QFETCH(SettingsCardStyle, style);
    QFETCH(QOperatingSystemVersion, os);
    QFETCH(bool, glass);
    QCOMPARE(usesGlass(style, os), glass);
}

void SettingsCardsTest::headerMeasuresFollowTheMetricScale_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QFont>("titleFont");
    // At scale 1 the title must use the headline text style as it is; at the other scale it is
    // compared with a system font of a computed size.
    QTest::newRow("scale 1: the headline font itself") << 1.0 << Fonts::style(TextStyle::Headline, QFont::DemiBold);
    QTest::newRow("scale 1.5: semibold system font 25.5") << 1.5 << Fonts::system(25.5, QFont::DemiBold);
}

void SettingsCardsTest::headerMeasuresFollowTheMetricScale()
{
    QFETCH(qreal, scale);
    QFETCH(QFont, titleFont);
    QWidget page;
    // The theme goes on the page and not on the card, so this also shows that a card takes its
    // theme from a parent widget.
    Env<SettingsTheme>::install(&page, cardsThemeWith([scale](SettingsTheme &t) { t.metricScale = scale; }));
    auto *column = new QVBoxLayout(&page);
    auto *card = new SettingsSectionCard(QStringLiteral("Projekte"), Symbol("folder"), SettingsCardStyle::Auto);
    column->addWidget(card);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    const SettingsCardHeader *header = card->header();
    QCOMPARE(header->titleLabel()->font(), titleFont);
    // At scale 1.5 the icon frame is 24 × 1.5 = 36 wide, the side margins are 30, the margins
    // above and below 24 and the gap before the title 18.
    QCOMPARE(header->iconFrame()->width(), qRound(24 * scale));
    QCOMPARE(header->icon()->symbolSize(), Symbols::sizeFor(Fonts::system(16 * scale, QFont::DemiBold)));
    const int horizontal = qRound(20 * scale);
    const int vertical = qRound(16 * scale);
    QCOMPARE(header->layout()->contentsMargins(), QMargins(horizontal, vertical, horizontal, vertical));
    QCOMPARE(header->layout()->spacing(), qRound(12 * scale));
    // QRect::right() is the last column inside the rectangle, so the + 1 gives the first one after
    // the frame. At scale 1 the title starts at 20 + 24 + 12 = 56.
    QCOMPARE(header->titleLabel()->x(), header->iconFrame()->geometry().right() + 1 + qRound(12 * scale));
    // The body: 20 × scale between rows and at the sides, 16 × scale above and below.
    QCOMPARE(card->bodyLayout()->spacing(), qRound(20 * scale));
    QCOMPARE(card->bodyLayout()->contentsMargins(), QMargins(horizontal, vertical, horizontal, vertical));
}

void SettingsCardsTest::headerWithoutIconStartsWithTheTitle()
{
    SettingsCardHeader header(QStringLiteral("Ohne Symbol"), std::nullopt, false);
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    QVERIFY(!header.iconFrame());
    QVERIFY(!header.chevron());
    // The title moves up to the side margin of 20: neither the 24 pixel icon frame nor the gap of
    // 12 is kept free for a missing icon.
    QCOMPARE(header.titleLabel()->x(), 20);
}

void SettingsCardsTest::sectionCardSurfacesUnderPlainWhite()
{
    QWidget page;
    Env<SettingsTheme>::install(&page, cardsThemeWith([](SettingsTheme &t) { t.legacySurface = LegacyCardSurface::PlainWhite; }));
    auto *card = new SettingsSectionCard(QStringLiteral("Allgemein"), std::nullopt, SettingsCardStyle::Legacy, &page);
    // Read through the card, so it is the theme the card itself sees. What a surface looks like
    // follows from its style and this theme together.
    const SettingsTheme theme = Env<SettingsTheme>::of(card);
    QVERIFY(!card->usesGlass());
    QCOMPARE(card->headerSurface()->surfaceStyle(), SurfaceStyle::legacy(50));
    QCOMPARE(card->bodySurface()->surfaceStyle(), SurfaceStyle::legacy(10));
    // The style says only that the surface is legacy; the theme turns that into plain white, which
    // casts no shadow and so needs no margins for one.
    QCOMPARE(Surface::effectiveKind(card->headerSurface()->surfaceStyle(), theme), SurfaceKind::PlainWhite);
    QVERIFY(Surface::shadowMargins(card->bodySurface()->surfaceStyle(), theme).isNull());
    QCOMPARE(card->layout()->spacing(), 20);
    QCOMPARE(card->layout()->contentsMargins(), QMargins(16, 10, 16, 10));

    SettingsSectionCard glass(QStringLiteral("Allgemein"), std::nullopt, SettingsCardStyle::Glass);
    // No version is given here, so the answer may differ between systems. The card is compared
    // with the same rule instead of a fixed value.
    QCOMPARE(glass.usesGlass(), usesGlass(SettingsCardStyle::Glass));
}

void SettingsCardsTest::collapsedAccordionNeverBuildsItsBody()
{
    AccordionPage page;
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    // Gives a body that is built late, from the event loop, the time to show up before the count
    // is checked.
    QTest::qWait(50);
    QVERIFY(!page.card->isExpanded());
    QCOMPARE(page.builds, 0);
    QVERIFY(!page.card->content());
    // Closed, the card is the header strip and 4 points above and below.
    QCOMPARE(page.card->height(), page.card->headerSurface()->height() + 8);
    QVERIFY(!page.card->bodySurface()->isVisible());
    // The chevron is turned by half a circle while closed and stands at 0 when open.
    QCOMPARE(page.card->header()->chevronAngle(), M_PI);
}

void SettingsCardsTest::expandingBuildsTheBodyAndFadesItInLate()
{
    // The test moves animation time forward itself, so the steps below do not depend on the speed
    // of the machine. Declared before the page, the clock is also destroyed after it.
    ManualAnimationClock clock;
    AccordionPage page;
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    QSignalSpy changed(page.card, &SettingsAccordionCard::expandedChanged);
    QTest::mouseClick(page.card->headerButton(), Qt::LeftButton);
    QVERIFY(page.card->isExpanded());
    QCOMPARE(changed.size(), 1);
    // The body exists as soon as the click returns. It is merely invisible, through an opacity
    // effect that starts at 0.
    QCOMPARE(page.builds, 1);
    QWidget *content = page.card->content();
    QVERIFY(content);
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(content->graphicsEffect());
    QVERIFY(fade);
    QCOMPARE(fade->opacity(), 0.0);
    // The fade waits 0.6 s, then takes 0.3 s; the content is drawn plainly after it.
    clock.run(590);
    QCOMPARE(fade->opacity(), 0.0);
    // 590 + 160 = 750 ms, halfway through the fade that runs from 600 to 900 ms.
    clock.run(160);
    QVERIFY(fade->opacity() > 0.0 && fade->opacity() < 1.0);
    // At 1000 ms the fade is over and its effect is gone from the content, not just left at full
    // opacity.
    clock.run(250);
    QVERIFY(!content->graphicsEffect());
    // The card's other motion may outlast the fade; the geometry below is exact only once
    // isAnimating() is false.
    clock.run(5000);
    QVERIFY(!page.card->isAnimating());
    QCOMPARE(page.builds, 1);
    QCOMPARE(page.card->header()->chevronAngle(), 0.0);

    // Open and at rest: the body lies below the header, across the full width, 15
    // (glass) or 20 (legacy) points down, and the card holds it with 10 points below.
    const QRect header = page.card->headerSurface()->geometry();
    const QRect body = page.card->bodySurface()->geometry();
    const int spacing = page.card->usesGlass() ? 15 : 20;
    QCOMPARE(header.topLeft(), QPoint(16, 10));
    QCOMPARE(body.top(), header.bottom() + 1 + spacing);
    QCOMPARE(body.left(), header.left());
    QCOMPARE(body.width(), header.width());
    // QRect::bottom() is the last row inside the body, so 1 is added before the 10 points below
    // it.
    QCOMPARE(page.card->height(), body.bottom() + 1 + 10);
    QVERIFY(body.height() >= content->height() + 32);
    // The open body must take the mouse, or the controls in it would be dead; collapsing turns
    // this off.
    QVERIFY(!page.card->bodySurface()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void SettingsCardsTest::collapsingRemovesTheBody()
{
    AccordionPage page;
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    page.card->toggle();
    // A QPointer turns null when its widget is deleted, which lets the test tell a destroyed body
    // from one that is only hidden.
    QPointer<QWidget> content = page.card->content();
    page.card->toggle();
    QVERIFY(!page.card->isExpanded());
    // Holds at once, while the card may still be closing, so clicks no longer land on a body that
    // is on its way out.
    QVERIFY(page.card->bodySurface()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The deletion need not have happened when toggle() returns, so it is polled.
    QTRY_VERIFY(content.isNull());
    QVERIFY(!page.card->content());
    // This test runs on real time, so the closing motion gets up to 5 seconds before the height is
    // compared.
    QTRY_VERIFY_WITH_TIMEOUT(!page.card->isAnimating(), 5000);
    QCOMPARE(page.card->height(), page.card->headerSurface()->height() + 8);
    // Opened again, the body is built anew.
    page.card->toggle();
    QCOMPARE(page.builds, 2);
}

void SettingsCardsTest::hapticTapRunsOncePerTapBeforeTheFlip()
{
    // Declared before the page, so the list outlives the theme callback that writes to it by
    // reference.
    QList<bool> expandedAtTap;
    AccordionPage page;
    SettingsAccordionCard *card = page.card;
    // The card already exists when this theme arrives; the taps below must still reach the new
    // callback.
    Env<SettingsTheme>::install(&page.page,
                                cardsThemeWith([&](SettingsTheme &t) { t.hapticTap = [&] { expandedAtTap << card->isExpanded(); }; }));
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    QTest::mouseClick(card->headerButton(), Qt::LeftButton);
    QTest::mouseClick(card->headerButton(), Qt::LeftButton);
    // The first tap sees the card closed and the second sees it open: the callback runs before the
    // state flips. Two entries for two taps also show that it runs once per tap.
    QCOMPARE(expandedAtTap, (QList<bool>{false, true}));
}

void SettingsCardsTest::externalBindingDrivesTheAccordion()
{
    // The page receives a copy of this binding. Copies share one value, so writes on either side
    // are seen on the other.
    const auto expanded = Binding<bool>::local(false);
    AccordionPage page(expanded);
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));

    expanded.setValue(true); // from outside, no tap
    QVERIFY(page.card->isExpanded());
    QCOMPARE(page.builds, 1);

    // The other direction: the tap writes false back through the binding and closes the card with
    // it.
    QTest::mouseClick(page.card->headerButton(), Qt::LeftButton);
    QCOMPARE(expanded.value(), false);
    QVERIFY(!page.card->isExpanded());

    // Given open from the start, it shows its body at once, without fading it in.
    const auto open = Binding<bool>::local(true);
    AccordionPage second(open, SettingsCardStyle::Legacy);
    // The body is built while the card is being constructed, so nothing has to be waited for.
    // Progress 1 means fully open, with no motion from the closed state.
    QCOMPARE(second.builds, 1);
    QVERIFY(second.card->content());
    QVERIFY(!second.card->content()->graphicsEffect());
    QCOMPARE(second.card->bodyProgress(), 1.0);
}

void SettingsCardsTest::pressGlowComesAndGoes()
{
    AccordionPage page;
    Env<SettingsTheme>::install(&page.page, cardsThemeWith([](SettingsTheme &t) {
                                    // A clearly visible glow with a short fade keeps the polling
                                    // below brief.
                                    t.pressGlow = 0.3;
                                    t.pressFade = 0.05;
                                }));
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    HeaderPressStyle *glow = page.card->pressStyle();
    QCOMPARE(glow->glow(), 0.3);
    // The glow's geometry equals the button's own rect, so it covers the whole header.
    QCOMPARE(glow->geometry(), page.card->headerButton()->rect());
    QTest::mousePress(page.card->headerButton(), Qt::LeftButton);
    // The target changes with the press itself, while the shown opacity follows over the fade and
    // has to be polled.
    QCOMPARE(glow->targetOpacity(), 0.3);
    QTRY_COMPARE(glow->currentOpacity(), 0.3);
    QTest::mouseRelease(page.card->headerButton(), Qt::LeftButton);
    QTRY_COMPARE(glow->currentOpacity(), 0.0);
    // The glow covers the button, so it must let the mouse through or it would catch the clicks
    // meant for the header.
    QVERIFY(glow->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void SettingsCardsTest::isSelectedBinding_data()
{
    QTest::addColumn<std::optional<QString>>("before");
    QTest::addColumn<bool>("write");
    QTest::addColumn<std::optional<QString>>("after");
    const std::optional<QString> german(QStringLiteral("de-DE"));
    const std::optional<QString> english(QStringLiteral("en-GB"));
    // Writing false clears the selection only if it holds the binding's own value. Here en-GB is
    // selected, so switching de-DE off must not touch it.
    QTest::newRow("false while another value is held: unchanged") << english << false << english;
    QTest::newRow("false while the value is held: cleared") << german << false << std::optional<QString>();
    QTest::newRow("false while empty: stays empty") << std::optional<QString>() << false << std::optional<QString>();
    QTest::newRow("true replaces another value") << english << true << german;
    QTest::newRow("true on empty") << std::optional<QString>() << true << german;
}

void SettingsCardsTest::isSelectedBinding()
{
    QFETCH(std::optional<QString>, before);
    QFETCH(bool, write);
    QFETCH(std::optional<QString>, after);
    const auto selection = Binding<std::optional<QString>>::local(before);
    // A yes-or-no view of the selection: reading compares it with de-DE, and writing changes the
    // selection underneath, not a flag of its own.
    const Binding<bool> german = selection.isSelected(QStringLiteral("de-DE"));
    QCOMPARE(german.value(), before == QStringLiteral("de-DE"));
    german.setValue(write);
    QCOMPARE(selection.value(), after);
    // Read again after the write, to show that the view follows the selection and keeps no stale
    // answer.
    QCOMPARE(german.value(), after == QStringLiteral("de-DE"));
}

void SettingsCardsTest::springsSettleOnTheirTarget()
{
    for (const Spring spring : {Spring{1, 90, 15}, Spring{1, 100, 20}, Spring::fromResponse(0.3, 0.65), Spring{1, 100, 40}}) {
        QCOMPARE(spring.value(0), 0.0);
        const double settled = spring.settlingTime();
        QVERIFY(settled > 0 && settled < 3);
        // Looks at a whole second after the settling time in steps of 10 ms. A spring that merely
        // crosses the target and swings away again would fail here.
        for (double t = settled; t < settled + 1; t += 0.01)
            QVERIFY2(std::abs(spring.value(t) - 1) <= 0.0011, qPrintable(QString::number(t)));
    }
    // The pointer's spring overshoots a little, as a springy motion does.
    const Spring hover = Spring::fromResponse(0.3, 0.65);
    double peak = 0;
    for (double t = 0; t < 1; t += 0.005)
        peak = std::max(peak, hover.value(t));
    // The motion runs from 0 to 1, so the peak must pass the target by more than 1 % but less than
    // 20 %.
    QVERIFY(peak > 1.01 && peak < 1.2);
}

QTEST_MAIN(SettingsCardsTest)
#include "tst_settingscards.moc"
