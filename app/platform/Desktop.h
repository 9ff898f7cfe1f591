#pragma once

class QUrl;

namespace tsn {

// What the desktop does for the application: opening web addresses with the user's
// browser (QDesktopServices, which on Linux asks the desktop through xdg-open or
// D-Bus). Screens take a Desktop through their constructor so that tests can put a
// recording subclass in its place. GUI thread only.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Opens `url` with the default handler of its scheme (the browser for https).
    // False when the desktop could not open it; nothing is shown for that.
    virtual bool openUrl(const QUrl &url);
};

} // namespace tsn
