// The about window's content: its facts and their fallbacks, its layout, its links, and
// a picture of it in the gallery.
#include "app/kit/ClickNotice.h"
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/shell/AboutView.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"
#include "tests/fakes/RecordingDesktop.h"

#include <QLabel>
#include <QTest>

using namespace tsn;
using namespace tsn::test;
using namespace Qt::StringLiterals;

namespace {
// Gives the widget's place in the coordinates of `ancestor`, which has to be one of its parents.
// QRect's bottom() and right() are the last pixel inside, so the distance to a neighbour needs a +
// 1.
QRect geometryIn(const QWidget *widget, const QWidget *ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}
} // namespace

// The tests compare the view with the static functions of AboutView and with AppLinks. Clicks go
// to a recording desktop, so no browser or mail program starts.
class AboutViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void facts_data();
    void facts();
    void showsTheProgramsFacts();
    void layoutAndFallbackIcon();
    void applicationIconFillsTheFrame();
    void linksOpenTheirAddresses();
    void linkWithoutAProgramSaysSo();

private:
    // Shared by all tests of the class, so cleanup empties its list and lets it open addresses
    // again.
    RecordingDesktop m_desktop;
};

void AboutViewTest::cleanup()
{
    // The window icon belongs to the whole application. Left in place, the red one would also show
    // in later tests and hide the fallback symbol.
    QGuiApplication::setWindowIcon(QIcon());
    m_desktop.opened.clear();
    m_desktop.opens = true;
}

void AboutViewTest::facts_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QStringList>("expected"); // name, version, build, copyright
    // Taken from the function itself, so the table does not repeat the text. That it is not blank
    // is checked in facts().
    const QString fallbackCopyright = AboutView::copyrightLine({});
    QTest::newRow("all given") << QVariantMap{{u"CFBundleName"_s, u"Tessarin"_s},
                                              {u"CFBundleShortVersionString"_s, u"1.4.0"_s},
                                              {u"CFBundleVersion"_s, u"88"_s},
                                              {u"NSHumanReadableCopyright"_s, u"© 2026 Beispiel"_s}}
                               << QStringList{u"Tessarin"_s, u"1.4.0"_s, u"88"_s, u"© 2026 Beispiel"_s};
    QTest::newRow("no build, no copyright")
        << QVariantMap{{u"CFBundleShortVersionString"_s, u"1.4.0"_s}}
        << QStringList{u"Tessarin Studio"_s, u"1.4.0"_s, u"2"_s, fallbackCopyright};
    // Values of another type count as missing and are not converted: the number 1.5 gives the
    // version "0.2.0", not "1.5".
    QTest::newRow("values that are not text") << QVariantMap{{u"CFBundleName"_s, 7},
                                                             {u"CFBundleShortVersionString"_s, 1.5},
                                                             {u"CFBundleVersion"_s, 3},
                                                             {u"NSHumanReadableCopyright"_s, QStringList{u"x"_s}}}
                                              << QStringList{u"Tessarin Studio"_s, u"0.2.0"_s, u"2"_s, fallbackCopyright};
    QTest::newRow("nothing") << QVariantMap{} << QStringList{u"Tessarin Studio"_s, u"0.2.0"_s, u"2"_s, fallbackCopyright};
}

void AboutViewTest::facts()
{
    QFETCH(QVariantMap, info);
    QFETCH(QStringList, expected);
    // The extra brackets keep the commas of the list from being read as separate arguments of the
    // macro.
    QCOMPARE((QStringList{AboutView::appName(info), AboutView::appVersion(info), AboutView::appBuild(info),
                          AboutView::copyrightLine(info)}),
             expected);
    QVERIFY(!AboutView::copyrightLine({}).trimmed().isEmpty());
}

