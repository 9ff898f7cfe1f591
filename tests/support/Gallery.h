#pragma once
// Helpers of the interface gallery: render components offscreen, save them as PNGs in the
// build folder for a look, and read back pixels for the checks.
#include "tests/support/LayoutCheck.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <QWidget>
#include <QTest>

namespace tsn::test {

// The main() of a test whose windows outgrow the offscreen screen, 800 × 600 unless told
// otherwise: runs `Test` on one screen of `screen` size, by default 1600 × 1000, which
// holds a window of 1280 × 800 with room around it.
template <typename Test>
int execOnLargeScreen(int argc, char **argv, QSize screen = QSize(1600, 1000))
{
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/tsn-screens-XXXXXX.json"));
    const QByteArray layout = R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": )"
        + QByteArray::number(screen.width()) + R"(, "height": )" + QByteArray::number(screen.height()) + "}]}";
    if (!screens.open() || screens.write(layout) < 0)
        return 1;
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// Registers execOnLargeScreen<Test> as the main() of this source's test; a screen size may
// follow the test class.
#define TSN_TEST_MAIN_ON_LARGE_SCREEN(Test, ...)                                          \
    TSN_REGISTER_TEST_MAIN(([](int argc, char **argv) -> int {                           \
        return ::tsn::test::execOnLargeScreen<Test>(argc, argv __VA_OPT__(, ) __VA_ARGS__); \
    }))

// The room the main window gives a screen beside its sidebar, as the window opens (1180 ×
// 760 on a screen of 1600 × 1000) and at its least size (900 × 600). The screen tests lay
// their screens out in it; the projects walk holds it to the real window.
inline constexpr QSize screenAreaAtOpening{899, 741};
inline constexpr QSize screenAreaAtLeast{619, 581};

// <build>/gallery, where the pictures go.
inline QString galleryFolder() { return buildDir() + QStringLiteral("/gallery"); }

// Lays out and shows `widget` offscreen, grabs it, saves <name>.png in the gallery
// folder and returns the picture.
inline QImage shoot(QWidget *widget, const QString &name)
{
    if (!widget->isVisible()) {
        if (!widget->testAttribute(Qt::WA_Resized))
            widget->adjustSize();
        // A window sizes itself for one line of a flow; give it the height its width needs.
        if (widget->hasHeightForWidth())
            widget->resize(widget->width(), std::max(widget->height(), widget->heightForWidth(widget->width())));
        widget->show();
    }
    if (!QTest::qWaitForWindowExposed(widget->window()))
        qWarning("gallery: %s was not exposed", qPrintable(name));
    QCoreApplication::processEvents();
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(galleryFolder());
    const QString path = galleryFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!image.save(path))
        qWarning("gallery: could not save %s", qPrintable(path));
    return image;
}

// Lays `screen` (a window of its own in the test) out in the room the main window gives a
// screen, as the window opens and at its least size; saves <name>-899.png and
// <name>-619.png and gives the layout problems at both sizes, each line led by the size.
// Leaves the screen at the least size.
inline QStringList layoutProblemsInWindowAreas(QWidget *screen, const QString &name)
{
    QStringList problems;
    for (const QSize area : {screenAreaAtOpening, screenAreaAtLeast}) {
        screen->resize(area);
        settleLayouts();
        shoot(screen, name + QLatin1Char('-') + QString::number(area.width()));
        for (const QString &problem : layoutProblems(screen))
            problems.append(QStringLiteral("%1 × %2: %3").arg(area.width()).arg(area.height()).arg(problem));
    }
    return problems;
}

// The sheets `window` has open: the visible windows whose parent lies in it, in the
// order the application holds them.
inline QList<QWidget *> sheetsOf(const QWidget *window)
{
    QList<QWidget *> sheets;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        const QWidget *owner = top->parentWidget();
        if (top != window && top->isVisible() && owner && owner->window() == window)
            sheets.append(top);
    }
    return sheets;
}

// The window as the user sees it: its picture and, over it, each sheet it has open, where
// the window system put the sheet, with the dimming a sheet gives its window.
inline QImage windowWithSheets(QWidget *window)
{
    QCoreApplication::processEvents();
    QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&picture);
    for (QWidget *top : sheetsOf(window)) {
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 40));
        painter.drawImage(top->geometry().topLeft() - window->geometry().topLeft(), top->grab().toImage());
    }
    return picture;
}

// The layout problems of `window` and of each sheet it has open, each line led by the
// size of the window and the class of the window or sheet it was found in.
inline QStringList windowLayoutProblems(QWidget *window)
{
    QStringList problems;
    for (QWidget *shown : QList<QWidget *>{window} + sheetsOf(window)) {
        for (const QString &problem : layoutProblems(shown))
            problems.append(QStringLiteral("%1 × %2, %3: %4")
                                .arg(window->width())
                                .arg(window->height())
                                .arg(QString::fromLatin1(shown->metaObject()->className()), problem));
    }
    return problems;
}

// A plain backdrop like the screens': dark, with a dark palette (for the default theme's
// white texts), or light in the application's palette. Its layout holds the components,
// 24 points from the edges.
class Backdrop : public QWidget {
public:
    static QColor darkColour() { return QColor(28, 28, 30); }

    explicit Backdrop(bool dark, QWidget *parent = nullptr)
        : QWidget(parent), m_colour(dark ? darkColour() : palette().color(QPalette::Window))
    {
        if (dark)
            setPalette(darkPalette());
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(24);
    }

    static QPalette darkPalette()
    {
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(44, 44, 46));
        palette.setColor(QPalette::Base, QColor(30, 30, 32));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::Button, QColor(58, 58, 60));
        palette.setColor(QPalette::ButtonText, Qt::white);
        return palette;
    }

    QColor colour() const { return m_colour; }
    QVBoxLayout *column() const { return static_cast<QVBoxLayout *>(layout()); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// Colour distance per channel, for anti-aliased and blended pixels.
inline bool isNear(QColor actual, QColor expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

inline QColor pixelAt(const QImage &image, QPoint point) { return QColor::fromRgba(image.pixel(point)); }

} // namespace tsn::test
