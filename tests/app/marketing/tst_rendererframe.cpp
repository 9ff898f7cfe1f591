// What every rendering shares: the error texts, the ImageMagick runner and how it finds
// ImageMagick, the device-frame table, the gradient arguments, the frame masks and their
// cache, and the private work folders.
#include "app/marketing/FrameMaskCache.h"
#include "app/marketing/MagickFiles.h"
#include "app/marketing/MagickRunner.h"
#include "app/marketing/MarketingShotRenderer.h"
#include "app/platform/ToolLocator.h"
#include "tests/support/RenderRig.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>


using namespace tsn;
using namespace std::chrono_literals;
using Renderer = MarketingShotRenderer;

// Checks the parts of rendering that need no finished picture: error texts, how an external
// command's failures become errors, the lookup of the program and the frames, the argument lists,
// and the folders and cached masks on disk. A slot whose name ends in _data fills a table, and Qt
// Test then runs the slot of the same name once per row, where QFETCH reads the columns by name
// and type. The tests share no fields: those that touch the disk build their own temporary folder
// or RenderRig, so they can run alone or in another order. The rig's recorder keeps the argument
// lists of the commands, which lets the mask tests count how often a command ran. The environment
// variable HOME is the one process-wide state changed here, and its test puts it back.
class RendererFrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errorMessages_data();
    void errorMessages();
    void runMagickFailures_data();
    void runMagickFailures();
    void findMagick_data();
    void findMagick();
    void deviceFrames_data();
    void deviceFrames();
    void gradientArguments_data();
    void gradientArguments();
    void configEquality();
    void missingFrameOfEachDevice();
    void framesFolderFollowsHome();
    void maskMadeOnceAndKeptPrivately();
    void maskCacheSurvivesFailuresAndForeignFolders();
    void workFolderIsPrivateAndRefusesOtherNames();
    void inputsThatImageMagickWouldMisread_data();
    void inputsThatImageMagickWouldMisread();
};

namespace {

// The first argument picks what the stub does, as the rows of runMagickFailures_data() show: none
// ends with 0, and "fail", "binary" and "hang" each give one kind of failure. findMagick() copies
// it under other names to have an executable to find.
QString stub() { return test::stubsDir() + QStringLiteral("/magick-stub"); }

} // namespace

void RendererFrameTest::errorMessages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("message");

    using Kind = MarketingRenderError::Kind;
    // The prefix is kept whole when the detail is empty, so the message ends in the blank after
    // the colon. Trimming the message would break this row.
    QTest::newRow("failed, empty text keeps the blank") << int(Kind::Failed) << "" << "Rendern fehlgeschlagen: ";
    QTest::newRow("failed") << int(Kind::Failed) << "PNG-Ziel" << "Rendern fehlgeschlagen: PNG-Ziel";
#ifdef Q_OS_MACOS
    // The install hint depends on the platform at compile time, so a build checks one of these two
    // rows and never both.
    QTest::newRow("tool missing") << int(Kind::ToolMissing) << ""
                                  << "ImageMagick (magick) nicht gefunden. Einmal `brew install imagemagick`.";
#else
    QTest::newRow("tool missing names the Debian package")
        << int(Kind::ToolMissing) << "" << "ImageMagick (magick) nicht gefunden. Einmal `sudo apt install imagemagick`.";
#endif
    QTest::newRow("frames missing")
        << int(Kind::FramesMissing) << ""
        << "Geräterahmen fehlen. Einmal `fastlane frameit` laufen lassen, das lädt sie nach ~/.fastlane/frameit.";
    QTest::newRow("unsupported size") << int(Kind::UnsupportedSize) << ""
                                      << "Diese Bildgröße passt in keinen unterstützten iPhone-, iPad- oder Mac-Slot.";
}

