#pragma once
#include <QFuture>

class QString;
class QUrl;

namespace tsn {

// What the desktop does for the application: opening web addresses with the user's
// browser (QDesktopServices, which on Linux asks the desktop through xdg-open or
// D-Bus), showing a file in the file manager and starting macOS applications. Screens take a Desktop through their
// constructor so that tests can put a recording subclass in its place. A failure is
// reported to the caller, which tells the user where they clicked (the texts below).
// GUI thread only.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Opens `url` with the default handler of its scheme (the browser for https, the
    // file manager or the file's application for a local item). False when no program
    // could be found to open it.
    virtual bool openUrl(const QUrl &url);

    // Opens a file-manager window on the folder of `path` with that one item selected.
    // macOS: "/usr/bin/open -R". Elsewhere: the file manager's D-Bus service
    // (org.freedesktop.FileManager1.ShowItems); when no file manager answers, the
    // containing folder is opened instead. Returns at once; the future gives false when
    // nothing could show the item or its folder.
    virtual QFuture<bool> revealFile(const QString &path);

    // Starts the application bundle at `path` ("/usr/bin/open PATH"), or the application
    // the system knows by `name` ("/usr/bin/open -a NAME"). macOS only: elsewhere there
    // are no such applications and nothing is started. Returns at once; a failure to
    // start shows nothing.
    virtual void openApplication(const QString &path);
    virtual void openApplicationNamed(const QString &name);
    // Whether openApplication() can start anything here: true on macOS only.
    virtual bool opensApplications() const;

    // What the user is told where they clicked when openUrl() gave false for `url`.
    static QString cannotOpenMessage(const QUrl &url);
    // The same when revealFile() gave false for `path`.
    static QString cannotRevealMessage(const QString &path);
};

} // namespace tsn
