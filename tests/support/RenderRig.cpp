/*
 * Supplies what the rendering tests feed to the renderer and read back from it: drawn device
 * frames and screenshots, pixel scans of images, and a log of ImageMagick commands. The RenderRig
 * constructor fills a temporary home with the frames and points its tools at the recorder, so a
 * rendering given those tools logs its commands there. recordedArguments later reads that log and
 * swaps the run's temporary paths for placeholders. An input image that cannot be written ends the
 * process through qFatal, so callers get no error to check.
 */
#include "tests/support/RenderRig.h"
#include "core/support/Files.h"
#include "tests/support/FastPng.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMutexLocker>
#include <QPainter>

#include <climits>
#include <cstring>

namespace tsn::test {

namespace {

struct FrameShape {
    QSize size;
    // In pixels of the whole frame, counted from its top left corner.
    QRect opening;
    bool island;
    int baseHeight; // a MacBook's lower part, as wide as the frame
};

// Bezels of a few percent around the table's screen sizes, as the real frames have.
const QList<std::pair<QString, FrameShape>> &frameShapes()
{
    // Openings sit centred, so margins can be checked by sum: 75 + 1320 + 75 = 1470 across and 66
    // + 2868 + 66 = 3000 down. The desktop is centred only sideways (419 + 3072 + 419 = 3910), and
    // its base takes the last 230 of the 2300 rows.
    static const QList<std::pair<QString, FrameShape>> shapes{
        {QStringLiteral("APP_IPHONE_67"), {{1470, 3000}, {75, 66, 1320, 2868}, true, 0}},
        {QStringLiteral("APP_IPHONE_61"), {{1350, 2760}, {72, 69, 1206, 2622}, true, 0}},
        {QStringLiteral("APP_IPAD_PRO_3GEN_129"), {{2308, 3000}, {130, 134, 2048, 2732}, false, 0}},
        {QStringLiteral("APP_IPAD_PRO_3GEN_11"), {{1908, 2620}, {120, 116, 1668, 2388}, false, 0}},
        {QStringLiteral("APP_DESKTOP"), {{3910, 2300}, {419, 98, 3072, 1920}, false, 230}},
    };
    return shapes;
}

QImage frameImage(const FrameShape &shape)
{
    QImage image(shape.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF opening(shape.opening);
    // The smaller margin counts: for the desktop min(419, 98) = 98, so its body reaches 39.2
    // pixels beyond the opening instead of filling the frame's width.
    const double bezel = std::min(opening.left(), opening.top());
    const QRectF body = shape.baseHeight > 0
        ? opening.adjusted(-bezel * 0.4, -bezel * 0.4, bezel * 0.4, bezel * 0.4)
        : QRectF(QPointF(0, 0), QSizeF(shape.size));
    const double radius = shape.baseHeight > 0 ? bezel * 0.3 : opening.width() * 0.14;
    painter.setBrush(QColor(0x1c, 0x1c, 0x1e));
    painter.drawRoundedRect(body, radius, radius);
    if (shape.baseHeight > 0) {
        painter.setBrush(QColor(0x8e, 0x8e, 0x93));
        painter.drawRoundedRect(QRectF(0, shape.size.height() - shape.baseHeight, shape.size.width(), shape.baseHeight),
                                shape.baseHeight * 0.3, shape.baseHeight * 0.3);
    }
    // Clear mode makes the covered pixels transparent whatever the brush is. It has to follow the
    // body, which would otherwise fill the opening again.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    const double screenRadius = shape.baseHeight > 0 ? bezel * 0.05 : opening.width() * 0.11;
    painter.drawRoundedRect(opening, screenRadius, screenRadius);
    if (shape.island) {
        // Back to normal painting, or the pill would be cleared too. For an opening 1320 wide it
        // measures 369.6 by 105.6 and starts 52.8 below the opening's top.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(Qt::black);
        const QSizeF pill(opening.width() * 0.28, opening.width() * 0.08);
        const QPointF corner(opening.center().x() - pill.width() / 2, opening.top() + pill.height() * 0.5);
        painter.drawRoundedRect(QRectF(corner, pill), pill.height() / 2, pill.height() / 2);
    }
    return image;
}

} // namespace

void writeSyntheticFrames(const QString &folder)
{
    // Drawn and encoded once per process; most tests want a fresh folder of them.
    static const QList<std::pair<QString, QByteArray>> files = [] {
        QList<std::pair<QString, QByteArray>> encoded;
        for (const auto &[type, shape] : frameShapes()) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            if (!frameImage(shape).save(&buffer, "png"))
                qFatal("cannot encode the synthetic frame of %s", qPrintable(type));
            // Each type in frameShapes must be one that deviceFrame knows, as its result is
            // dereferenced at once.
            encoded.append({MarketingShotRenderer::deviceFrame(type)->frameFile, buffer.data()});
        }
        return encoded;
    }();
    QDir().mkpath(folder);
    for (const auto &[name, bytes] : files) {
        const QString path = QDir(folder).filePath(name);
        if (!writeFileAtomically(path, bytes))
            qFatal("cannot write the synthetic frame %s", qPrintable(path));
    }
}

void writeFlatScreenshot(const QString &path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    // Blocks are whole-number fractions of the size, multiplied before dividing to lose less: a
    // width of 1320 gives a white block from 110, 1100 wide.
    const int w = size.width();
    const int h = size.height();
    painter.fillRect(QRect(w / 12, h / 10, w * 10 / 12, h / 5), Qt::white);
    painter.fillRect(QRect(w / 12, h * 7 / 20, w * 4 / 12, h / 4), QColor(0xff, 0xc8, 0x3c));
    painter.fillRect(QRect(w * 7 / 12, h * 7 / 20, w * 4 / 12, h / 4), QColor(0x34, 0xc7, 0x59));
    painter.fillRect(QRect(0, h * 9 / 10, w, h / 10), QColor(0xf2, 0xf2, 0xf7));
    // Painting must have ended before the image is saved.
    painter.end();
    if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "png", fastPngQuality))
        qFatal("cannot write the screenshot %s", qPrintable(path));
}