void RendererFrameTest::errorMessages()
{
    QFETCH(int, kind);
    QFETCH(QString, detail);
    QFETCH(QString, message);
    using Kind = MarketingRenderError::Kind;
    // The lambda is called on the spot so that the error can be const although each kind comes
    // from its own factory. UnsupportedSize leaves the switch and reaches the return below it,
    // which gives the lambda a result on all paths without a default label that would hide a newly
    // added kind from the compiler's warning.
    const MarketingRenderError error = [&] {
        switch (Kind(kind)) {
        case Kind::Failed:
            return MarketingRenderError::failed(detail);
        case Kind::ToolMissing:
            return MarketingRenderError::toolMissing();
        case Kind::FramesMissing:
            return MarketingRenderError::framesMissing();
        case Kind::UnsupportedSize:
            break;
        }
        return MarketingRenderError::unsupportedSize();
    }();
    QCOMPARE(error.message(), message);
    QCOMPARE(int(error.kind()), kind);
    // The rows for the three other kinds have an empty detail, so this also checks that their
    // factories leave it empty and put the whole text into message().
    QCOMPARE(error.detail(), detail);
    // what() has to carry the message as UTF-8 bytes: the texts contain umlauts, which another
    // encoding would garble on the way back.
    QCOMPARE(QString::fromUtf8(error.what()), message);
}

void RendererFrameTest::runMagickFailures_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("mode");
    // Tells which of the two handlers in runMagickFailures() must catch the error; it has no
    // effect on a row that expects none.
    QTest::addColumn<bool>("renderError");
    QTest::addColumn<QString>("message"); // empty: no error

    QTest::newRow("exit 0") << stub() << "" << false << "";
    QTest::newRow("one line of error output, its line feed trimmed")
        << stub() << "fail" << true
        << "Rendern fehlgeschlagen: convert: unable to open image `missing.png': No such file or directory";
    // Error output that cannot be decoded is dropped as a whole, and the exit status, here 2,
    // takes its place in the message.
    QTest::newRow("error output that is not UTF-8 gives the status")
        << stub() << "binary" << true << "Rendern fehlgeschlagen: Code 2";
    // The "1 s" in the text is the deadline passed to the runner in runMagickFailures(). Changing
    // one means changing the other.
    QTest::newRow("a hang is ended at the deadline")
        << stub() << "hang" << true << "Rendern fehlgeschlagen: ImageMagick hat nach 1 s nicht geantwortet";
    // This message is just the beginning of the expected one, since the reason after the colon
    // comes from the system. It is also the one failing row whose error is not a
    // MarketingRenderError.
    QTest::newRow("a program that cannot start") << "/nonexistent/magick" << "" << false
                                                 << "Konnte ImageMagick nicht starten: ";
}

void RendererFrameTest::runMagickFailures()
{
    QFETCH(QString, program);
    QFETCH(QString, mode);
    QFETCH(bool, renderError);
    QFETCH(QString, message);
    // No mode means no argument at all. A list with one empty string would hand the program an
    // empty first argument.
    const QStringList arguments = mode.isEmpty() ? QStringList() : QStringList{mode};
    ProcessMagickRunner runner(1s);
    try {
        runner.run(program, arguments);
        QVERIFY2(message.isEmpty(), "no error thrown");
    } catch (const MarketingRenderError &error) {
        // Fails the row for the program that cannot start if its error arrives as a
        // MarketingRenderError, because that row has renderError set to false.
        QVERIFY(renderError);
        QCOMPARE(error.message(), message);
        QCOMPARE(error.kind(), MarketingRenderError::Kind::Failed);
    } catch (const Error &error) {
        QVERIFY(!renderError);
        // The length check makes sure that a reason follows the prefix; the prefix alone would
        // pass startsWith().
        QVERIFY2(error.message().startsWith(message) && error.message().size() > message.size(),
                 qPrintable(error.message()));
    }
}

void RendererFrameTest::findMagick_data()
{
    QTest::addColumn<QStringList>("onPath"); // programs in the search path's one folder
    QTest::addColumn<QString>("found");      // "magick", "convert", or "fallback"

    QTest::newRow("magick on the path") << QStringList{"magick", "convert"} << "magick";
    // The expected result depends on the machine: a "magick" at one of the installers' paths if
    // there is one, otherwise the "convert" in the test's folder.
    QTest::newRow("convert when there is no magick") << QStringList{"convert"} << "fallback-or-convert";
    QTest::newRow("neither: the installers' paths") << QStringList{} << "fallback";
}

