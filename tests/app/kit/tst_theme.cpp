/*
 * Checks the settings theme, the font helpers and the inherited environment that carries a theme
 * through a widget tree. Theme values are built, altered and compared directly, while the
 * environment tests install themes on small widget trees and read them back from a descendant,
 * using the corner radius as the marker that tells one theme from another. The palette and font
 * tests change state shared by the whole application, so they save or reset it around the calls
 * they check.
 */
#include "app/kit/Colors.h"
#include "app/kit/Env.h"
#include "app/kit/Fonts.h"
#include "app/kit/SettingsTheme.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>
#include <QTest>

using namespace tsn;

namespace {

// Counts the environment-change events a widget receives.
class EnvProbe : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    // Counts on arrival and then hands the event to QWidget, so a probe behaves like a plain
    // widget and the counting does not alter how events are handled.
    bool event(QEvent *event) override
    {
        if (event->type() == EnvChangeEvent::type())
            ++changes;
        return QWidget::event(event);
    }
};

// Starts from the default theme so that only the radius differs. A lookup that answers 16 has
// therefore found the default, and any other radius names the install it came from.
SettingsTheme themeWithRadius(qreal radius)
{
    SettingsTheme theme = SettingsTheme::defaultTheme();
    theme.cardCornerRadius = radius;
    return theme;
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultTheme();
    void systemPresetTakesAccentAndLabelColours();
    void scaledFontKeepsBaseAtScaleOne_data();
    void scaledFontKeepsBaseAtScaleOne();
    void textStylesFollowTheApplicationFont();
    void monospacedDesignIsFixedPitch();
    void envFallsBackToDefault();
    void envNearestInstallWins();
    void envChangeReachesEveryDescendant();
    void envFollowsReparenting();
};

void ThemeTest::defaultTheme()
{
    const SettingsTheme theme = SettingsTheme::defaultTheme();
    QCOMPARE(theme.accent, QColor(0, 122, 255));
    QCOMPARE(theme.textPrimary, QColor(Qt::white));
    // The alpha checks allow a tolerance because QColor stores a channel as a 16-bit integer: 0.7
    // is rounded to a step of 1/65535 and does not come back exactly.
    QVERIFY(qAbs(theme.textSecondary.alphaF() - 0.7) < 0.001);
    QVERIFY(qAbs(theme.textTertiary.alphaF() - 0.5) < 0.001);
    // rgb() leaves the alpha out, so this compares the hue alone: the secondary text is the white
    // of the primary text, only more transparent.
    QCOMPARE(theme.textSecondary.rgb(), QColor(Qt::white).rgb());
    QCOMPARE(theme.cardCornerRadius, 16.0);
    QCOMPARE(theme.metricScale, 1.0);
    QCOMPARE(theme.glassTint.alpha(), 0);
    QCOMPARE(theme.pressGlow, 0.16);
    QCOMPARE(theme.pressFade, 0.28);
    QCOMPARE(theme.legacySurface, LegacyCardSurface::Material);
    // Must come before the call below: a failing QVERIFY leaves the function, so a callback that
    // is not set is never invoked.
    QVERIFY(theme.hapticTap);
    theme.hapticTap(); // does nothing, and may be called
    QCOMPARE(theme.highlightBase, QColor(Qt::white));
    QCOMPARE(theme.inlineSurfaceBase, QColor(Qt::white));
    QCOMPARE(theme.pressGlowColor, QColor(Qt::white));

    // Every read is a copy: changing one leaves the default alone.
    SettingsTheme changed = SettingsTheme::defaultTheme();
    changed.accent = Qt::red;
    QCOMPARE(SettingsTheme::defaultTheme().accent, QColor(0, 122, 255));
}

