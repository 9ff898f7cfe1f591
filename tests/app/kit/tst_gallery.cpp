// The interface gallery: every kit component rendered offscreen and saved under
// <build>/gallery for a look. The checks are geometry and colours (paddings, spacings,
// radii, line breaks, fills), never the pixels of glyphs. New components get a test
// function of their own here, built on the helpers of Gallery.h.
#include "app/kit/Colors.h"
#include "app/kit/Divider.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/Fonts.h"
#include "app/kit/GlassCard.h"
#include "app/kit/IconActionButton.h"
#include "app/kit/InfoRow.h"
#include "app/kit/NormPoint.h"
#include "app/kit/PlaceholderPane.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/SettingsAccordionCard.h"
#include "app/kit/SettingsButtonRow.h"
#include "app/kit/SettingsNavigationRow.h"
#include "app/kit/SettingsSectionCard.h"
#include "app/kit/SettingsSelectionRow.h"
#include "app/kit/SettingsSliderRow.h"
#include "app/kit/SettingsStatusRow.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/kit/SettingsValueRow.h"
#include "app/kit/SheetDialog.h"
#include "app/kit/StatTile.h"
#include "app/kit/StepTargetBadges.h"
#include "app/kit/Surface.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/Switch.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

using namespace tsn;
using namespace tsn::test;

namespace {

// Returns a label without a parent, so the caller has to put it into a layout. WindowText is the
// palette role a QLabel paints its text with.
QLabel *label(const QString &text, TextStyle style, const QColor &colour)
{
    auto *l = new QLabel(text);
    l->setFont(Fonts::style(style));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

// A chip: a symbol and a caption on an inline surface.
SurfaceWidget *chip(Symbol symbol, const QString &text, const QColor &colour)
{
    // The symbol is laid out at 18 points; symbols() checks for 18 × 18 on every chip, so the two
    // numbers change together.
    auto *surface = new SurfaceWidget(SurfaceStyle::inlineFill(6, false));
    auto *row = new QHBoxLayout(surface);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    row->addWidget(new SymbolView(symbol, colour, 18));
    row->addWidget(label(text, TextStyle::Caption, colour));
    return surface;
}

// The flow layout's rules, checked on placed widgets: a line starts at the left edge,
// neighbours are `spacing` apart, a line starts `lineSpacing` below the tallest child of
// the line before, and only a child alone on its line may run past the width.
void verifyFlow(const QList<QWidget *> &children, int width, int spacing, int lineSpacing)
{
    // The children must come in the order they were added to the layout, because each is compared
    // with the one before it. A failed check returns from this helper alone; Qt Test still records
    // the failure for the running test function.
    int lineTop = 0;
    int lineHeight = 0;
    int lines = 1;
    const QWidget *previous = nullptr;
    for (const QWidget *child : children) {
        const QRect g = child->geometry();
        // Children of a line share their top edge, so an equal y means the same line and a
        // different y means a break.
        if (previous && g.y() == lineTop) {
            // QRect::right() is the last column inside the rectangle, so the next free column is
            // right() + 1. For the same reason a child that exactly fills the line has right() ==
            // width - 1 and passes the check below.
            QCOMPARE(g.x(), previous->geometry().right() + 1 + spacing);
            QVERIFY2(g.right() < width, qPrintable(child->objectName()));
        } else {
            if (previous) {
                // With a line at y 0 whose tallest child is 30 and a line spacing of 6, the next
                // line must start at 36. The height is collected over the whole line, since the
                // tallest child may stand anywhere in it.
                QCOMPARE(g.y(), lineTop + lineHeight + lineSpacing);
                // It broke because it would not have fitted after the previous one.
                QVERIFY(previous->geometry().right() + 1 + spacing + g.width() > width);
                lineTop = g.y();
                lineHeight = 0;
                ++lines;
            }
            // A child that opens a line is not checked against the width here, which is what lets
            // a child wider than the area pass.
            QCOMPARE(g.x(), 0);
        }
        lineHeight = std::max(lineHeight, g.height());
        previous = child;
    }
    // Without at least one break, the checks on line starts would never have run.
    QVERIFY(lines > 1);
}

QRect geometryIn(const QWidget *widget, const QWidget *ancestor)
{
    // The widget must be a descendant of the ancestor, as mapTo() requires. Tests use the result
    // to turn a widget's place into a point in the picture of the page.
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Starts from the default theme each time, so two pictures painted with different changes differ
// by those changes and nothing else.
SettingsTheme themeWith(const std::function<void(SettingsTheme &)> &change)
{
    SettingsTheme theme = SettingsTheme::defaultTheme();
    change(theme);
    return theme;
}

// The surfaces of the kit side by side, each with its name.
QList<SurfaceWidget *> surfaceSampler(Backdrop &page, const QColor &text)
{
    // Lays the samples out in a FlowLayout and returns them in sample order, already owned by the
    // page's widgets. The caller can still install a theme on a single surface before it takes the
    // picture.
    auto *area = new QWidget;
    auto *flow = new FlowLayout(16, 24, area);
    const QList<std::pair<QString, SurfaceStyle>> samples{
        {QStringLiteral("Karte 20"), SurfaceStyle::card(20)},
        {QStringLiteral("Karte (Thema)"), SurfaceStyle::themedCard()},
        {QStringLiteral("Legacy"), SurfaceStyle::legacy(10)},
        {QStringLiteral("Weiß (plainWhite)"), SurfaceStyle::plainWhite(10)},
        {QStringLiteral("Inline"), SurfaceStyle::inlineFill(10, false)},
        {QStringLiteral("Inline betont"), SurfaceStyle::inlineFill(10, true)},
        {QStringLiteral("Glas 20"), SurfaceStyle::glass(20)},
        {QStringLiteral("Klares Glas 26"), SurfaceStyle::clearGlass(26)},
        {QStringLiteral("Leiste"), SurfaceStyle::bar()},
        {QStringLiteral("Glas-Kapsel"), SurfaceStyle::glassCapsule()},
    };
    QList<SurfaceWidget *> surfaces;
    for (const auto &[name, style] : samples) {
        auto *surface = new SurfaceWidget(style);
        // The object name is the key findSurface() looks for, so renaming a sample means changing
        // the tests that ask for it.
        surface->setObjectName(name);
        // Capsules are 40 high and the others 100; surfacesOnDark() computes its sample points
        // from these sizes.
        surface->setFixedSize(style.capsule ? QSize(180, 40) : QSize(180, 100));
        auto *inner = new QVBoxLayout(surface);
        inner->setContentsMargins(14, 10, 14, 10);
        inner->addWidget(label(name, TextStyle::Headline, text));
        flow->addWidget(surface);
        surfaces << surface;
    }
    page.column()->addWidget(area);
    return surfaces;
}

SurfaceWidget *findSurface(const QList<SurfaceWidget *> &surfaces, const QString &name)
{
    // The name has to match a sample exactly. The result goes straight into geometryIn() or a
    // theme installation, both of which need a real widget.
    for (SurfaceWidget *surface : surfaces) {
        if (surface->objectName() == name)
            return surface;
    }
    return nullptr;
}

// Paints a surface on a transparent image, so that the alpha read back is the surface's own and
// not a blend with a backdrop. The surface fills the image from edge to edge, so anything it would
// paint outside its rectangle, such as a shadow, is cut off.
QImage paintAlone(const SurfaceStyle &style, const SettingsTheme &theme, QSize size = QSize(60, 40))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Surface::paint(painter, QRectF(QPointF(0, 0), size), style, theme, QPalette());
    return image;
}

// Whether some pixel in `rect` has (nearly) `colour`: text is drawn in it somewhere.
bool drawsIn(const QImage &image, const QRect &rect, const QColor &colour, int tolerance)
{
    // bottom() and right() are inclusive, hence the <= in both loops. An empty rectangle has them
    // left of or above its start, so nothing is scanned and the answer is false.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (isNear(pixelAt(image, QPoint(x, y)), colour, tolerance))
                return true;
        }
    }
    return false;
}

