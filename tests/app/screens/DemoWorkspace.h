#pragma once
// The application model in demo mode over a home folder of the test's own: the five
// generated demo apps with their fictitious App Store states.
#include "app/model/AppModel.h"
#include "app/model/DemoEnvironment.h"
#include "app/platform/MemorySecretStore.h"
#include "core/UserDefaults.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace tsn::test {

struct DemoWorkspace {
    // For initTestCase(): home and data folders inside `home`, where the demo workspace
    // is generated once for all tests of the program.
    static void useHome(const QTemporaryDir &home)
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    }

    // A new demo model over new defaults (holding `seed`); with `scan`, once its first
    // refresh has ended.
    bool start(bool scan = true, const QJsonObject &seed = {})
    {
        model.reset();
        defaults = UserDefaults::inMemory();
        for (auto it = seed.begin(); it != seed.end(); ++it)
            defaults->setValue(it.key(), it.value());
        model = std::make_unique<AppModel>(*defaults, secrets, AppModel::Mode::Demo);
        if (!scan)
            return true;
        const QFuture<void> refresh = model->refresh();
        return QTest::qWaitFor([&refresh] { return refresh.isFinished(); }, 20000)
            && model->projects().size() == DemoEnvironment::specs().size();
    }

    // The demo project of that name.
    XcodeProject project(const QString &name) const
    {
        for (const XcodeProject &project : model->projects()) {
            if (project.name == name)
                return project;
        }
        qWarning("no demo project %s", qPrintable(name));
        return {};
    }
    // ... as if the scan had found `platforms` in it.
    XcodeProject project(const QString &name, const QList<AppPlatform> &platforms) const
    {
        XcodeProject found = project(name);
        found.platforms = platforms;
        return found;
    }
    QString id(const QString &name) const { return project(name).id; }

    std::unique_ptr<UserDefaults> defaults;
    MemorySecretStore secrets;
    std::unique_ptr<AppModel> model;
};

} // namespace tsn::test
