// The segmented picker: clicks and arrow keys choose, setting the index tells without
// claiming a choice of the user, segments share the width, and a look in both themes.
#include "app/kit/SegmentedPicker.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QSignalSpy>

using namespace tsn;
using namespace tsn::test;

namespace {
// Two segments with symbols, used by the choosing test and the gallery shot alike.
QList<SegmentedPicker::Segment> platforms()
{
    return {{QStringLiteral("macOS"), Symbol("macbook")}, {QStringLiteral("iOS"), Symbol("iphone")}};
}
} // namespace

class SegmentedPickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosing();
    void segmentsShareTheWidth();
    void galleryShot();
};

void SegmentedPickerTest::choosing()
{
    SegmentedPicker picker(QStringLiteral("Plattform"), platforms());
    // The picker is never shown or laid out, so it is given its ideal size by hand; the clicks
    // below aim at segment rectangles derived from it.
    picker.resize(picker.sizeHint());
    QCOMPARE(picker.label(), QStringLiteral("Plattform"));
    QCOMPARE(picker.currentIndex(), 0);
    // Both spies count over the whole test. currentIndexChanged reports a new index whoever set
    // it, activated reports a choice of the user even when the index stays the same.
    QSignalSpy changed(&picker, &SegmentedPicker::currentIndexChanged);
    QSignalSpy activated(&picker, &SegmentedPicker::activated);

    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.segmentRect(1).center());
    QCOMPARE(picker.currentIndex(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(picker.accessibleDescription(), QStringLiteral("iOS"));
    // The chosen one again: the user chose, nothing changed.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.segmentRect(1).center());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(activated.size(), 2);

    QTest::keyClick(&picker, Qt::Key_Left);
    QCOMPARE(picker.currentIndex(), 0);
    QTest::keyClick(&picker, Qt::Key_Left); // nothing before the first
    QCOMPARE(picker.currentIndex(), 0);
    // Two clicks and the first arrow key make three; the arrow key that had nowhere to go adds
    // none.
    QCOMPARE(activated.size(), 3);

    picker.setCurrentIndex(1);
    picker.setCurrentIndex(5); // out of range: ignored
    QCOMPARE(picker.currentIndex(), 1);
    QCOMPARE(activated.size(), 3);
    // The click, the arrow key and setCurrentIndex(1) each changed the index. The two calls from
    // code left activated at 3, and the one out of range emitted neither signal.
    QCOMPARE(changed.size(), 3);
}

void SegmentedPickerTest::segmentsShareTheWidth()
{
    SegmentedPicker picker(QStringLiteral("Bereich"),
                           {{QStringLiteral("Medien"), {}}, {QStringLiteral("Metadaten"), {}}, {QStringLiteral("Agent"), {}}});
    // 601 less the 4 pixels of inset leaves 597, or 199 for each of three segments. The check
    // allows one pixel of difference, so a width that does not divide evenly would pass too.
    picker.resize(601, picker.sizeHint().height());
    int covered = 0;
    for (int i = 0; i < picker.count(); ++i) {
        QVERIFY(std::abs(picker.segmentRect(i).width() - picker.segmentRect(0).width()) <= 1);
        covered += picker.segmentRect(i).width();
        QCOMPARE(picker.segmentAt(picker.segmentRect(i).center()), i);
    }
    // The sum shows that the segments leave no gap and do not overlap in total width.
    QCOMPARE(covered, picker.width() - 4); // inside the track's inset
    // A point left of the picker belongs to no segment.
    QCOMPARE(picker.segmentAt(QPoint(-3, 5)), -1);
    // Its ideal size fits the longest title in every segment.
    QVERIFY(picker.sizeHint().width() >= 3 * QFontMetrics(picker.font()).horizontalAdvance(QStringLiteral("Metadaten")));
}

void SegmentedPickerTest::galleryShot()
{
    for (const bool dark : {false, true}) {
        Backdrop backdrop(dark);
        auto *tabs = new SegmentedPicker(QStringLiteral("Bereich"),
                                         {{QStringLiteral("Medien"), {}}, {QStringLiteral("Metadaten"), {}},
                                          {QStringLiteral("Aufnahme"), {}}, {QStringLiteral("Automation"), {}},
                                          {QStringLiteral("Agent"), {}}},
                                         &backdrop);
        // The fourth segment is chosen so that the pixel comparison below has a chosen and an
        // unchosen one to sample.
        tabs->setCurrentIndex(3);
        auto *platform = new SegmentedPicker(QStringLiteral("Plattform"), platforms(), &backdrop);
        // Keeps this picker at its ideal size, while the one above may take the column's width.
        platform->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        backdrop.column()->addWidget(tabs);
        backdrop.column()->addWidget(platform);
        backdrop.resize(620, 120);
        const QImage image = shoot(&backdrop, dark ? QStringLiteral("segmented-dark") : QStringLiteral("segmented-light"));
        TSN_VERIFY_LAYOUT(&backdrop);
        // The chosen segment stands out from the track.
        const QPoint inside = tabs->mapTo(&backdrop, tabs->segmentRect(3).topLeft() + QPoint(8, 4));
        // Both samples use the same offset from their segment's corner, so they differ by the
        // segment's state and not by the spot. The image counts device pixels, hence the scaling
        // by its ratio: at ratio 2 a point (8, 4) is read at (16, 8).
        const QPoint outside = tabs->mapTo(&backdrop, tabs->segmentRect(1).topLeft() + QPoint(8, 4));
        QVERIFY(pixelAt(image, inside * image.devicePixelRatio()) != pixelAt(image, outside * image.devicePixelRatio()));
    }
}

QTEST_MAIN(SegmentedPickerTest)
#include "tst_segmentedpicker.moc"