// Every kind of settings row, as the settings screen stacks them in a card.
struct RowSampler {
    // Kept in stacking order, because settingsRows() compares each row with the one before it. The
    // rows belong to the card they are added to; these are plain pointers for the checks.
    QList<QWidget *> rows;
    // This pointer and the two below are null until fill() has run. They mark the rows whose
    // colours settingsRows() samples.
    SettingsButtonRow *prominent = nullptr;
    SettingsToggleRow *toggleOn = nullptr;
    SettingsStatusRow *status = nullptr;

    void fill(QVBoxLayout *body)
    {
        // Rows have to go through this helper: one added to the layout directly would be missing
        // from the list and break the check of the gaps between neighbours.
        const auto add = [&](QWidget *row) {
            body->addWidget(row);
            rows << row;
        };
        add(new SettingsNavigationRow(QStringLiteral("App Store Connect"), "key.fill", std::nullopt));
        add(new SettingsValueRow(QStringLiteral("Projektordner"), QStringLiteral("~/workspace"), std::nullopt, true));
        add(new SettingsValueRow(QStringLiteral("Version"), QStringLiteral("1.4.2 (87)"), Symbol("info.circle"), false));
        // settingsRows() expects this switch to be filled with the theme's accent, so it has to
        // start on and be given no colours. The Telemetrie row below passes orange and green in
        // the same places.
        toggleOn = new SettingsToggleRow(QStringLiteral("Status beim Start laden"),
                                         QStringLiteral("Fragt beim Start den Stand aller Apps bei App Store Connect ab."),
                                         "icloud", std::nullopt, std::nullopt, Binding<bool>::local(true));
        add(toggleOn);
        add(new SettingsToggleRow(QStringLiteral("Telemetrie"), std::nullopt, "chart.bar.fill", Colors::orange(),
                                  Colors::green(), Binding<bool>::local(false)));
        add(new SettingsSliderRow(QStringLiteral("Vorschaugröße"), "slider.horizontal.3", Binding<double>::local(1.25), 0.5,
                                  2, 0.25, QStringLiteral("klein"), QStringLiteral("groß"), {}));
        // The label's green is what settingsRows() searches for in the picture, to see that the
        // text keeps its own colour.
        status = new SettingsStatusRow(QStringLiteral("Kommandozeile"), "terminal", QStringLiteral("Installiert"),
                                       Colors::green(), {});
        add(status);
        add(new SettingsSelectionRow(QStringLiteral("🇩🇪"), QStringLiteral("Deutsch"), QStringLiteral("de-DE"), true,
                                     std::nullopt, {}));
        add(new SettingsSelectionRow(std::nullopt, QStringLiteral("Englisch (UK)"), std::nullopt, false, std::nullopt, {}));
        add(new SettingsButtonRow(QStringLiteral("Projekte neu einlesen"), "arrow.clockwise", std::nullopt, std::nullopt,
                                  false, {}));
        add(new SettingsButtonRow(QStringLiteral("Ausgeblendete Projekte zurücksetzen"), "trash", Colors::orange(),
                                  ButtonRole::Destructive, false, {}));
        // Destructive together with the flag true is the combination expected to be filled with
        // red; the destructive button before it passes false.
        prominent = new SettingsButtonRow(QStringLiteral("Alles zurücksetzen"), "trash", std::nullopt,
                                          ButtonRole::Destructive, true, {});
        add(prominent);
        add(new InfoRow("info.circle", QStringLiteral("Die Einstellungen gelten für alle Projekte.")));
    }
};

} // namespace

// Tests that take a picture first build the whole widget tree, then call shoot(), then
// TSN_VERIFY_LAYOUT, and read geometry and pixels last, since positions are only settled once the
// layout has run. surfaceFills() and surfaceRimFollowsTheTheme() need no page: they paint single
// surfaces with paintAlone(). Picture names differ between tests, and between the rows of
// settingsRows(), so no picture replaces another.
class GalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void symbols();
    void textStyles();
    void surfacesOnDark();
    void surfacesOnLight();
    void surfaceFills();
    void surfaceRimFollowsTheTheme();
    void flowLayout();
    void projectScroll();
    void sheetHeader();
    void settingsRows_data();
    void settingsRows();
    void settingsCards();
    void sharedComponents();
    void placeholderPane();
};