void RendererFrameTest::findMagick()
{
    QFETCH(QStringList, onPath);
    QFETCH(QString, found);
    QTemporaryDir dir;
    for (const QString &name : onPath) {
        QFile::copy(stub(), dir.filePath(name));
        // Sets the execute bit explicitly, so that finding the program does not depend on the mode
        // the copy ended up with.
        QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::ExeOwner);
    }
    // The locator searches the temporary folder alone, which keeps the PATH of the machine running
    // the test out of the result. The installers' fixed paths still count and are worked out
    // below.
    const std::optional<QString> magick = Renderer::findMagick(ToolLocator({dir.path()}));

    // A "magick" at an installer's path beats "convert" on the path; "convert" is the
    // last resort, on the path or where Debian puts it.
    const QStringList magickPaths{"/opt/homebrew/bin/magick", "/usr/local/bin/magick", "/opt/local/bin/magick"};
    std::optional<QString> installed;
    for (const QString &path : magickPaths) {
        // Keeps the first hit, so the order of magickPaths is the order of preference. With
        // "magick" in both /opt/homebrew/bin and /usr/local/bin, the first of them is expected.
        if (!installed && QFileInfo(path).isExecutable())
            installed = path;
    }
    if (found == QLatin1StringView("magick")) {
        QCOMPARE(magick, std::optional<QString>(dir.filePath(QStringLiteral("magick"))));
    } else if (installed) {
        // Covers both remaining rows. If /usr/local/bin/magick is the one installed, it is
        // expected even in the row that has "convert" in the test's folder.
        QCOMPARE(magick, installed);
    } else if (found == QLatin1StringView("fallback-or-convert")) {
        QCOMPARE(magick, std::optional<QString>(dir.filePath(QStringLiteral("convert"))));
    } else {
        // With nothing in the folder and no installed "magick", the answer is Debian's "convert"
        // if this machine has it, and otherwise no value.
        QCOMPARE(magick, QFileInfo(QStringLiteral("/usr/bin/convert")).isExecutable()
                             ? std::optional<QString>(QStringLiteral("/usr/bin/convert"))
                             : std::nullopt);
    }
}

void RendererFrameTest::deviceFrames_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file"); // empty: no frame
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<bool>("centred");

    QTest::newRow("6.9-inch iPhone") << "APP_IPHONE_67" << "Apple iPhone 16 Pro Max Black Titanium.png" << 1320 << true;
    QTest::newRow("6.1-inch iPhone") << "APP_IPHONE_61" << "Apple iPhone 16 Pro Black Titanium.png" << 1206 << true;
    QTest::newRow("13-inch iPad") << "APP_IPAD_PRO_3GEN_129"
                                  << "Apple iPad Pro (12.9-inch) (4th generation) Space Gray.png" << 2048 << true;
    QTest::newRow("11-inch iPad") << "APP_IPAD_PRO_3GEN_11" << "Apple iPad Pro (11-inch) Space Gray.png" << 1668
                                  << true;
    QTest::newRow("Mac, placed at its offset") << "APP_DESKTOP" << "Apple MacBook Pro 16 Space Gray.png" << 3072
                                               << false;
    // These types must give no frame. The lower-case "app_iphone_67" shows that the type is
    // matched with its case, since "APP_IPHONE_67" has a frame. Width and centring are fillers
    // here: deviceFrames() returns before it reads them.
    for (const char *type : {"APP_IPHONE_65", "APP_IPHONE_55", "APP_WATCH_ULTRA", "APP_WATCH_SERIES_10",
                             "APP_IPHONE_DUO_INNER", "app_iphone_67"})
        QTest::newRow(type) << type << "" << 0 << false;
    QTest::newRow("empty") << "" << "" << 0 << false;
}

