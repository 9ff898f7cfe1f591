#pragma once
#include "core/ImageHeader.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tsn {

// The screenshots of a project: <fastlane folder>/<subfolder>/<locale>/<image>, where the
// subfolder ("screenshots", "screenshots_ios", "tessarinstudio/screenshots" …) always
// comes from the caller. Nothing is cached: every call reads the folders anew. Paths are
// absolute local paths. All functions may run on any thread; nothing guards against two
// calls changing the same folders at once.
namespace ScreenshotLibrary {

// The images (png, jpg, jpeg in any letter case, hidden ones too) directly in one locale
// folder, in upload order. Empty when the folder cannot be listed.
QStringList imageURLs(const QString &fastlaneDirectory, const QString &locale,
                      const QString &subfolder);

// An image of a locale folder as a scan reads it.
struct ScannedImage {
    QString name;
    // Read for the size alone (HeaderDepth::Size); nothing for other formats and
    // unreadable files.
    std::optional<ImageHeader> header;
    bool operator==(const ScannedImage &) const = default;
};

// Which images a scan reads the headers of: a view that hides superseded originals has
// no use for theirs.
enum class Headers { All, ExceptSuperseded };

// The images imageURLs() finds, in the folder's own order, each with its header (nothing
// for superseded originals with Headers::ExceptSuperseded), and supersededOriginals() of
// them into `superseded` when given. For scans over every image of a library: the folder
// is listed once, each image is opened by its name in the open folder, and no image is
// stat'ed but those of a capture with a store variant or a framed image.
QList<ScannedImage> scanImages(const QString &fastlaneDirectory, const QString &locale,
                               const QString &subfolder, QSet<QString> *superseded = nullptr,
                               Headers headers = Headers::All);

// Locale folder → number of images, for every folder of the subfolder whose name does not
// begin with "." and that holds at least one image. Empty when the subfolder cannot be
// listed.
QMap<QString, int> counts(const QString &fastlaneDirectory, const QString &subfolder);

// Removes every image counts() counts in one locale folder, each by the name the folder
// lists (so also one whose name is not valid UTF-8, which no path text can name), and
// lists the folder again afterwards. The images still there, each as its name (decoded
// for display) and the reason in parentheses; empty when every one is gone. Nothing is
// removed when the locale folder, links resolved, lies outside the fastlane folder: the
// result then holds that one reason.
QStringList removeImages(const QString &fastlaneDirectory, const QString &locale, const QString &subfolder);

// Sorts paths (or bare names) into upload order: the file browser's order of their file
// names, stable for names that compare the same.
void sortInUploadOrder(QStringList &paths);

// "shot.png" → "shot-store.png": the name of the store variant that stands for an original.
// Only the lower-case ".png" form has a variant; other names give an empty text.
QString storeVariantName(const QString &originalName);

// The capture an image was made from in the end: "shot.png" for "shot-store.png",
// "shot_framed.png" (framed by fastlane's frameit) and "shot_framed-store.png"; the name
// itself for a capture.
QString captureOf(const QString &name);

// The file names among `images` (paths, as a rule one locale folder's listing) that another
// image of the same capture stands for, so that one image per screen goes to the store,
// never two. A store variant ("-store.png") or a framed image ("_framed.png") stands for
// the image it was made from when it was modified at the same time or later, a framed one
// only when its pixel size is a store size; where several such images were made of one
// capture, the newest stands for all the others (at equal dates the one made in more
// steps, then the store variant). A file whose date cannot be read counts as oldest.
QSet<QString> supersededOriginals(const QStringList &images);

// Puts one image into the library as <fastlane>/<subfolder>/<locale>/<name>, creating the
// folders it needs: written under a temporary name beside its target and renamed over it,
// so a same-named image is replaced whole and a failed write leaves it as it was. Nothing
// is written outside the fastlane folder; `locale` and `name` must each be one plain name.
// False, with the reason in `error`, when the image is not in place.
bool fileImage(const QByteArray &bytes, const QString &fastlaneDirectory, const QString &subfolder,
               const QString &locale, const QString &name, QString *error = nullptr);

// Outcome of an import or an adoption. On a failed copy nothing in the destination has
// changed: `locales` is empty, `count` 0 and `error` names the file.
struct TransferResult {
    QStringList locales; // locale folders that now hold the images, ascending
    int count = 0;       // images now in place
    QString error;       // German message; empty when every image is in place
    QStringList replaced; // "<locale>/<name>": same-named images an import put its own over
    QStringList skipped;  // what an import left out, each named with its reason (German)
    bool ok() const { return error.isEmpty(); }
    bool operator==(const TransferResult &) const = default;
};

// Imports the images the user dropped: those in each subfolder of `from` whose name is an
// App Store language code into that language; those directly in `from` into
// `fallbackLocale`, unless `from` has language folders or no fallback is given; all below
// `destSubfolder`. Other subfolders and the loose images not taken are named in `skipped`
// with the reason; subfolders beginning with "." are passed over. Same-named images of
// the destination are replaced (named in `replaced`), other images stay; an image that
// already lies at its target counts without being copied. Each image is first copied
// under a temporary name and only put in place when every copy succeeded.
TransferResult importImages(const QString &fastlaneDirectory, const QString &from,
                            const QString &fallbackLocale, const QString &destSubfolder);
// The one notice after an import: what it imported (into which languages), replaced and
// skipped, and why.
QString importNotice(const TransferResult &result);

// Adopts staged images: for every locale with images in subfolder `from`, the images of
// that locale in subfolder `to` are replaced by the source's. Source images stay. The
// destination's old images are removed only after all new ones are in place, and a failed
// copy leaves the destination as it was. Refuses (error, nothing changed) when both
// subfolders are the same folder, also through links.
TransferResult replaceImages(const QString &fastlaneDirectory, const QString &from,
                             const QString &to);

} // namespace ScreenshotLibrary

} // namespace tsn