void GalleryTest::symbols()
{
    Backdrop page(false);
    Env<SettingsTheme>::install(&page, SettingsTheme::system(Colors::accent()));
    page.setFixedWidth(1000);
    auto *grid = new QWidget;
    auto *flow = new FlowLayout(8, 6, grid);
    QList<QWidget *> chips;
    // Runs over the whole glyph table, so a glyph added there shows up in the picture without a
    // change here.
    for (const SymbolGlyph &glyph : symbolGlyphs) {
        // The length is passed along because a string view need not end in a null character.
        const QString name = QString::fromLatin1(glyph.name.data(), qsizetype(glyph.name.size()));
        // Looks the glyph up again by its name instead of using the table entry, so every entry
        // has to be found through fromName(), whose result is dereferenced at once.
        QWidget *c = chip(*Symbol::fromName(name), name, Colors::label());
        c->setObjectName(name);
        flow->addWidget(c);
        chips << c;
    }
    page.column()->addWidget(grid);
    shoot(&page, QStringLiteral("kit-symbols"));
    TSN_VERIFY_LAYOUT(&page);
    // 8 and 6 repeat the arguments given to this test's FlowLayout and must follow them.
    verifyFlow(chips, grid->width(), 8, 6);
    for (const QWidget *c : chips)
        QCOMPARE(c->findChild<SymbolView *>()->size(), QSize(18, 18));
}

void GalleryTest::textStyles()
{
    Backdrop page(true);
    // The order matters: the checks below expect that no label is higher than the one before it,
    // so a new style belongs at its place by size.
    const QList<std::pair<QString, TextStyle>> styles{
        {QStringLiteral("Large Title"), TextStyle::LargeTitle}, {QStringLiteral("Title"), TextStyle::Title},
        {QStringLiteral("Title 2"), TextStyle::Title2},         {QStringLiteral("Title 3"), TextStyle::Title3},
        {QStringLiteral("Headline"), TextStyle::Headline},      {QStringLiteral("Body"), TextStyle::Body},
        {QStringLiteral("Callout"), TextStyle::Callout},        {QStringLiteral("Subheadline"), TextStyle::Subheadline},
        {QStringLiteral("Footnote"), TextStyle::Footnote},      {QStringLiteral("Caption"), TextStyle::Caption},
        {QStringLiteral("Caption 2"), TextStyle::Caption2},
    };
    QList<QLabel *> labels;
    page.column()->setSpacing(4);
    for (const auto &[name, style] : styles) {
        labels << label(name + QStringLiteral(" – Medien und Metadaten für alle deine Xcode-Projekte"), style, Qt::white);
        page.column()->addWidget(labels.last());
    }
    shoot(&page, QStringLiteral("kit-text-styles"));
    TSN_VERIFY_LAYOUT(&page);
    for (qsizetype i = 1; i < labels.size(); ++i) {
        // Neighbouring styles may come out equally high, so only a growing height fails.
        QVERIFY(labels[i]->height() <= labels[i - 1]->height());
        QCOMPARE(labels[i]->y(), labels[i - 1]->geometry().bottom() + 1 + 4);
    }
}

void GalleryTest::surfacesOnDark()
{
    Backdrop page(true);
    // Room for four surfaces of 180 with three gaps of 16, plus 48 around them. The ten samples
    // thus form lines of four, four and two, and the shadow checks below rely on the free space
    // beneath the first line.
    page.setFixedWidth(4 * 180 + 3 * 16 + 48);
    const QList<SurfaceWidget *> surfaces = surfaceSampler(page, Qt::white);
    // Installing a theme on one surface leaves its neighbours as they are. This has to happen
    // before shoot(), which takes the picture.
    Env<SettingsTheme>::install(findSurface(surfaces, QStringLiteral("Karte (Thema)")),
                                themeWith([](SettingsTheme &t) { t.cardCornerRadius = 24; }));
    Env<SettingsTheme>::install(findSurface(surfaces, QStringLiteral("Legacy")),
                                themeWith([](SettingsTheme &t) { t.legacySurface = LegacyCardSurface::PlainWhite; }));
    // No check reads this surface; the tint is there to be looked at in the saved picture.
    Env<SettingsTheme>::install(findSurface(surfaces, QStringLiteral("Klares Glas 26")),
                                themeWith([](SettingsTheme &t) { t.glassTint = QColor(0, 200, 180, 50); }));
    const QImage image = shoot(&page, QStringLiteral("kit-surfaces-dark"));
    TSN_VERIFY_LAYOUT(&page);
    const QColor backdrop = page.colour();

    // The card's rounded corner shows the backdrop; its edge and fill do not.
    const QRect card = geometryIn(findSurface(surfaces, QStringLiteral("Karte 20")), &page);
    // With a radius of 20 the corner's arc is centred 20 in from both edges. The pixel at (1, 1)
    // is about 26 away from that centre, so it lies outside the card. The tolerance of 6 leaves
    // room for the shadow there.
    QVERIFY(isNear(pixelAt(image, card.topLeft() + QPoint(1, 1)), backdrop, 6));
    QVERIFY(!isNear(pixelAt(image, QPoint(card.center().x(), card.top())), backdrop, 20));
    // The fill is faint, so the threshold is a mere 3, against 20 for the edge above.
    QVERIFY(!isNear(pixelAt(image, card.center()), backdrop, 3));
    // Its shadow falls below (offset 4 down), fades out, and barely rises above.
    const QColor below = pixelAt(image, QPoint(card.center().x(), card.bottom() + 5));
    // Both samples are the fifth pixel outside the card, one below and one above, so a difference
    // between them comes from the shadow's offset.
    const QColor above = pixelAt(image, QPoint(card.center().x(), card.top() - 5));
    QVERIFY(below.lightness() < backdrop.lightness());
    QVERIFY(below.lightness() < above.lightness());
    // The next line of surfaces starts 25 below card.bottom(), as the line spacing is 24. A sample
    // at 22 is therefore still in the gap and shows the backdrop alone once the shadow has faded.
    QVERIFY(isNear(pixelAt(image, QPoint(card.center().x(), card.bottom() + 22)), backdrop, 1));

    // plainWhite and inline fills cast no shadow; the legacy card under a plainWhite
    // theme is drawn as plainWhite.
    for (const QString &name : {QStringLiteral("Weiß (plainWhite)"), QStringLiteral("Inline"), QStringLiteral("Legacy")}) {
        const QRect flat = geometryIn(findSurface(surfaces, name), &page);
        // The tolerance is 0 because without a shadow the pixel has to be the backdrop colour
        // itself; even a very weak shadow would fail here.
        QVERIFY2(isNear(pixelAt(image, QPoint(flat.center().x(), flat.bottom() + 4)), backdrop, 0), qPrintable(name));
    }
    const QRect legacy = geometryIn(findSurface(surfaces, QStringLiteral("Legacy")), &page);
    const QRect plain = geometryIn(findSurface(surfaces, QStringLiteral("Weiß (plainWhite)")), &page);
    // Both surfaces are 180 × 100, so the same offset hits the same spot in each, and the colours
    // have to agree exactly. It works because the Legacy sample got the PlainWhite theme above.
    QCOMPARE(pixelAt(image, legacy.topLeft() + QPoint(40, 60)), pixelAt(image, plain.topLeft() + QPoint(40, 60)));

    // A capsule's radius is half its height.
    const QRect capsule = geometryIn(findSurface(surfaces, QStringLiteral("Glas-Kapsel")), &page);
    QCOMPARE(capsule.height(), 40);
    // The radius is 20 here. (3, 3) is about 24 from the arc's centre at (20, 20) and so outside,
    // while (20, 2) and (2, 20) are 18 from it and so inside.
    QVERIFY(isNear(pixelAt(image, capsule.topLeft() + QPoint(3, 3)), backdrop, 8));
    QVERIFY(!isNear(pixelAt(image, capsule.topLeft() + QPoint(20, 2)), backdrop, 8));
    QVERIFY(!isNear(pixelAt(image, capsule.topLeft() + QPoint(2, 20)), backdrop, 8));
}