void RendererFrameTest::deviceFrames()
{
    QFETCH(QString, type);
    QFETCH(QString, file);
    QFETCH(int, screenWidth);
    QFETCH(bool, centred);
    const std::optional<Renderer::DeviceFrame> frame = Renderer::deviceFrame(type);
    if (file.isEmpty()) {
        QCOMPARE(frame, std::nullopt);
        return;
    }
    // Ends the test when there is no frame, before the lines below dereference the optional.
    QVERIFY(frame);
    QCOMPARE(frame->frameFile, file);
    QCOMPARE(frame->screenWidth, screenWidth);
    QCOMPARE(frame->centeredWithMask, centred);
    // A frame centred by its mask carries the offset 0, 0. The numbers 419 and 98 belong to the
    // Mac row, the one row that is not centred, so a second frame of that sort would need columns
    // for its offset.
    QCOMPARE(frame->offsetX, centred ? 0 : 419);
    QCOMPARE(frame->offsetY, centred ? 0 : 98);
}

void RendererFrameTest::gradientArguments_data()
{
    QTest::addColumn<QList<QColor>>("colors");
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("arguments");

    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QColor orange(0xff, 0x80, 0x00);
    const QColor blue(0x22, 0x44, 0xaa);
    const QStringList depth{"-depth", "8"};
    QTest::newRow("no colour: the built-in blue")
        << QList<QColor>{} << 2868 << QStringList{"-size", "1320x2868", "gradient:#8fc7f2-#2b6fb0"} + depth;
    // A gradient needs two colours, so a single one is not used at all, not even as one end of the
    // built-in gradient.
    QTest::newRow("one colour: the built-in blue")
        << QList<QColor>{orange} << 2868 << QStringList{"-size", "1320x2868", "gradient:#8fc7f2-#2b6fb0"} + depth;
    QTest::newRow("two colours top to bottom")
        << QList<QColor>{white, black} << 2868 << QStringList{"-size", "1320x2868", "gradient:#FFFFFF-#000000"} + depth;
    // The height of 2868 is split into two images of 1434 rows, which "-append" stacks top to
    // bottom. The middle colour ends the upper half and begins the lower one, so no edge shows
    // where they meet. The parentheses are arguments of their own and need no shell quoting.
    const QStringList three{"(", "-size", "1320x1434", "gradient:#FF8000-#2244AA", ")",
                            "(", "-size", "1320x1434", "gradient:#2244AA-#000000", ")", "-append"};
    QTest::newRow("three colours as two halves") << QList<QColor>{orange, blue, black} << 2868 << three + depth;
    QTest::newRow("a fourth colour is ignored") << QList<QColor>{orange, blue, black, white} << 2868 << three + depth;
    // 2001 / 2 gives 1000 for the upper half, and the lower one takes the rest, 2001 - 1000 =
    // 1001. Two halves of 1000 would leave the canvas one row short.
    QTest::newRow("an odd height gives the lower half the extra row")
        << QList<QColor>{orange, blue, black} << 2001
        << QStringList{"(", "-size", "1320x1000", "gradient:#FF8000-#2244AA", ")",
                       "(", "-size", "1320x1001", "gradient:#2244AA-#000000", ")", "-append"} + depth;
}

void RendererFrameTest::gradientArguments()
{
    QFETCH(QList<QColor>, colors);
    QFETCH(int, height);
    QFETCH(QStringList, arguments);
    QCOMPARE(Renderer::gradientArguments(1320, height, colors), arguments);
}

void RendererFrameTest::configEquality()
{
    MarketingConfig a;
    a.gradientColors = {QColor(0x11, 0x22, 0x33), Qt::black};
    a.textColor = Qt::white;
    MarketingConfig b = a;
    QCOMPARE(a, b);
    b.gradientColors.append(Qt::red);
    QVERIFY(a != b);
    // Starts again from a copy of a, so that the next difference is tested alone and not hidden by
    // the extra colour.
    b = a;
    b.aiLabel = QString();
    QVERIFY(a != b); // an empty label is not no label
    b = a;
    b.fontSizeRatio = std::nan("");
    // NaN is unequal to itself, so a config that holds one equals nothing, not even itself. Code
    // that compares configs to detect a change would see one each time. The expression is written
    // with == because that is the operator under test.
    QVERIFY(!(b == b));
}

