// The offline map: its projection, the camera it fits and reports, drags, wheel zooms
// and taps, and the views its raster renders (wrapping at the date line, nothing beyond
// the poles).
#include "app/platform/EquirectangularRaster.h"
#include "app/platform/MapCanvas.h"
#include "tests/support/Gallery.h"

#include <QSignalSpy>
#include <QWheelEvent>

using namespace tsn;

namespace {

bool near(double a, double b, double tolerance = 1e-9) { return std::abs(a - b) <= tolerance; }

void sendMouse(QWidget *widget, QEvent::Type type, QPointF point, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class MapCanvasTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void cameraWaitsForTheFirstSize();
    void projection();
    void dragPansAndReportsOnceWithoutATap();
    void wheelZoomKeepsThePlaceUnderThePointer();
    void rasterWrapsAndLeavesThePolesPlain();
    void blueMarbleIsEmbedded();

private:
    MapCanvas *m_map = nullptr;
};

void MapCanvasTest::init()
{
    m_map = new MapCanvas;
    m_map->resize(720, 360);
    m_map->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_map));
}

void MapCanvasTest::cleanup()
{
    delete m_map;
    m_map = nullptr;
}

void MapCanvasTest::cameraWaitsForTheFirstSize()
{
    MapCanvas map;
    QSignalSpy ended(&map, &MapCanvas::cameraChangeEnded);
    map.setCamera({37.3349, -122.009}, {0.05, 0.05}, true);
    QCOMPARE(map.region(), (GeoRegion{{37.3349, -122.009}, {0.05, 0.05}}));
    QVERIFY(!map.coordinateAt(QPointF(0, 0)));
    map.resize(400, 200);
    map.show();
    QTRY_COMPARE(ended.count(), 1);
    const GeoRegion region = ended.first().first().value<GeoRegion>();
    // 0.05° × 0.05° fit into 400 × 200: the height shows 0.05°, the width twice that.
    QVERIFY(near(region.span.latitudeDelta, 0.05) && near(region.span.longitudeDelta, 0.1));
    QVERIFY(near(region.centre.latitude, 37.3349) && near(region.centre.longitude, -122.009));
    QCOMPARE(region, map.region());
}

void MapCanvasTest::projection()
{
    m_map->setCamera({0, 0}, {180, 360}, false); // two pixels a degree
    QCOMPARE(m_map->region(), (GeoRegion{{0, 0}, {180, 360}}));
    QCOMPARE(m_map->pointFor({45, 90}), QPointF(540, 90));
    QCOMPARE(m_map->coordinateAt(QPointF(540, 90)), std::optional<GeoCoordinate>({45, 90}));

    // Across the date line the short way round, and longitudes stay within ±180°.
    m_map->setCamera({0, 179}, {18, 36}, false); // 20 pixels a degree
    QCOMPARE(m_map->pointFor({0, -179}), QPointF(400, 180));
    const std::optional<GeoCoordinate> east = m_map->coordinateAt(QPointF(400, 180));
    QVERIFY(east && near(east->longitude, -179));

    // Beyond a pole there is no coordinate.
    m_map->setCamera({89, 0}, {18, 36}, false);
    QVERIFY(m_map->coordinateAt(QPointF(360, 190)));
    QVERIFY(!m_map->coordinateAt(QPointF(360, 10)));
}

void MapCanvasTest::dragPansAndReportsOnceWithoutATap()
{
    m_map->setCamera({10, 20}, {18, 36}, false); // 20 pixels a degree
    QSignalSpy ended(m_map, &MapCanvas::cameraChangeEnded);
    QSignalSpy tapped(m_map, &MapCanvas::tapped);

    sendMouse(m_map, QEvent::MouseButtonPress, QPointF(300, 200), Qt::LeftButton);
    sendMouse(m_map, QEvent::MouseMove, QPointF(320, 190), Qt::LeftButton);
    sendMouse(m_map, QEvent::MouseMove, QPointF(340, 180), Qt::LeftButton);
    QCOMPARE(ended.count(), 0);
    sendMouse(m_map, QEvent::MouseButtonRelease, QPointF(340, 180), Qt::NoButton);

    QCOMPARE(ended.count(), 1);
    QCOMPARE(tapped.count(), 0);
    const GeoRegion region = m_map->region();
    QVERIFY(near(region.centre.longitude, 18) && near(region.centre.latitude, 9));

    // A click without a drag is a tap, and moves nothing.
    sendMouse(m_map, QEvent::MouseButtonPress, QPointF(380, 200), Qt::LeftButton);
    sendMouse(m_map, QEvent::MouseButtonRelease, QPointF(380, 200), Qt::NoButton);
    QCOMPARE(tapped.count(), 1);
    const GeoCoordinate tap = tapped.first().first().value<GeoCoordinate>();
    QVERIFY(near(tap.longitude, 19) && near(tap.latitude, 8));
    QCOMPARE(m_map->region(), region);
}