void GalleryTest::surfacesOnLight()
{
    Backdrop page(false);
    page.setFixedWidth(4 * 180 + 3 * 16 + 48);
    Env<SettingsTheme>::install(&page, SettingsTheme::system(Colors::accent()));
    const QList<SurfaceWidget *> surfaces = surfaceSampler(page, Colors::label());
    const QImage image = shoot(&page, QStringLiteral("kit-surfaces-light"));
    TSN_VERIFY_LAYOUT(&page);

    // The bar material is nearly opaque window colour.
    const QRect bar = geometryIn(findSurface(surfaces, QStringLiteral("Leiste")), &page);
    // The point (170, 90) in the 180 × 100 bar is right of the caption, whose area ends 14 before
    // the edge, so no glyph can fall on it.
    QVERIFY(isNear(pixelAt(image, bar.topLeft() + QPoint(170, 90)), page.palette().color(QPalette::Window), 2));
    QVERIFY(isNear(pixelAt(image, bar.topLeft() + QPoint(0, 0)), page.palette().color(QPalette::Window), 2));
}

void GalleryTest::surfaceFills()
{
    SettingsTheme theme = SettingsTheme::defaultTheme();
    // A strong green that no neutral fill could produce, so a match shows that the fill comes from
    // the theme.
    theme.inlineSurfaceBase = QColor(10, 200, 90);
    // Inline fills: inlineSurfaceBase at 0.08, emphasized at 0.14, no rim.
    for (const auto &[emphasized, alpha] : {std::pair{false, 20}, std::pair{true, 36}}) {
        const QImage image = paintAlone(SurfaceStyle::inlineFill(8, emphasized), theme);
        // The centre, the top edge and the left edge of the 60 × 40 image. Equal alpha at all
        // three is what shows that there is no rim.
        for (const QPoint point : {QPoint(30, 20), QPoint(30, 0), QPoint(0, 20)}) {
            const QColor pixel = pixelAt(image, point);
            // The expected values are the opacities on a scale of 255: 0.08 × 255 = 20.4 gives 20,
            // and 0.14 × 255 = 35.7 gives 36.
            QCOMPARE(pixel.alpha(), alpha);
            // The alpha is dropped before comparing. At an alpha of 20 a premultiplied channel has
            // so few steps that one of them is worth about 13 after conversion, so rounding alone
            // can shift a channel by about 6.
            QVERIFY(isNear(QColor(pixel.rgb()), QColor(10, 200, 90), 6));
        }
        QCOMPARE(pixelAt(image, QPoint(0, 0)).alpha(), 0); // rounded corner
    }
    // plainWhite: white at 0.06 inside a white rim at 0.1.
    const QImage plain = paintAlone(SurfaceStyle::plainWhite(10), theme);
    // 0.06 × 255 = 15.3, stored as 15. The rim is painted in addition to the fill, so the edge has
    // to be more opaque than the centre.
    QCOMPARE(pixelAt(plain, QPoint(30, 20)).alpha(), 15);
    QVERIFY(pixelAt(plain, QPoint(30, 0)).alpha() > pixelAt(plain, QPoint(30, 20)).alpha());

    // The themed card is the material card at the theme's radius, exactly.
    theme.cardCornerRadius = 24;
    QCOMPARE(paintAlone(SurfaceStyle::themedCard(), theme, QSize(120, 80)),
             paintAlone(SurfaceStyle::card(24), theme, QSize(120, 80)));
    // A radius of 16 has to give a different picture. Otherwise the equality above would also hold
    // if the radius had no effect at all.
    QVERIFY(paintAlone(SurfaceStyle::themedCard(), theme, QSize(120, 80))
            != paintAlone(SurfaceStyle::card(16), theme, QSize(120, 80)));
    // A radius larger than the shape allows becomes a capsule, never a broken path.
    QCOMPARE(Surface::cornerRadius(SurfaceStyle::card(50), theme, QSizeF(100, 30)), 15.0);
    // Half of the shorter side, 30 / 2 = 15, is the limit for the card asking for 50 and the
    // radius of the capsule alike.
    QCOMPARE(Surface::cornerRadius(SurfaceStyle::glassCapsule(), theme, QSizeF(100, 30)), 15.0);
}

