#pragma once
#include <QString>

// The application's own folder for work that outlives a run: the demo workspace, the
// screenshot run's and the simulator driver's work folders, the recorder library. It is
// "TessarinStudio" inside the user's data folder (QStandardPaths::GenericDataLocation,
// the counterpart of macOS's Application Support), or inside the temporary folder when
// the data folder cannot be had. Any thread.
namespace tsn::ApplicationSupport {

inline const QString folderName = QStringLiteral("TessarinStudio");

// "<data folder>/TessarinStudio". The data folder itself is created when missing; when
// it is unknown or cannot be created, "<temporary folder>/TessarinStudio". The returned
// folder is not created.
QString folder();

// The folder `name` inside folder() ("RecorderDylib", "demo-workspace" …), not created.
QString subfolder(const QString &name);

} // namespace tsn::ApplicationSupport
