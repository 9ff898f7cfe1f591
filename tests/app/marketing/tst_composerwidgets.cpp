// The composer's small widgets: thumbnails loaded off the GUI thread and the claim row of
// a panorama strip.
#include "app/marketing/ClaimRow.h"
#include "app/marketing/MarketingComposerModel.h"
#include "app/marketing/ThumbImage.h"
#include "core/UserDefaults.h"
#include "core/support/Files.h"
#include "tests/support/Gallery.h"
#include "tests/support/PaletteImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tsn;

class ComposerWidgetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void thumbnailOfAnImage();
    void thumbnailOfNoImageStaysEmpty_data();
    void thumbnailOfNoImageStaysEmpty();
    void thumbnailOfPalettePngIsNotNoise_data();
    void thumbnailOfPalettePngIsNotNoise();
    void claimRowEditsTheStripsClaim();
    void stripsWithThumbnailsLook();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void ComposerWidgetsTest::initTestCase()
{
    QImage tall(1320, 2868, QImage::Format_RGB32);
    tall.fill(Qt::darkCyan);
    QVERIFY(tall.save(path("shot.png")));
    QVERIFY(writeFileAtomically(path("notes.png"), QByteArray(1500, 'x')));
}

void ComposerWidgetsTest::thumbnailOfAnImage()
{
    ThumbImage thumb(path("shot.png"));
    thumb.resize(60, 80);
    QVERIFY(thumb.image().isNull()); // nothing is read before the view is shown
    thumb.show();
    QTRY_VERIFY(!thumb.image().isNull());
    // Kept small, with the aspect ratio of the file.
    QCOMPARE(thumb.image().height(), ThumbImage::maxPixels);
    QCOMPARE(thumb.image().width(), QSize(1320, 2868).scaled(640, 640, Qt::KeepAspectRatio).width());

    // A file that cannot be read keeps the image; one that is no image clears it.
    QSignalSpy changed(&thumb, &ThumbImage::imageChanged);
    thumb.setUrl(path("missing.png"));
    QTest::qWait(100);
    QVERIFY(!thumb.image().isNull());
    thumb.setUrl(path("notes.png"));
    QTRY_VERIFY(thumb.image().isNull());
    QCOMPARE(changed.size(), 1);
}

void ComposerWidgetsTest::thumbnailOfNoImageStaysEmpty_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("not an image") << "notes.png";
    QTest::newRow("missing") << "missing.png";
    QTest::newRow("a folder") << ".";
}

void ComposerWidgetsTest::thumbnailOfNoImageStaysEmpty()
{
    QFETCH(QString, name);
    ThumbImage thumb(path(name));
    QSignalSpy changed(&thumb, &ThumbImage::imageChanged);
    thumb.resize(40, 40);
    thumb.show();
    QTest::qWait(150);
    QVERIFY(thumb.image().isNull());
    QCOMPARE(changed.size(), 0);
    thumb.grab(); // painting an empty thumbnail draws nothing and does not fail
}

void ComposerWidgetsTest::thumbnailOfPalettePngIsNotNoise_data() { test::addPaletteRows(); }

// Regression: the composer's image list showed 1-bit and palette PNGs as black-and-white
// noise, while the media browser showed the same files right.
void ComposerWidgetsTest::thumbnailOfPalettePngIsNotNoise()
{
    QFETCH(QImage::Format, format);
    QFETCH(int, colours);
    const QString file = path(QStringLiteral("flach.png"));
    QVERIFY(test::writePaletteImage(file, QSize(1320, 2868), format, colours));
    ThumbImage thumb(file);
    thumb.resize(60, 80);
    thumb.show();
    QTRY_VERIFY(!thumb.image().isNull());
    QCOMPARE(thumb.image().size(), QSize(1320, 2868).scaled(ThumbImage::maxPixels, ThumbImage::maxPixels, Qt::KeepAspectRatio));
    const QString noise = test::paletteNoise(thumb.image(), colours);
    QVERIFY2(noise.isEmpty(), qPrintable(noise));
}

void ComposerWidgetsTest::claimRowEditsTheStripsClaim()
{
    const auto defaults = UserDefaults::inMemory();
    MarketingComposerModel model({m_dir.path(), "de-DE", "screenshots", {path("a.png"), path("b.png")}, std::nullopt},
                                 *defaults);
    model.setPanoramaClaims({{"b.png", "Alt"}});
    ClaimRow first(model, 0, path("a.png"));
    ClaimRow second(model, 1, path("b.png"));

    QCOMPARE(first.number()->text(), QStringLiteral("1"));
    QCOMPARE(second.number()->text(), QStringLiteral("2"));
    QCOMPARE(first.field()->placeholderText(), QStringLiteral("Claim über Streifen 1"));
    QCOMPARE(first.field()->text(), QString());
    QCOMPARE(second.field()->text(), QStringLiteral("Alt"));

    QTest::keyClicks(first.field(), "Schnell");
    QCOMPARE(model.panoramaClaims().value("a.png"), QStringLiteral("Schnell"));
    second.field()->selectAll();
    QTest::keyClick(second.field(), Qt::Key_Backspace);
    QVERIFY(model.panoramaClaims().contains("b.png"));
    QCOMPARE(model.panoramaClaims().value("b.png"), QString());

    // The rows follow the model.
    model.setPanoramaClaims({{"a.png", "Neu"}});
    QCOMPARE(first.field()->text(), QStringLiteral("Neu"));
    QCOMPARE(second.field()->text(), QString());
}

void ComposerWidgetsTest::stripsWithThumbnailsLook()
{
    const auto defaults = UserDefaults::inMemory();
    MarketingComposerModel model({m_dir.path(), "de-DE", "screenshots", {path("shot.png"), path("b.png")}, std::nullopt},
                                 *defaults);
    model.setPanoramaClaims({{"shot.png", "Alles auf einen Blick"}});
    test::Backdrop backdrop(false);
    auto *strips = new QWidget(&backdrop);
    auto *row = new QHBoxLayout(strips);
    auto *thumb = new ThumbImage(path("shot.png"), strips);
    thumb->setFixedSize(46, 100);
    row->addWidget(thumb);
    auto *claims = new QVBoxLayout;
    claims->addWidget(new ClaimRow(model, 0, path("shot.png"), strips));
    claims->addWidget(new ClaimRow(model, 1, path("b.png"), strips));
    row->addLayout(claims);
    backdrop.layout()->addWidget(strips);
    backdrop.resize(380, 160);
    backdrop.show();
    QTRY_VERIFY(!thumb->image().isNull());
    const QImage shot = test::shoot(&backdrop, QStringLiteral("composer-claim-rows"));
    const QPoint centre = thumb->mapTo(&backdrop, thumb->rect().center());
    QCOMPARE(shot.pixelColor(centre * shot.devicePixelRatio()), QColor(Qt::darkCyan));
}

QTEST_MAIN(ComposerWidgetsTest)
#include "tst_composerwidgets.moc"