void GalleryTest::surfaceRimFollowsTheTheme()
{
    const SettingsTheme base = SettingsTheme::defaultTheme();
    // Samples the middle of the top and bottom edges of a 120 × 80 card, where the rounded corners
    // of 16 play no part.
    const auto rim = [](const SettingsTheme &theme) {
        const QImage image = paintAlone(SurfaceStyle::card(16), theme, QSize(120, 80));
        return std::pair{pixelAt(image, QPoint(60, 0)), pixelAt(image, QPoint(60, 79))};
    };
    const auto [top, bottom] = rim(base);
    // One theme value changes at a time. A new accent may move the top of the rim and must leave
    // the bottom untouched, and a new highlightBase the other way round, so the untouched side is
    // compared exactly.
    const auto [redTop, redBottom] = rim(themeWith([](SettingsTheme &t) { t.accent = Qt::red; }));
    QVERIFY(redTop != top);
    QVERIFY(redTop.red() > top.red());
    QCOMPARE(redBottom, bottom);
    const auto [greenTop, greenBottom] = rim(themeWith([](SettingsTheme &t) { t.highlightBase = Qt::green; }));
    QCOMPARE(greenTop, top);
    QVERIFY(greenBottom != bottom);
}

void GalleryTest::flowLayout()
{
    Backdrop page(false);
    page.setFixedWidth(260 + 48);
    Env<SettingsTheme>::install(&page, SettingsTheme::system(Colors::accent()));
    auto *area = new QWidget;
    auto *flow = new FlowLayout(8, 6, area);
    // The order counts: the minimum width is compared with chips[8], the long entry. Anything
    // inserted before it moves that index.
    const QList<std::pair<Symbol, QString>> devices{
        {Symbol("iphone"), QStringLiteral("iPhone")},
        {Symbol("ipad"), QStringLiteral("iPad")},
        {Symbol("rectangle.on.rectangle"), QStringLiteral("iPhone Duo")},
        {Symbol("macbook"), QStringLiteral("Mac")},
        {Symbol("appletv"), QStringLiteral("Apple TV")},
        {Symbol("applewatch"), QStringLiteral("Apple Watch")},
        {Symbol("message"), QStringLiteral("iMessage")},
        {Symbol("photo"), QStringLiteral("Sonstige")},
        {Symbol("exclamationmark.triangle"), QStringLiteral("Ein Eintrag, der eine Zeile füllt")},
        {Symbol("checkmark.seal.fill"), QStringLiteral("fastlane")},
    };
    QList<QWidget *> chips;
    for (const auto &[symbol, text] : devices) {
        QWidget *c = chip(symbol, text, Colors::label());
        c->setObjectName(text);
        flow->addWidget(c);
        chips << c;
    }
    page.column()->addWidget(area);
    shoot(&page, QStringLiteral("kit-flow-layout"));
    TSN_VERIFY_LAYOUT(&page);
    verifyFlow(chips, area->width(), 8, 6);
    // The widest child sets the minimum width, so that it is never cut off.
    QCOMPARE(flow->minimumSize().width(), chips[8]->width());
    // The page has to grant exactly the height the layout asks for at the width it got, or the
    // last line would be cut off or leave a gap.
    QCOMPARE(area->height(), flow->heightForWidth(area->width()));
}

void GalleryTest::projectScroll()
{
    auto *away = new QWidget;
    auto *awayColumn = new QVBoxLayout(away);
    awayColumn->setContentsMargins(20, 20, 20, 20);
    awayColumn->addWidget(label(QStringLiteral("Glint Dash"), TextStyle::LargeTitle, Colors::label()));
    awayColumn->addWidget(label(QStringLiteral("de.demo.glintdash · 1.0.1"), TextStyle::Callout, Colors::secondaryLabel()));

    auto *tabs = new QWidget;
    // The Expanding policy is what the width check further down depends on, where the sticky part
    // has to fill the viewport.
    tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(16, 8, 16, 8);
    for (const QString &tab : {QStringLiteral("Medien"), QStringLiteral("Texte"), QStringLiteral("Automation"),
                               QStringLiteral("Agent")})
        tabRow->addWidget(new QPushButton(tab));
    // Keeps the buttons to the left, so the right end of the bar stays empty for the colour sample
    // taken there.
    tabRow->addStretch(1);

    // An orange far from the window colour, so that any row showing through the bar would be
    // noticed.
    const QColor stripe(255, 149, 0);
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(20, 12, 20, 12);
    // 40 rows of at least 28 make 1120, more than enough beyond the 360 high window to scroll to
    // 500 without being stopped at the end.
    for (int i = 0; i < 40; ++i) {
        auto *row = new QLabel(QStringLiteral("Zeile %1").arg(i + 1));
        row->setMinimumHeight(28);
        // A label leaves its background unpainted by default; without this line the stripe colour
        // set below would not appear.
        row->setAutoFillBackground(true);
        QPalette palette = row->palette();
        palette.setColor(QPalette::Window, stripe);
        row->setPalette(palette);
        rows->addWidget(row);
    }

    ProjectScroll scroll(away, tabs, content);
    scroll.resize(480, 360);
    shoot(&scroll, QStringLiteral("kit-project-scroll-top"));
    TSN_VERIFY_LAYOUT(&scroll);
    // Read while still scrolled to the top, where the header lies directly below the part that
    // scrolls away. This has to come before the scroll bar is moved.
    QCOMPARE(scroll.header()->y(), away->height());
    QCOMPARE(scroll.sticky()->width(), scroll.viewport()->width()); // an expanding sticky part fills the bar

    scroll.verticalScrollBar()->setValue(500);
    const QImage pinned = shoot(&scroll, QStringLiteral("kit-project-scroll-pinned"));
    TSN_VERIFY_LAYOUT(&scroll);
    QVERIFY(scroll.isHeaderPinned());
    // Over the orange rows the bar shows its own colour and nothing of them.
    const QColor expected = scroll.palette().color(QPalette::Window);
    const QPoint overRows(scroll.viewport()->width() - 30, 3); // right of the tabs, above the rows' margin
    QVERIFY(isNear(pixelAt(pinned, overRows), expected, 3));
    // The divider closes the bar at its bottom, across the full width.
    const int dividerY = scroll.header()->height() - 1;
    QVERIFY(!isNear(pixelAt(pinned, QPoint(2, dividerY)), expected, 3));
    // Comparing both ends with each other shows that the line runs through without fixing its
    // colour here.
    QCOMPARE(pixelAt(pinned, QPoint(2, dividerY)), pixelAt(pinned, QPoint(scroll.viewport()->width() - 2, dividerY)));
}

