#pragma once
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// Finds the external programs the application starts: first in the folders of the
// search path, then at the absolute paths where the tool's own installers put it (a
// program started from the desktop often gets a short PATH). Reads only the file
// system; usable from any thread.
class ToolLocator {
public:
    // Looks in `searchPath`, by default the folders of the environment's PATH.
    explicit ToolLocator(QStringList searchPath = environmentSearchPath());

    // The path of the first executable file called `name` in the search path, else the
    // first of `fallbackPaths` that is an executable file; nothing when there is none.
    // `name` is a bare program name: one with a "/" is looked up nowhere.
    std::optional<QString> find(const QString &name, const QStringList &fallbackPaths = {}) const;

    // Xcode's command-line tools ("xcrun", "xcode-select", "xcodebuild" …): find() with
    // the place Xcode puts them, "/usr/bin/<name>", as the fallback.
    std::optional<QString> findXcodeTool(const QString &name) const;
    // findXcodeTool(), or throws tsn::Error with missingXcodeToolMessage().
    QString requireXcodeTool(const QString &name) const;
    // "<name> wurde nicht gefunden (Xcode-Werkzeuge gibt es nur auf macOS)."
    static QString missingXcodeToolMessage(const QString &name);

    const QStringList &searchPath() const { return m_searchPath; }

    // The folders of PATH, empty entries dropped.
    static QStringList environmentSearchPath();

    // The command line that installs ImageMagick, for the messages that name it.
#ifdef Q_OS_MACOS
    static constexpr QLatin1StringView imageMagickInstallCommand{"brew install imagemagick"};
#else
    static constexpr QLatin1StringView imageMagickInstallCommand{"sudo apt install imagemagick"};
#endif

private:
    QStringList m_searchPath;
};

} // namespace tsn