std::optional<PngHeader> pngHeader(const QString &path)
{
    // The last byte read below is at index 25, hence the minimum of 26. A file that cannot be read
    // gives nothing, just like one that is no PNG.
    const std::optional<QByteArray> bytes = readFile(path, FileKind::Image);
    // The signature, then IHDR first: length, "IHDR", width, height, depth, colour type.
    if (!bytes || bytes->size() < 26 || !bytes->startsWith("\x89PNG\r\n\x1a\n") || bytes->mid(12, 4) != "IHDR")
        return std::nullopt;
    // PNG numbers are big-endian: the bytes 00 00 05 28 give 5 * 256 + 40 = 1320. Going through
    // quint8 keeps bytes from 0x80 up from turning negative and spilling into the higher bits.
    const auto number = [&](int at) {
        const auto byte = [&](int i) { return quint32(quint8(bytes->at(at + i))); };
        return int(byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3));
    };
    return PngHeader{QSize(number(16), number(20)), quint8(bytes->at(24)), quint8(bytes->at(25))};
}

QRect changedArea(const QImage &image, QColor background, QRect area)
{
    // Only a null area means the whole image. Any other must lie inside the image, since the loops
    // index its rows and columns without clipping.
    if (area.isNull())
        area = image.rect();
    // The top byte is masked off here and in the loop, so alpha never counts as a difference.
    const QRgb plain = background.rgb() & 0xffffff;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((row[x] & 0xffffff) != plain) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // right stays -1 until a pixel differs. Both corners are inclusive, so a single differing
    // pixel gives a 1 by 1 rectangle.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

int lowestRowOffGradient(const QImage &image, int tolerance)
{
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // Comparing within one row keeps the vertical gradient itself from counting. The first
        // column has to show the background: a row filled edge to edge with one colour looks
        // unchanged.
        const QRgb edge = row[0];
        for (int x = 1; x < image.width(); ++x) {
            // The limit itself still passes: with a tolerance of 24, a channel 24 off is ignored
            // and one 25 off counts.
            if (std::abs(qRed(row[x]) - qRed(edge)) > tolerance || std::abs(qGreen(row[x]) - qGreen(edge)) > tolerance
                || std::abs(qBlue(row[x]) - qBlue(edge)) > tolerance)
                return y;
        }
    }
    return -1;
}

