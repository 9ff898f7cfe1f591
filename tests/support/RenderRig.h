#pragma once
#include "app/marketing/FrameMaskCache.h"
#include "app/marketing/MagickRunner.h"
#include "app/marketing/MarketingShotRenderer.h"
#include "app/platform/ToolLocator.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace tsn::test {

// Writes a stand-in for each frame of the device-frame table into `folder` under the
// table's file name: a dark body with a transparent outside and a transparent, rounded
// screen opening of the table's screen width where the screenshot goes (phones with an
// island at its top; the MacBook's opening at its offset, above a base).
void writeSyntheticFrames(const QString &folder);

// A flat screenshot (a few plain blocks on a colour): quick to write and to compress. Its
// folder is made when missing.
void writeFlatScreenshot(const QString &path, QSize size, QColor colour = QColor(0x2f, 0x6f, 0xd0));

// The bounding rectangle of the pixels in `area` (the whole image when null) whose colour
// differs from `background`; null when none does. For RGB32 images.
QRect changedArea(const QImage &image, QColor background, QRect area = {});

// The lowest row with a pixel whose colour is more than `tolerance` off (in any channel)
// the row's first pixel: the lowest row of whatever was drawn on a gradient that runs
// from top to bottom. -1 when there is none. For RGB32 images.
int lowestRowOffGradient(const QImage &image, int tolerance = 24);
// The first row in which `after` differs from `before` (of the same size); -1 when none.
int firstChangedRow(const QImage &before, const QImage &after);

// What a PNG file's header (its IHDR chunk) says: size, bits per channel and colour type
// (2 is RGB without alpha, 6 RGB with alpha, 0 grey, 3 a palette).
struct PngHeader {
    QSize size;
    int bitDepth = 0;
    int colourType = -1;

    bool operator==(const PngHeader &) const = default;
};
// Nothing when `path` holds no PNG.
std::optional<PngHeader> pngHeader(const QString &path);

// One ImageMagick command as the renderer gave it.
struct MagickCommand {
    QString program;
    QStringList arguments;
};

// Records every command and then hands it on to `next`, or runs nothing without one.
// `beforeEach` sees each command first and may throw to make it fail; `afterEach` sees
// each command that succeeded. Thread-safe.
class RecordingMagickRunner : public MagickRunner {
public:
    explicit RecordingMagickRunner(MagickRunner *next = nullptr) : m_next(next) {}
    void run(const QString &program, const QStringList &arguments) override;

    QList<MagickCommand> commands() const;
    QList<QStringList> argumentLists() const;
    void clear();

    std::function<void(const QStringList &arguments)> beforeEach;
    std::function<void(const QStringList &arguments)> afterEach;

private:
    MagickRunner *m_next;
    mutable QMutex m_lock;
    QList<MagickCommand> m_commands;
};

// A temporary home folder with synthetic frames in ".fastlane/frameit/latest", a work
// folder parent and a mask cache of its own, and a recording runner in front of the
// real one (or of nothing, for tests of the commands alone).
class RenderRig {
public:
    enum class Commands { Run, RecordOnly };

    explicit RenderRig(Commands commands = Commands::Run,
                       std::optional<QString> magick = MarketingShotRenderer::findMagick(ToolLocator()));

    const MarketingShotRenderer::Tools &tools() const { return m_tools; }
    MarketingShotRenderer::Tools &tools() { return m_tools; }
    RecordingMagickRunner &recorder() { return m_recorder; }
    FrameMaskCache &masks() { return m_masks; }

    QString home() const { return m_home.path(); }
    QString framesDirectory() const { return m_tools.framesDirectory; }
    QString temporaryFolder() const { return m_tools.temporaryFolder; }
    QString maskFolder() const { return m_masks.folder(); }
    // A file path in the home folder.
    QString file(const QString &name) const { return m_home.filePath(name); }
    // The names in the work folder parent: empty after every rendering.
    QStringList leftovers() const;
    // The recorded argument lists, easier to compare: an argument equal to a key of
    // `names` becomes its value, and in the others the work folder (that of the first
    // command's output) is written "{w}" and the frames folder "{f}".
    QList<QStringList> recordedArguments(const QHash<QString, QString> &names = {}) const;

private:
    QTemporaryDir m_home;
    ProcessMagickRunner m_process;
    RecordingMagickRunner m_recorder;
    FrameMaskCache m_masks;
    MarketingShotRenderer::Tools m_tools;
};

} // namespace tsn::test