void GalleryTest::sheetHeader()
{
    SheetDialog sheet("location.circle.fill", QStringLiteral("Fake-Standort im Simulator"),
                      QStringLiteral("Tipp auf die Karte oder gib Koordinaten ein, dann im Simulator setzen."), nullptr);
    sheet.bodyLayout()->addWidget(new Divider);
    auto *body = new QWidget;
    body->setMinimumSize(580, 160);
    sheet.bodyLayout()->addWidget(body);
    const QImage image = shoot(&sheet, QStringLiteral("kit-sheet-header"));
    TSN_VERIFY_LAYOUT(&sheet);

    const auto *icon = sheet.header()->findChild<SymbolView *>();
    const QList<QLabel *> texts = sheet.header()->findChildren<QLabel *>();
    // Guards the two indexes below. The header may hold no further QLabel, and the title has to
    // come before its caption among the children.
    QCOMPARE(texts.size(), 2);
    const QLabel *title = texts[0];
    const QLabel *caption = texts[1];
    const QRect iconRect = geometryIn(icon, &sheet);
    const QRect close = geometryIn(sheet.closeButton(), &sheet);

    // Inset by the standard margin, items 12 apart, title 2 above its caption.
    QCOMPARE(iconRect.left(), 16);
    // right() is inclusive: in a sheet 612 wide, the button's last column would be 612 - 1 - 16 =
    // 595.
    QCOMPARE(close.right(), sheet.width() - 1 - 16);
    QCOMPARE(geometryIn(title, &sheet).left(), iconRect.right() + 1 + 12);
    QCOMPARE(geometryIn(caption, &sheet).top(), geometryIn(title, &sheet).bottom() + 1 + 2);
    // A minimum distance, because spare width may open up between the texts and the button.
    QVERIFY(close.left() >= geometryIn(caption, &sheet).right() + 1 + 12);
    // The icon takes its size from the Title2 font although the title itself is set in Headline,
    // and the close button's icon follows the same size.
    QCOMPARE(icon->symbolSize(), Symbols::sizeFor(Fonts::style(TextStyle::Title2)));
    QCOMPARE(sheet.closeButton()->iconSize(), QSize(icon->symbolSize(), icon->symbolSize()));
    QCOMPARE(title->font(), Fonts::style(TextStyle::Headline));
    QCOMPARE(caption->font(), Fonts::style(TextStyle::Caption));
    QCOMPARE(caption->palette().color(QPalette::WindowText), Colors::secondaryLabel(&sheet));
    // The icon is in the accent colour, centred on the row.
    QVERIFY(isNear(pixelAt(image, iconRect.center()), Colors::accent(&sheet), 40)
            || isNear(pixelAt(image, iconRect.center() + QPoint(0, iconRect.height() / 4)), Colors::accent(&sheet), 40));
    // Centres are whole numbers, so an even height next to an odd one can be off by one.
    QVERIFY(std::abs(iconRect.center().y() - close.center().y()) <= 1);
}

void GalleryTest::settingsRows_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("dark") << true << 1.0;
    QTest::newRow("light") << false << 1.0;
    QTest::newRow("dark, scale 1.25") << true << 1.25;
}

void GalleryTest::settingsRows()
{
    QFETCH(bool, dark);
    QFETCH(qreal, scale);
    Backdrop page(dark);
    page.setFixedWidth(560);
    SettingsTheme theme = dark ? SettingsTheme::defaultTheme() : SettingsTheme::system(Colors::accent());
    // The scale is set on the theme before it is installed, and the page has its theme before any
    // row is added to it.
    theme.metricScale = scale;
    Env<SettingsTheme>::install(&page, theme);
    auto *card = new SettingsSectionCard(QStringLiteral("Allgemein"), Symbol("gearshape"), SettingsCardStyle::Auto);
    RowSampler sampler;
    sampler.fill(card->bodyLayout());
    page.column()->addWidget(card);
    // Gives each data row its own file: kit-settings-rows-dark, -light and -dark-scaled. The
    // comparison with 1 is exact because the scales are literals from the table.
    const QString name = QStringLiteral("kit-settings-rows-%1%2")
                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                  scale == 1 ? QString() : QStringLiteral("-scaled"));
    const QImage image = shoot(&page, name);
    TSN_VERIFY_LAYOUT(&page);

    // The rows are 20 × scale apart, each spanning the body's width, none squeezed (their
    // fonts were in place before the window took its size).
    const int gap = qRound(20 * scale);
    for (const QWidget *row : sampler.rows)
        QVERIFY2(row->height() >= row->minimumSizeHint().height(), row->metaObject()->className());
    for (qsizetype i = 1; i < sampler.rows.size(); ++i) {
        // All rows lie in the same card body, so their y values can be compared directly. At scale
        // 1.25 the gap is 20 × 1.25 = 25.
        QCOMPARE(sampler.rows[i]->y(), sampler.rows[i - 1]->geometry().bottom() + 1 + gap);
        QCOMPARE(sampler.rows[i]->width(), sampler.rows[0]->width());
    }
    // A prominent destructive button is filled red across the full width.
    const QRect prominent = geometryIn(sampler.prominent, &page);
    // Sampled 8 in from both ends at half height, away from the rounded corners, so red at both
    // points shows that the fill spans the width.
    QVERIFY(isNear(pixelAt(image, QPoint(prominent.left() + 8, prominent.center().y())), Colors::red(), 2));
    QVERIFY(isNear(pixelAt(image, QPoint(prominent.right() - 8, prominent.center().y())), Colors::red(), 2));
    // A switch that is on is filled with the accent.
    const Switch *on = sampler.toggleOn->toggle();
    // The switch has to end flush with the right edge of its row.
    QCOMPARE(on->x() + on->width(), sampler.toggleOn->width());
    const QRect track = geometryIn(on, &page);
    QVERIFY(isNear(pixelAt(image, QPoint(track.left() + 5, track.center().y())), theme.accent, 2));
    // Texts inside the rows are painted in their own colours, not the button text colour.
    QVERIFY(drawsIn(image, geometryIn(sampler.status->statusLabel(), &page), Colors::green(), 12));
}

