#pragma once
#include <QLatin1StringView>
#include <QString>

namespace tsn {

// The private work folder of one rendering and the file arguments of its ImageMagick
// commands. ImageMagick reads an argument with a leading "-" as an option and one with
// a leading "@" as a list of further arguments; it expands "%" escapes in the names of
// the files it writes, and reads "[", "*", "?" and "{" in the names it reads as patterns
// (a screenshot named "a[1].png" would not be found). So every input is given as an
// absolute path, or, when its path holds such a character, as a link in this folder
// under a fixed name; every output is a fixed name in this folder, whose own path is
// checked before any command runs.
class MagickWorkFolder {
public:
    // Creates "<parent>/<prefix><UUID>" exclusively with mode 0700 (never an existing
    // folder or link). Throws MarketingRenderError::failed when it cannot.
    MagickWorkFolder(const QString &parent, const QString &prefix);
    // Removes the folder with all it holds.
    ~MagickWorkFolder();
    MagickWorkFolder(const MagickWorkFolder &) = delete;
    MagickWorkFolder &operator=(const MagickWorkFolder &) = delete;

    const QString &path() const { return m_path; }

    // The path of the work file `name` (lower-case letters, digits and "-", then ".png").
    // Throws MarketingRenderError::failed for any other name, and when the folder's own
    // path holds a character that ImageMagick would expand.
    QString file(QLatin1StringView name) const;

    // The file at `path` as an ImageMagick input: its absolute path, or a link to it
    // named `linkName` (a work file name as for file()) when that path is not plain.
    // Throws MarketingRenderError::failed when the link cannot be made.
    QString input(const QString &path, QLatin1StringView linkName) const;

private:
    QString m_path;
};

} // namespace tsn
