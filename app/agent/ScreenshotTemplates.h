#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace tsn {

// The screenshot templates that the first prompts of the "project" and "screenshots"
// workflows send an agent to: the UI-test driver, the app's seed, the run configuration
// "tessarin-screenshots.json" and a README with the adoption steps, carried in the
// application and put into the templates folder the prompt names. Each of them that is
// missing there or differs from this build's copy is replaced atomically, so the folder
// follows the application like the installed tool; other files in the folder stay.
// Any thread.
class ScreenshotTemplates {
public:
    // The templates' file names, as the README and the prompt name them.
    static QStringList fileNames();
    // This build's copy of one template.
    static QByteArray content(const QString &fileName);
    // Brings `folder` (created when missing) up to date. Nothing when it holds this
    // build's templates afterwards; otherwise the German reason, the rest written.
    static std::optional<QString> install(const QString &folder);
};

} // namespace tsn