void AboutViewTest::showsTheProgramsFacts()
{
    AboutView view(m_desktop);
    QCOMPARE(view.nameLabel()->text(), AboutView::appName());
    QCOMPARE(view.versionLabel()->text(), u"Version "_s + AboutView::appVersion() + u" ("_s + AboutView::appBuild() + u')');
    // Without an argument the functions give the program's own facts, which have to match the
    // values set by the build.
    QCOMPARE(AboutView::appVersion(), QStringLiteral(TSN_APP_VERSION));
    QCOMPARE(view.copyrightLabel()->text(), QStringLiteral(TSN_COPYRIGHT));
    QCOMPARE(view.taglineLabel()->text(), u"Medien und Metadaten für alle deine Xcode-Projekte."_s);
}

void AboutViewTest::layoutAndFallbackIcon()
{
    AboutView view(m_desktop);
    const QImage image = shoot(&view, u"shell-about"_s);
    TSN_VERIFY_LAYOUT(&view);

    // 360 wide, as high as the content needs: the window takes this size.
    QCOMPARE(view.size(), view.sizeHint());
    QCOMPARE(view.width(), 360);
    // The height follows from the width: at 360 the tagline wraps, and the layout has to count its
    // extra lines.
    QCOMPARE(view.sizeHint().height(), view.layout()->totalHeightForWidth(360));

    // Without an application icon: the aperture symbol, 48 points, in the tint, in a 72 frame.
    auto *symbol = qobject_cast<SymbolView *>(view.icon());
    // The cast gives null when the icon is another kind of widget. The check stops the test before
    // the pointer is used.
    QVERIFY(symbol);
    QCOMPARE(symbol->symbol(), Symbol("camera.aperture"));
    QCOMPARE(symbol->symbolSize(), Symbols::sizeFor(Fonts::system(48)));
    QCOMPARE(symbol->colour(), Colors::accent(&view));
    QCOMPARE(symbol->size(), QSize(72, 72));
    const QRect icon = geometryIn(symbol, &view);
    QCOMPARE(icon.top(), 32);
    // One pixel of play, because the centre of a rectangle is rounded to whole pixels: 360 wide
    // gives 179.
    QVERIFY(std::abs(icon.center().x() - view.rect().center().x()) <= 1);
    // The symbol does not fill its frame, so two points are tried: the centre and a point 18
    // pixels below it (72 / 4). One in the tint is enough.
    QVERIFY(isNear(pixelAt(image, icon.center() + QPoint(0, icon.height() / 4)), Colors::accent(&view), 60)
            || isNear(pixelAt(image, icon.center()), Colors::accent(&view), 60));

    // Stacked 12 apart, every line centred; the tagline wraps within the padding.
    QCOMPARE(geometryIn(view.nameLabel(), &view).top(), icon.bottom() + 1 + 12);
    QCOMPARE(view.nameLabel()->font(), Fonts::style(TextStyle::Title2, QFont::Bold));
    QCOMPARE(view.versionLabel()->font(), Fonts::style(TextStyle::Callout));
    QCOMPARE(view.copyrightLabel()->font(), Fonts::style(TextStyle::Caption));
    QCOMPARE(view.copyrightLabel()->palette().color(QPalette::WindowText), Colors::tertiaryLabel(&view));
    const QLabel *tagline = view.taglineLabel();
    QVERIFY(tagline->wordWrap());
    QVERIFY(tagline->alignment() & Qt::AlignHCenter);
    QVERIFY(geometryIn(tagline, &view).left() >= 32 && geometryIn(tagline, &view).right() < 360 - 32);
    // A wrapped label that gets less height than its width asks for would cut off its last line.
    QVERIFY(tagline->height() >= tagline->heightForWidth(tagline->width()));
    QCOMPARE(geometryIn(view.copyrightLabel(), &view).bottom(), view.height() - 1 - 32);

    // Two rows of links, centred, 14 apart; the second row in the caption font.
    const QList<QLabel *> links = view.links();
    QCOMPARE(links.size(), 5);
    QCOMPARE(geometryIn(links[1], &view).left(), geometryIn(links[0], &view).right() + 1 + 14);
    QCOMPARE(links[0]->font(), Fonts::style(TextStyle::Callout));
    QCOMPARE(links[2]->font(), Fonts::style(TextStyle::Caption));
    QVERIFY(geometryIn(links[2], &view).top() > geometryIn(links[0], &view).bottom());
    // The first two links form the upper row and the other three the lower one. Each row is
    // centred as a whole, so the middle between its first left and last right edge counts.
    for (const auto &row : {links.mid(0, 2), links.mid(2)}) {
        const int left = geometryIn(row.first(), &view).left();
        const int right = geometryIn(row.last(), &view).right();
        QVERIFY(std::abs((left + right) / 2 - view.rect().center().x()) <= 1);
    }
}