void GalleryTest::settingsCards()
{
    Backdrop page(true);
    page.setFixedWidth(980);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(24);
    page.column()->addLayout(columns);
    const auto addColumn = [&] {
        auto *column = new QVBoxLayout;
        column->setSpacing(12);
        // Equal stretch factors give both columns the same width. The column is in the page's
        // layout before it is returned, so callers only fill it.
        columns->addLayout(column, 1);
        return column;
    };

    // Glass, and legacy under both legacy surfaces.
    QVBoxLayout *left = addColumn();
    auto *glass = new SettingsSectionCard(QStringLiteral("Projekte"), Symbol("folder"), SettingsCardStyle::Glass);
    glass->bodyLayout()->addWidget(new SettingsValueRow(QStringLiteral("Projektordner"), QStringLiteral("~/workspace"),
                                                        std::nullopt, true));
    left->addWidget(glass);
    // Neither this card nor the page gets a theme, so it shows what the legacy style looks like by
    // default; the shadow check below depends on that.
    auto *material = new SettingsSectionCard(QStringLiteral("Material"), Symbol("paintbrush"), SettingsCardStyle::Legacy);
    material->bodyLayout()->addWidget(new InfoRow("info.circle", QStringLiteral("Legacy-Oberfläche „material“.")));
    left->addWidget(material);
    auto *plain = new SettingsSectionCard(QStringLiteral("Weiß"), std::nullopt, SettingsCardStyle::Legacy);
    plain->bodyLayout()->addWidget(new InfoRow("info.circle", QStringLiteral("Legacy-Oberfläche „plainWhite“.")));
    SettingsTheme plainTheme = SettingsTheme::defaultTheme();
    plainTheme.legacySurface = LegacyCardSurface::PlainWhite;
    // Installed on this card alone, so the material card in the same column keeps its shadow.
    Env<SettingsTheme>::install(plain, plainTheme);
    left->addWidget(plain);
    left->addStretch(1);

    // Accordions: open and closed, glass and legacy.
    QVBoxLayout *right = addColumn();
    // A factory and not a finished widget: the four accordions share it, and a widget can have one
    // parent at a time, so each call builds new rows.
    const auto body = [] {
        auto *rows = new QWidget;
        auto *column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(20);
        column->addWidget(new SettingsToggleRow(QStringLiteral("Vor dem Hochladen fragen"), std::nullopt, "icloud.and.arrow.up",
                                                std::nullopt, std::nullopt, Binding<bool>::local(true)));
        column->addWidget(new InfoRow("info.circle", QStringLiteral("Gilt für alle Sprachen.")));
        return rows;
    };
    // Filled in the order glass open, glass closed, legacy open, legacy closed. The checks at the
    // end use these positions: 1 and 3 for closed, 0 and 2 for open.
    QList<SettingsAccordionCard *> accordions;
    for (const auto &[style, open] : {std::pair{SettingsCardStyle::Glass, true}, std::pair{SettingsCardStyle::Glass, false},
                                      std::pair{SettingsCardStyle::Legacy, true}, std::pair{SettingsCardStyle::Legacy, false}}) {
        auto *accordion = new SettingsAccordionCard(open ? QStringLiteral("Hochladen") : QStringLiteral("Erweitert"),
                                                    Symbol("icloud.and.arrow.up"), style, Binding<bool>::local(open), body);
        right->addWidget(accordion);
        accordions << accordion;
    }
    // Takes up the spare height, so the accordions keep their natural one. Stretched, a closed
    // accordion would fail the exact height check below.
    right->addStretch(1);
    const QImage image = shoot(&page, QStringLiteral("kit-settings-cards"));
    TSN_VERIFY_LAYOUT(&page);
    const QColor backdrop = page.colour();

    // The plainWhite header is a faint white strip; its body casts no shadow.
    const QRect plainHeader = geometryIn(plain->headerSurface(), &page);
    const QColor strip = pixelAt(image, QPoint(plainHeader.center().x(), plainHeader.top() + 4));
    QVERIFY(strip.lightness() > backdrop.lightness());
    // The upper bound is what makes the strip faint: a solid white would be far more than 20
    // lighter than the dark backdrop.
    QVERIFY(strip.lightness() < backdrop.lightness() + 20);
    const QRect plainBody = geometryIn(plain->bodySurface(), &page);
    QVERIFY(isNear(pixelAt(image, QPoint(plainBody.center().x(), plainBody.bottom() + 4)), backdrop, 0));
    // The material body does cast one.
    const QRect materialBody = geometryIn(material->bodySurface(), &page);
    QVERIFY(pixelAt(image, QPoint(materialBody.center().x(), materialBody.bottom() + 5)).lightness()
            < backdrop.lightness());
    // A closed accordion shows nothing below its header strip.
    for (const SettingsAccordionCard *accordion : {accordions[1], accordions[3]}) {
        const QRect header = geometryIn(accordion->headerSurface(), &page);
        // The 8 is what the closed card adds to its header strip in total, in the glass and the
        // legacy style alike.
        QCOMPARE(accordion->height(), header.height() + 8);
        QVERIFY(!accordion->bodySurface()->isVisible());
    }
    // An open one shows its body below it, 15 (glass) or 20 (legacy) points down.
    QCOMPARE(accordions[0]->bodySurface()->y(), accordions[0]->headerSurface()->geometry().bottom() + 1 + 15);
    QCOMPARE(accordions[2]->bodySurface()->y(), accordions[2]->headerSurface()->geometry().bottom() + 1 + 20);
}

