#pragma once
#include <QByteArray>
#include <QString>

namespace tsn {

// The fixed text of the template at `path` below "app/automation/templates", as embedded
// in the application ("tests/TestHelpers.swift", "UIDump/App/App.swift" …). A missing
// template is a programming mistake (asserted); it gives the empty text. Any thread.
QByteArray automationTemplate(const QString &path);

} // namespace tsn
