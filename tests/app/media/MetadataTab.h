#pragma once
// The "Metadaten" tab as its tests open it.
#include "app/media/MetadataEditorView.h"
#include "app/model/AppModel.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace tsn::test {

// The tab over `project` in a window of its own, shown and active: its texts are read and
// it follows the files.
inline std::unique_ptr<MetadataEditorView> openMetadataTab(AppModel &model, const XcodeProject &project)
{
    auto view = std::make_unique<MetadataEditorView>(model, project, project.platforms.value(0));
    view->resize(1280, 800);
    view->show();
    QApplication::setActiveWindow(view.get());
    if (!QTest::qWaitForWindowActive(view.get()))
        qWarning("the tab's window is not active");
    return view;
}

} // namespace tsn::test
