#include "app/platform/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace tsn {

namespace {
Desktop::UrlOpener &testOpener()
{
    static Desktop::UrlOpener opener;
    return opener;
}
} // namespace

bool Desktop::openUrl(const QUrl &url)
{
    if (const UrlOpener &opener = testOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

void Desktop::setUrlOpenerForTesting(UrlOpener opener) { testOpener() = std::move(opener); }

} // namespace tsn