void GalleryTest::sharedComponents()
{
    Backdrop page(false);
    page.setFixedWidth(720);
    auto *cardContent = new QWidget;
    auto *contentColumn = new QVBoxLayout(cardContent);
    // No margins of its own, so that cardContent->x() below measures the glass card's inset and
    // nothing else.
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->addWidget(label(QStringLiteral("Key-ID, Issuer-ID und die .p8-Datei aus App Store Connect."),
                                   TextStyle::Body, Colors::secondaryLabel()));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *open = new IconActionButton(QStringLiteral("Datei wählen"), "folder", std::nullopt, {});
    auto *remove = new IconActionButton(QStringLiteral("Entfernen"), "trash", ButtonRole::Destructive, {});
    buttons->addWidget(open);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    contentColumn->addLayout(buttons);
    auto *glassCard = new GlassCard(QStringLiteral("API-Key hinterlegen (.p8 + Secret)"), "key.fill", cardContent);
    page.column()->addWidget(glassCard);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    // The second tile has no note while its neighbours do. That makes the comparison of heights
    // meaningful, since the tile with less content has to be stretched to match.
    QList<StatTile *> statTiles{
        new StatTile(QStringLiteral("Screenshots"), QStringLiteral("42"), "photo", std::nullopt, QStringLiteral("3 Sprachen")),
        new StatTile(QStringLiteral("Live"), QStringLiteral("1.4.1"), "checkmark.seal.fill", Colors::green(), std::nullopt),
        new StatTile(QStringLiteral("In Prüfung"), QStringLiteral("1.5.0"), "hourglass", Colors::orange(),
                     QStringLiteral("seit 2 Tagen")),
    };
    for (StatTile *tile : statTiles)
        tiles->addWidget(tile);
    page.column()->addLayout(tiles);

    auto *badges = new QVBoxLayout;
    badges->setSpacing(8);
    // Only the first row is measured below: it has both a text and a position, so the gap between
    // its two chips can be checked. The others are there for the picture.
    QList<StepTargetBadges *> badgeRows{
        new StepTargetBadges(QStringLiteral("Einstellungen"), NormPoint{0.5, 0.25}),
        new StepTargetBadges(QStringLiteral("Weiter"), std::nullopt),
        new StepTargetBadges(QString(), NormPoint{0.125, 0.9}),
        new StepTargetBadges(QString(), std::nullopt),
    };
    for (StepTargetBadges *row : badgeRows)
        badges->addWidget(row);
    page.column()->addLayout(badges);
    const QImage image = shoot(&page, QStringLiteral("kit-shared-components"));
    TSN_VERIFY_LAYOUT(&page);
    const QColor backdrop = page.colour();

    // Tiles with and without a note are equally high, and share the row.
    QCOMPARE(statTiles[0]->height(), statTiles[1]->height());
    QCOMPARE(statTiles[1]->height(), statTiles[2]->height());
    // The glass card's content starts 20 in, 12 below the title.
    QCOMPARE(cardContent->x(), 20);
    // A chip is a capsule of the accent at 0.12 over the backdrop.
    const QRect chip = geometryIn(badgeRows[0]->labelChip(), &page);
    const QColor accent = Colors::accent(&page);
    // Blends by hand what painting at 0.12 over an opaque backdrop yields: 0.88 of the backdrop
    // plus 0.12 of the accent per channel. A channel at 1.0 under an accent of 0.0 becomes 0.88.
    const QColor expected = QColor::fromRgbF(backdrop.redF() * 0.88f + accent.redF() * 0.12f,
                                             backdrop.greenF() * 0.88f + accent.greenF() * 0.12f,
                                             backdrop.blueF() * 0.88f + accent.blueF() * 0.12f);
    // The straight top edge of a capsule begins half its height in from the left, and one pixel
    // down is still above the text. The chip's top left pixel lies outside the curve and has to
    // show the backdrop.
    QVERIFY(isNear(pixelAt(image, QPoint(chip.left() + chip.height() / 2, chip.top() + 1)), expected, 3));
    QVERIFY(isNear(pixelAt(image, chip.topLeft()), backdrop, 3)); // rounded off
    QCOMPARE(badgeRows[0]->positionChip()->x(), badgeRows[0]->labelChip()->geometry().right() + 1 + 8);
}

void GalleryTest::placeholderPane()
{
    Backdrop page(true);
    // The page is wider than the card may become, so the card has to stop at its maximum width and
    // be centred in what remains.
    page.setFixedSize(900, 520);
    Env<SettingsTheme>::install(&page, SettingsTheme::defaultTheme());
    auto *pane = new PlaceholderPane(
        "camera.viewfinder", QStringLiteral("Noch keine Shots"),
        {QStringLiteral("Starte den Recorder und tippe dich im Simulator zu dem Bildschirm, den du zeigen willst."),
         QStringLiteral("Jeder Tipp wird als Schritt gespeichert."),
         QStringLiteral("Mit „Ausführen“ entstehen die Screenshots in allen Sprachen.")});
    page.column()->addWidget(pane);
    const QImage image = shoot(&page, QStringLiteral("kit-placeholder-pane"));
    TSN_VERIFY_LAYOUT(&page);
    const QRect card = geometryIn(pane->card(), &page);
    QCOMPARE(card.width(), PlaceholderPane::maximumCardWidth);
    QVERIFY(std::abs(card.center().x() - geometryIn(pane, &page).center().x()) <= 1);
    // Each line gets the height its wrapped text needs, and the bullets start together.
    for (const SymbolLabel *line : pane->lineLabels()) {
        const QLabel *text = line->textLabel();
        // A wrapped label needs more height the narrower it is, so the height is compared with
        // what the text asks for at the width it really got. A smaller height would cut off its
        // last line.
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        QCOMPARE(geometryIn(line, &page).left(), geometryIn(pane->lineLabels().first(), &page).left());
    }
    // The glass lifts the card above the dark backdrop; the corner stays round.
    QVERIFY(pixelAt(image, card.center()).lightness() > page.colour().lightness());
    QVERIFY(isNear(pixelAt(image, card.topLeft() + QPoint(1, 1)), page.colour(), 8));
}

// The class is declared with Q_OBJECT in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(GalleryTest)
#include "tst_gallery.moc"
