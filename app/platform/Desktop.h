#pragma once
#include <functional>

class QUrl;

namespace tsn {

// The desktop's own handlers: web addresses go to the default browser, "mailto:"
// addresses to the mail program. GUI thread only.
class Desktop {
public:
    // Hands `url` to its default handler; false when no handler took it.
    static bool openUrl(const QUrl &url);

    // For tests: every later openUrl() goes to `opener` instead of the desktop; an empty
    // function restores the desktop.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpenerForTesting(UrlOpener opener);
};

} // namespace tsn