// Each display type's own frame is looked for, anew on every call; watches need none.
void RendererFrameTest::missingFrameOfEachDevice()
{
    // Looking for frames runs no rendering, so /usr/bin/true stands in for the program and the
    // test works without ImageMagick.
    test::RenderRig rig(test::RenderRig::Commands::RecordOnly, QStringLiteral("/usr/bin/true"));
    // No value has two meanings here: the frame file is there, as for the first two types, or the
    // type has no frame in the table, as for the last two.
    for (const char *type : {"APP_IPHONE_67", "APP_IPHONE_61", "APP_WATCH_ULTRA", "APP_IPHONE_65"})
        QCOMPARE(Renderer::missingFrame(QLatin1StringView(type), rig.tools()), std::nullopt);
    QVERIFY(QFile::remove(rig.framesDirectory() + QStringLiteral("/Apple iPhone 16 Pro Black Titanium.png")));
    const std::optional<Renderer::DeviceFrame> missing =
        Renderer::missingFrame(QStringLiteral("APP_IPHONE_61"), rig.tools());
    QVERIFY(missing);
    QCOMPARE(missing->device, QStringLiteral("iPhone 16 Pro"));
    // The frame of the larger iPhone is still in the folder, so the file removed for the 6.1-inch
    // type must not affect it.
    QCOMPARE(Renderer::missingFrame(QStringLiteral("APP_IPHONE_67"), rig.tools()), std::nullopt);
    // With the folder itself gone, a type that needs a frame still gets its own device named, and
    // a watch still misses nothing.
    QDir(rig.framesDirectory()).removeRecursively();
    QCOMPARE(Renderer::missingFrame(QStringLiteral("APP_DESKTOP"), rig.tools())->device,
             QStringLiteral("MacBook Pro 16"));
    QCOMPARE(Renderer::missingFrame(QStringLiteral("APP_WATCH_ULTRA"), rig.tools()), std::nullopt);
    // The frames come back while the rig stays the same, which would fail if an earlier "missing"
    // had been remembered.
    test::writeSyntheticFrames(rig.framesDirectory());
    QCOMPARE(Renderer::missingFrame(QStringLiteral("APP_IPHONE_61"), rig.tools()), std::nullopt);
}

void RendererFrameTest::framesFolderFollowsHome()
{
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "/home/someone");
    const QString folder = Renderer::standardFramesDirectory();
    // HOME is put back before the comparison, because a failing QCOMPARE returns at once and would
    // leave the invented home to the tests that follow.
    qputenv("HOME", saved);
    QCOMPARE(folder, QStringLiteral("/home/someone/.fastlane/frameit/latest"));
}

void RendererFrameTest::maskMadeOnceAndKeptPrivately()
{
    test::RenderRig rig;
    // This test looks at the pixels of the mask, so it needs a real ImageMagick and fails without
    // one.
    QVERIFY2(rig.tools().magickPath, "ImageMagick is needed");
    const QString frame = rig.framesDirectory() + QStringLiteral("/Apple iPhone 16 Pro Max Black Titanium.png");
    const MagickWorkFolder work(rig.temporaryFolder(), QStringLiteral("tsn-mkt-"));

    const QString mask = Renderer::frameMask(frame, work, rig.tools());
    QCOMPARE(mask, rig.maskFolder() + QStringLiteral("/Apple iPhone 16 Pro Max Black Titanium-mask.png"));
    QCOMPARE(test::fileMode(rig.maskFolder()), 0700);
    // The alpha channel becomes a grey image: frame white, transparent parts black. A black border
    // of one pixel joins the outside into one area, which the fill from the corner turns grey; the
    // screen opening is enclosed by the frame and stays black. After the border is shaved off, the
    // threshold turns grey into white, and the negation leaves the opening as the one white part.
    QCOMPARE(rig.recorder().argumentLists(),
             (QList<QStringList>{{frame, "-alpha", "extract", "-bordercolor", "black", "-border", "1", "-fill", "gray",
                                  "-floodfill", "+0+0", "black", "-shave", "1x1", "-threshold", "1%", "-negate",
                                  work.path() + "/mask.png"}}));
    // The frame's path contains blanks and still counts as a single argument.
    QCOMPARE(rig.recorder().argumentLists().first().size(), 18);

    // White exactly in the screen opening: not in the island over it, the bezel or the
    // transparent outside.
    const QImage image(mask);
    // The border is taken off again, 1472x3002 back to 1470x3000. A mask of another size than its
    // frame would not lie exactly over it.
    QCOMPARE(image.size(), QSize(1470, 3000));
    QCOMPARE(qGray(image.pixel(735, 1500)), 255);
    // Together with the black pixel at x = 40 this places the left edge of the opening between 40
    // and 80 at half height.
    QCOMPARE(qGray(image.pixel(80, 1500)), 255);
    QCOMPARE(qGray(image.pixel(735, 160)), 0);
    QCOMPARE(qGray(image.pixel(40, 1500)), 0);
    QCOMPARE(qGray(image.pixel(2, 2)), 0);

    // Kept: no second command while the file is there, made again once it is gone.
    QCOMPARE(Renderer::frameMask(frame, work, rig.tools()), mask);
    QCOMPARE(rig.recorder().commands().size(), 1);
    QVERIFY(QFile::remove(mask));
    QCOMPARE(Renderer::frameMask(frame, work, rig.tools()), mask);
    QCOMPARE(rig.recorder().commands().size(), 2);
    QVERIFY(QFile::exists(mask));
}