void ThemeTest::systemPresetTakesAccentAndLabelColours()
{
    // The theme is built while the application palette holds an unusual text colour, which shows
    // that the label colours are read from the palette at that moment.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::WindowText, QColor(20, 30, 40));
    QApplication::setPalette(palette);
    const SettingsTheme theme = SettingsTheme::system(QColor(255, 149, 0));
    // Reset before the first comparison, since a failing QCOMPARE returns at once and would leave
    // the odd palette to the tests that follow. The theme is a value and keeps the colours it
    // took.
    QApplication::setPalette(QPalette());

    QCOMPARE(theme.accent, QColor(255, 149, 0));
    QCOMPARE(theme.textPrimary, QColor(20, 30, 40));
    QCOMPARE(theme.textSecondary.rgb(), QColor(20, 30, 40).rgb());
    QVERIFY(theme.textSecondary.alphaF() < 1);
    QCOMPARE(theme.textTertiary.rgb(), QColor(20, 30, 40).rgb());
    QVERIFY(qAbs(theme.textTertiary.alphaF() - 0.5) < 0.001);
    for (const QColor &colour : {theme.highlightBase, theme.inlineSurfaceBase, theme.pressGlowColor})
        QCOMPARE(colour, QColor(20, 30, 40));
    // Sizes and strengths do not depend on the palette; they match those of the default theme.
    QCOMPARE(theme.cardCornerRadius, 16.0);
    QCOMPARE(theme.pressGlow, 0.16);
}

// The expected size is scale times size: 1.25 × 17 = 21.25, 1.5 × 17 = 25.5 and 2 × 12 = 24. The
// weights differ between rows to show that a scaled font takes the weight it is given.
void ThemeTest::scaledFontKeepsBaseAtScaleOne_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("size");
    QTest::addColumn<QFont::Weight>("weight");
    QTest::addColumn<qreal>("expectedDesignSize"); // 0: the base font itself
    QTest::newRow("scale 1 keeps the headline font") << 1.0 << 17.0 << QFont::DemiBold << 0.0;
    QTest::newRow("scale 1.25, size 17") << 1.25 << 17.0 << QFont::Normal << 21.25;
    QTest::newRow("scale 1.5, semibold title") << 1.5 << 17.0 << QFont::DemiBold << 25.5;
    QTest::newRow("scale 2, caption") << 2.0 << 12.0 << QFont::Medium << 24.0;
}

void ThemeTest::scaledFontKeepsBaseAtScaleOne()
{
    QFETCH(qreal, scale);
    QFETCH(qreal, size);
    QFETCH(QFont::Weight, weight);
    QFETCH(qreal, expectedDesignSize);
    SettingsTheme theme = SettingsTheme::defaultTheme();
    theme.metricScale = scale;
    const QFont base = Fonts::style(TextStyle::Headline);
    const QFont font = theme.scaledFont(base, size, weight);
    // An exact comparison works here because the zero is a literal from the table. At scale 1 the
    // size and weight arguments are ignored and the whole base font must come back.
    if (expectedDesignSize == 0) {
        QCOMPARE(font, base);
        return;
    }
    // The expected size goes through Fonts::system too, because design sizes are converted
    // relative to the application font and are not point sizes themselves.
    QCOMPARE(font.pointSizeF(), Fonts::system(expectedDesignSize).pointSizeF());
    QCOMPARE(font.weight(), weight);
}

void ThemeTest::textStylesFollowTheApplicationFont()
{
    const QFont before = QApplication::font();
    QFont application = before;
    // With 12 points for the body, whose design size is 13, a design size of 26 becomes 26 × 12 /
    // 13 = 24 points.
    application.setPointSizeF(12);
    QApplication::setFont(application);

    QCOMPARE(Fonts::style(TextStyle::Body).pointSizeF(), 12.0);
    QCOMPARE(Fonts::style(TextStyle::Body).family(), application.family());
    QCOMPARE(Fonts::style(TextStyle::LargeTitle).pointSizeF(), 24.0);  // 26 : 13
    QCOMPARE(Fonts::style(TextStyle::Headline).weight(), QFont::DemiBold);
    QCOMPARE(Fonts::style(TextStyle::Headline).pointSizeF(), 12.0);
    QCOMPARE(Fonts::style(TextStyle::Title3, QFont::Bold).weight(), QFont::Bold);
    QCOMPARE(Fonts::system(26).pointSizeF(), 24.0);
    // From the largest to the smallest style, no size grows.
    const TextStyle ladder[] = {TextStyle::LargeTitle, TextStyle::Title,   TextStyle::Title2,  TextStyle::Title3,
                                TextStyle::Body,       TextStyle::Callout, TextStyle::Subheadline,
                                TextStyle::Footnote,   TextStyle::Caption, TextStyle::Caption2};
    // Starts at 1 so that each style has a predecessor. Neighbours may share a size; the check on
    // Caption after the loop rules out a ladder that is flat from Body down.
    for (size_t i = 1; i < std::size(ladder); ++i)
        QVERIFY(Fonts::style(ladder[i]).pointSizeF() <= Fonts::style(ladder[i - 1]).pointSizeF());
    QVERIFY(Fonts::style(TextStyle::Caption).pointSizeF() < 12.0);

    // The application font is shared by all tests in this program, so the earlier one is put back.
    QApplication::setFont(before);
}