void MapCanvasTest::wheelZoomKeepsThePlaceUnderThePointer()
{
    m_map->setCamera({48, 11}, {9, 18}, false);
    QSignalSpy ended(m_map, &MapCanvas::cameraChangeEnded);
    const QPointF pointer(600, 80);
    const GeoCoordinate under = *m_map->coordinateAt(pointer);
    for (int notch = 0; notch < 2; ++notch) {
        QWheelEvent wheel(pointer, m_map->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_map, &wheel);
    }
    const GeoCoordinate after = *m_map->coordinateAt(pointer);
    QVERIFY(near(after.latitude, under.latitude, 1e-9) && near(after.longitude, under.longitude, 1e-9));
    QVERIFY(near(m_map->region().span.latitudeDelta, 9 / 2.25));
    QCOMPARE(ended.count(), 0); // the burst has not ended yet
    QTRY_COMPARE(ended.count(), 1);
}

void MapCanvasTest::rasterWrapsAndLeavesThePolesPlain()
{
    // The western half red, the eastern blue, one pixel a degree.
    QImage world(360, 180, QImage::Format_RGB32);
    world.fill(Qt::blue);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 180; ++x)
            world.setPixel(x, y, qRgb(255, 0, 0));
    const EquirectangularRaster raster(world);
    const QColor outside(10, 20, 30);

    // Centred on the date line: east of it (left) blue, west of it (right) red.
    const QImage view = raster.render(QSize(100, 50), {0, 180}, 10, outside);
    QCOMPARE(QColor(view.pixel(10, 25)), QColor(Qt::blue));
    QCOMPARE(QColor(view.pixel(90, 25)), QColor(Qt::red));

    // Centred on the north pole: the upper half lies beyond it.
    const QImage pole = raster.render(QSize(100, 50), {90, -90}, 1, outside);
    QCOMPARE(QColor(pole.pixel(50, 10)), outside);
    QCOMPARE(QColor(pole.pixel(50, 40)), QColor(Qt::red));

    // Zoomed far out it reads a halved copy: still the two halves, blended only where they meet.
    const QImage small = raster.render(QSize(90, 45), {0, 0}, 0.25, outside);
    QCOMPARE(QColor(small.pixel(5, 22)), QColor(Qt::red));
    QCOMPARE(QColor(small.pixel(85, 22)), QColor(Qt::blue));
}

void MapCanvasTest::blueMarbleIsEmbedded()
{
    const EquirectangularRaster earth = EquirectangularRaster::blueMarble();
    QCOMPARE(earth.size(), QSize(2048, 1024));
    m_map->setCamera({20, 0}, {140, 280}, false);
    m_map->setMarker(MapMarker{{52.52, 13.405}, QStringLiteral("Standort"), QIcon(), Qt::red});
    const QImage shot = test::shoot(m_map, QStringLiteral("map-canvas-world"));
    // The Sahara is sand, the Atlantic deep blue.
    const QColor sahara = test::pixelAt(shot, m_map->pointFor({23, 10}).toPoint());
    const QColor atlantic = test::pixelAt(shot, m_map->pointFor({0, -30}).toPoint());
    QVERIFY2(sahara.red() > 150 && sahara.blue() < sahara.red(), qPrintable(sahara.name()));
    QVERIFY2(atlantic.blue() > atlantic.red() + 20, qPrintable(atlantic.name()));
}

QTEST_MAIN(MapCanvasTest)
#include "tst_mapcanvas.moc"