void RendererFrameTest::maskCacheSurvivesFailuresAndForeignFolders()
{
    test::RenderRig rig;
    const QString frame = rig.framesDirectory() + QStringLiteral("/Apple iPad Pro (11-inch) Space Gray.png");
    const MagickWorkFolder work(rig.temporaryFolder(), QStringLiteral("tsn-mkt-"));

    // A failing command is thrown on and caches nothing.
    rig.recorder().beforeEach = [](const QStringList &) {
        throw MarketingRenderError::failed(QStringLiteral("kaputt"));
    };
    QVERIFY_THROWS_EXCEPTION(MarketingRenderError, Renderer::frameMask(frame, work, rig.tools()));
    // Without this, the hook would also stop the commands of the steps below.
    rig.recorder().beforeEach = nullptr;

    // A mask folder that is a link (someone else's folder) is not written into: the
    // mask of the work folder serves, and nothing is kept.
    QTemporaryDir elsewhere;
    // Creates just the parent, because the link must take the mask folder's own name.
    // QFile::link() fails if that name exists, so this also shows that the failed call above left
    // no mask folder behind.
    QDir().mkpath(QFileInfo(rig.maskFolder()).path());
    QVERIFY(QFile::link(elsewhere.path(), rig.maskFolder()));
    QCOMPARE(Renderer::frameMask(frame, work, rig.tools()), work.path() + QStringLiteral("/mask.png"));
    // Looks into the link's target: a mask written through the link would turn up here.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    // Removes the link and not the folder it points to, which makes room for a real folder of that
    // name.
    QVERIFY(QFile::remove(rig.maskFolder()));

    // An existing folder of ours with a wider mode is narrowed to 0700.
    QVERIFY(QDir().mkpath(rig.maskFolder()));
    // Owner rwx, group nothing, others r-x: mode 0705. It is set explicitly because the mode
    // mkpath() gives depends on the umask.
    QVERIFY(QFile::setPermissions(rig.maskFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadOther | QFile::ExeOther));
    const QString mask = Renderer::frameMask(frame, work, rig.tools());
    QCOMPARE(mask, rig.maskFolder() + QStringLiteral("/Apple iPad Pro (11-inch) Space Gray-mask.png"));
    QCOMPARE(test::fileMode(rig.maskFolder()), 0700);
    // One command for the call that threw, one for the mask left in the work folder and one for
    // the mask now kept. The second result was not cached, so the third call had to make it again.
    QCOMPARE(rig.recorder().commands().size(), 3);
}