void AboutViewTest::applicationIconFillsTheFrame()
{
    // Much smaller than the frame and a single colour, so red in the corners proves that the icon
    // was enlarged to 72 by 72.
    QPixmap square(16, 16);
    square.fill(Qt::red);
    QGuiApplication::setWindowIcon(QIcon(square));
    AboutView view(m_desktop);
    const QImage image = shoot(&view, u"shell-about-icon"_s);
    TSN_VERIFY_LAYOUT(&view);
    QVERIFY(!qobject_cast<SymbolView *>(view.icon()));
    QCOMPARE(view.icon()->size(), QSize(72, 72));
    const QRect icon = geometryIn(view.icon(), &view);
    // Two opposite corners, each one pixel inside. An icon drawn at its own 16 pixels in the
    // middle would leave them without red.
    QCOMPARE(pixelAt(image, icon.topLeft() + QPoint(1, 1)), QColor(Qt::red));
    QCOMPARE(pixelAt(image, icon.bottomRight() - QPoint(1, 1)), QColor(Qt::red));
}

void AboutViewTest::linksOpenTheirAddresses()
{
    AboutView view(m_desktop);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Clicked in the order of links(). The recorded list is compared in order too, so two swapped
    // addresses would fail.
    for (QLabel *link : view.links())
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());

    QCOMPARE(m_desktop.opened, (QList<QUrl>{AppLinks::website(), AppLinks::support(), AppLinks::privacy(), AppLinks::terms(),
                                  AppLinks::imprint()}));
    QCOMPARE(AppLinks::support().scheme(), u"mailto"_s);
    QCOMPARE(AppLinks::website().scheme(), u"https"_s);
    for (const auto &[url, path] : {std::pair{AppLinks::privacy(), u"/de/privacy"_s},
                                    std::pair{AppLinks::terms(), u"/de/terms"_s},
                                    std::pair{AppLinks::imprint(), u"/de/imprint"_s}}) {
        QCOMPARE(url.path(), path);
        // The legal pages have to stay on the website's host. The test takes the host from the
        // website address, so a move needs no change here.
        QCOMPARE(url.host(), AppLinks::website().host());
    }
}

void AboutViewTest::linkWithoutAProgramSaysSo()
{
    m_desktop.opens = false;
    AboutView view(m_desktop);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // In the same order as view.links(), because the loop below pairs the two by index.
    const QList<QUrl> addresses{AppLinks::website(), AppLinks::support(), AppLinks::privacy(), AppLinks::terms(),
                                AppLinks::imprint()};
    for (qsizetype i = 0; i < view.links().size(); ++i) {
        QLabel *link = view.links().at(i);
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        // The macro below fills this list anew at each try, so once it passes, the list holds
        // exactly the one notice that is left.
        QList<ClickNotice *> notices;
        // The notice of the link before goes as the new one comes.
        QTRY_COMPARE((notices = view.findChildren<ClickNotice *>()).size(), 1);
        QCOMPARE(notices.first()->text(), Desktop::cannotOpenMessage(addresses.at(i)));
        // The notice has to hang on the link that was clicked, not on the window or the link
        // before.
        QCOMPARE(notices.first()->anchor(), link);
    }
}

QTEST_MAIN(AboutViewTest)
#include "tst_aboutview.moc"