// Compares raw bytes, so both images need the same pixel format. Only the rows and bytes that both
// have are looked at.
int firstChangedRow(const QImage &before, const QImage &after)
{
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        if (std::memcmp(before.constScanLine(y), after.constScanLine(y),
                        size_t(std::min(before.bytesPerLine(), after.bytesPerLine())))
            != 0)
            return y;
    }
    return -1;
}

void RecordingMagickRunner::run(const QString &program, const QStringList &arguments)
{
    {
        // Logged before the hooks, so a command that beforeEach rejects by throwing is still in
        // the list, while the next runner and afterEach are skipped. The lock ends with this
        // block: commands can overlap, and a hook may call commands() without a deadlock.
        const QMutexLocker locker(&m_lock);
        m_commands.append({program, arguments});
    }
    if (beforeEach)
        beforeEach(arguments);
    if (m_next)
        m_next->run(program, arguments);
    if (afterEach)
        afterEach(arguments);
}

QList<MagickCommand> RecordingMagickRunner::commands() const
{
    // The list is copied under the lock, so callers can walk it while other threads go on
    // recording.
    const QMutexLocker locker(&m_lock);
    return m_commands;
}

QList<QStringList> RecordingMagickRunner::argumentLists() const
{
    QList<QStringList> lists;
    for (const MagickCommand &command : commands())
        lists.append(command.arguments);
    return lists;
}

void RecordingMagickRunner::clear()
{
    const QMutexLocker locker(&m_lock);
    m_commands.clear();
}

// m_process and m_home are declared before the members built from them here; that order must stay.
RenderRig::RenderRig(Commands commands, std::optional<QString> magick)
    : m_recorder(commands == Commands::Run ? &m_process : nullptr),
      m_masks(m_home.filePath(QStringLiteral(".cache/tsn-mkt-masks")))
{
    m_tools.magickPath = std::move(magick);
    m_tools.framesDirectory = m_home.filePath(QStringLiteral(".fastlane/frameit/latest"));
    m_tools.temporaryFolder = m_home.filePath(QStringLiteral("tmp"));
    // These point into the rig itself, so a copy of the tools must not be used after the rig is
    // gone.
    m_tools.runner = &m_recorder;
    m_tools.masks = &m_masks;
    QDir().mkpath(m_tools.temporaryFolder);
    writeSyntheticFrames(m_tools.framesDirectory);
}

QStringList RenderRig::leftovers() const
{
    // Hidden entries are listed too, so a forgotten dot file also shows.
    return QDir(m_tools.temporaryFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QList<QStringList> RenderRig::recordedArguments(const QHash<QString, QString> &names) const
{
    QList<QStringList> lists = m_recorder.argumentLists();
    if (lists.isEmpty())
        return lists;
    // Takes the last argument of the first command as its output path. The other commands should
    // share that folder, so clear the recorder between renderings whose work folders differ.
    const QString work = QFileInfo(lists.first().last()).path();
    for (QStringList &arguments : lists) {
        for (QString &argument : arguments) {
            // Only a whole argument matches a key, and its replacement is then left alone.
            // Elsewhere each occurrence is replaced: with the work folder /h/tmp/a,
            // "/h/tmp/a/bg.png" becomes "{w}/bg.png".
            if (const auto name = names.constFind(argument); name != names.cend()) {
                argument = *name;
                continue;
            }
            argument.replace(work, QStringLiteral("{w}"));
            argument.replace(m_tools.framesDirectory, QStringLiteral("{f}"));
        }
    }
    return lists;
}

} // namespace tsn::test
