#pragma once

class QString;
class QUrl;

namespace tsn {

// What the desktop does for the application: opening web addresses with the user's
// browser (QDesktopServices, which on Linux asks the desktop through xdg-open or
// D-Bus) and showing a file in the file manager. Screens take a Desktop through their
// constructor so that tests can put a recording subclass in its place. GUI thread only.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Opens `url` with the default handler of its scheme (the browser for https).
    // False when the desktop could not open it; nothing is shown for that.
    virtual bool openUrl(const QUrl &url);

    // Opens a file-manager window on the folder of `path` with that one item selected.
    // macOS: "/usr/bin/open -R". Elsewhere: the file manager's D-Bus service
    // (org.freedesktop.FileManager1.ShowItems); when no file manager answers, the
    // containing folder is opened instead. Returns at once; failures show nothing.
    virtual void revealFile(const QString &path);
};

} // namespace tsn