void ThemeTest::monospacedDesignIsFixedPitch()
{
    const QFont mono = Fonts::style(TextStyle::Body, QFont::Medium, FontDesign::Monospaced);
    // Every character takes the same advance (some monospaced fonts do not say so).
    const QFontMetricsF metrics(mono);
    // In a proportional font four narrow letters take less room than four wide ones, so equal
    // widths show a fixed pitch.
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("MMMM")));
    QCOMPARE(mono.weight(), QFont::Medium);
    QCOMPARE(mono.pointSizeF(), Fonts::style(TextStyle::Body).pointSizeF());
}

void ThemeTest::envFallsBackToDefault()
{
    QWidget lone;
    QCOMPARE(Env<SettingsTheme>::of(&lone).cardCornerRadius, 16.0);
    QCOMPARE(Env<SettingsTheme>::of(nullptr).accent, QColor(0, 122, 255));
}

// A lookup starts at the widget itself and climbs through its parents, so the row sees 24 from the
// screen, 8 once the section has its own theme, 24 again after that is removed, and finally the
// default 16.
void ThemeTest::envNearestInstallWins()
{
    QWidget screen;
    auto *section = new QWidget(&screen);
    auto *row = new QWidget(section);
    Env<SettingsTheme>::install(&screen, themeWithRadius(24));
    QCOMPARE(Env<SettingsTheme>::of(row).cardCornerRadius, 24.0);

    Env<SettingsTheme>::install(section, themeWithRadius(8));
    QCOMPARE(Env<SettingsTheme>::of(row).cardCornerRadius, 8.0);
    // An install affects the widget and what lies below it, never its ancestors.
    QCOMPARE(Env<SettingsTheme>::of(&screen).cardCornerRadius, 24.0);

    Env<SettingsTheme>::remove(section);
    QCOMPARE(Env<SettingsTheme>::of(row).cardCornerRadius, 24.0);
    Env<SettingsTheme>::remove(&screen);
    QCOMPARE(Env<SettingsTheme>::of(row).cardCornerRadius, 16.0);
}

void ThemeTest::envChangeReachesEveryDescendant()
{
    QWidget screen;
    auto *outside = new EnvProbe(&screen);
    auto *section = new EnvProbe(&screen);
    auto *row = new EnvProbe(section);
    // A plain widget sits between this probe and the row, so the event has to travel through a
    // level that has no probe.
    auto *deep = new EnvProbe(new QWidget(row));
    Env<SettingsTheme>::install(section, themeWithRadius(30));
    // Read without running the event loop, so the events must arrive during install(), and exactly
    // once each. The widget that receives the install is notified as well.
    QCOMPARE(section->changes, 1);
    QCOMPARE(row->changes, 1);
    QCOMPARE(deep->changes, 1);
    QCOMPARE(outside->changes, 0);
}

void ThemeTest::envFollowsReparenting()
{
    QWidget light;
    QWidget dark;
    Env<SettingsTheme>::install(&dark, themeWithRadius(40));
    auto *card = new QWidget(&light);
    QCOMPARE(Env<SettingsTheme>::of(card).cardCornerRadius, 16.0);
    // Nothing is installed again after the move: the lookup follows the parent the card has now.
    card->setParent(&dark);
    QCOMPARE(Env<SettingsTheme>::of(card).cardCornerRadius, 40.0);
}

QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