void RendererFrameTest::workFolderIsPrivateAndRefusesOtherNames()
{
    QTemporaryDir parent;
    // Declared outside the block so that the path can still be checked after the work folder's
    // destructor has run.
    QString path;
    {
        const MagickWorkFolder work(parent.path(), QStringLiteral("tsn-mkt-"));
        path = work.path();
        // The prefix is followed by a UUID in upper case without braces, which keeps work folders
        // with the same parent apart.
        QVERIFY2(QFileInfo(path).fileName().contains(
                     QRegularExpression(QStringLiteral("^tsn-mkt-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))),
                 qPrintable(path));
        QCOMPARE(test::fileMode(path), 0700);
        QCOMPARE(work.file(QLatin1StringView("shot-resized.png")), path + QStringLiteral("/shot-resized.png"));
        // Puts a file into the folder, so the check after the block shows that a folder with
        // contents is removed too. Being declared after the work folder, the file is closed before
        // that removal.
        QFile file(work.file(QLatin1StringView("canvas.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Refused in turn: a capital letter, a way out of the folder, another suffix, a name with
        // nothing before the suffix, and the "%" and "[" that ImageMagick interprets in file
        // names.
        for (const char *name : {"Canvas.png", "../canvas.png", "canvas.jpg", ".png", "a%d.png", "a[1].png"})
            QVERIFY_THROWS_EXCEPTION(MarketingRenderError, work.file(QLatin1StringView(name)));
    }
    QVERIFY(!QFileInfo::exists(path));

    // A folder whose path ImageMagick would rewrite in a name it writes is refused.
    QVERIFY(QDir(parent.path()).mkdir(QStringLiteral("100%d")));
    // Creating the folder under such a parent works; the refusal comes when file() is asked for a
    // name. ImageMagick would replace the "%d" in an output path with a scene number and write
    // somewhere else.
    const MagickWorkFolder odd(parent.filePath(QStringLiteral("100%d")), QStringLiteral("tsn-mkt-"));
    try {
        odd.file(QLatin1StringView("canvas.png"));
        QFAIL("not refused");
    } catch (const MarketingRenderError &error) {
        QVERIFY(error.message().startsWith(QStringLiteral("Rendern fehlgeschlagen: Ungeeigneter Pfad für ImageMagick: ")));
    }

    // The parent has to exist: the constructor throws and does not create it.
    QVERIFY_THROWS_EXCEPTION(MarketingRenderError,
                             MagickWorkFolder(parent.filePath(QStringLiteral("missing")), QStringLiteral("tsn-mkt-")));
}

void RendererFrameTest::inputsThatImageMagickWouldMisread_data()
{
    QTest::addColumn<QString>("name");
    // True when the name contains characters that ImageMagick interprets, so that input() must
    // return a link with a plain name in the work folder instead of the path itself.
    QTest::addColumn<bool>("linked");
    QTest::newRow("plain") << "Shot 1 (de), v2+final.png" << false;
    // The "-" and "@" have a meaning at the start of an argument only. In an absolute path they
    // follow a "/", so no link is needed.
    QTest::newRow("leading option and list characters stay in the path") << "-@shot.png" << false;
    QTest::newRow("brackets") << "a[1].png" << true;
    QTest::newRow("pattern characters") << "a*?{b}.png" << true;
    QTest::newRow("escape") << "100%d.png" << true;
}

void RendererFrameTest::inputsThatImageMagickWouldMisread()
{
    QFETCH(QString, name);
    QFETCH(bool, linked);
    QTemporaryDir dir;
    const MagickWorkFolder work(dir.path(), QStringLiteral("tsn-mkt-"));
    // No file of that name is created: input() goes by the name alone, and a link to a file that
    // does not exist serves this test as well.
    const QString input = work.input(dir.filePath(name), QLatin1StringView("screenshot.png"));
    if (linked) {
        QCOMPARE(input, work.path() + QStringLiteral("/screenshot.png"));
        QCOMPARE(QFileInfo(input).symLinkTarget(), dir.filePath(name));
        // Asking again for the same input finds the link already there and must return it instead
        // of failing.
        QCOMPARE(work.input(dir.filePath(name), QLatin1StringView("screenshot.png")), input);
    } else {
        QCOMPARE(input, dir.filePath(name));
    }
    QVERIFY(input.startsWith(u'/'));
    // Relative paths are made absolute: an argument never begins with "-" or "@".
    QVERIFY(work.input(QStringLiteral("-@x.png"), QLatin1StringView("screenshot.png")).startsWith(u'/'));
}

// QTEST_MAIN supplies main(), which runs the private slots. The class with Q_OBJECT is declared in
// a source file, so its moc output has to be included after it, or the link fails.
QTEST_MAIN(RendererFrameTest)
#include "tst_rendererframe.moc"
