#pragma once
#include "app/model/AppModel.h"
#include "app/platform/MemorySecretStore.h"
#include "core/UserDefaults.h"
#include "tests/app/appstoreconnect/TransferTestSupport.h"
#include "tests/fakes/FakeAscRig.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace tsn::test {

// The frame of the store-operation tests: per test function a fresh fake App Store
// Connect with one app, a scratch folder holding the project "Wetterfrosch" of that app,
// and an application model whose credentials are the fake's key. Every text each message
// field takes is logged.
struct StoreModelFixture {
    using Field = StoreMessages::Field;

    std::unique_ptr<FakeAscRig> rig;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MemorySecretStore> secrets;
    std::unique_ptr<AppModel> model;
    QHash<Field, QStringList> shown; // "<none>" for a cleared field

    // For init(): everything but the model.
    void reset()
    {
        model.reset();
        rig = std::make_unique<FakeAscRig>();
        dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(fastlane()); // the project's folders are there, as project() says
        shown.clear();
        defaults = UserDefaults::inMemory();
        defaults->setBoolean(SettingsStore::onboardingCompletedKey, true);
        defaults->setBoolean(SettingsStore::preloadStatusKey, false);
        defaults->setString(SettingsStore::ascBaseURLKey, rig->server->baseUrl());
        secrets = std::make_unique<MemorySecretStore>();
        secrets->setRawValue(ASCCredentialsStore::keyIDAccount, FakeAscRig::keyID);
        secrets->setRawValue(ASCCredentialsStore::issuerIDAccount, FakeAscRig::issuerID);
        secrets->setRawValue(ASCCredentialsStore::p8PathAccount, rig->keyPath.toUtf8());
    }
    // The model over the defaults, once its credentials are read.
    bool launch()
    {
        model = std::make_unique<AppModel>(*defaults, *secrets);
        StoreMessages &messages = model->messages();
        QObject::connect(&messages, &StoreMessages::changed, &messages, [this, &messages](Field field) {
            shown[field].append(messages.value(field).value_or(QStringLiteral("<none>")));
        });
        return QTest::qWaitFor([this] { return model->asc().isLoaded(); })
            && model->asc().isConfigured();
    }
    // For cleanup(): ends the model and the fake; the faults the fake saw.
    QStringList finish()
    {
        model.reset();
        const QStringList problems = rig ? rig->problems() : QStringList();
        rig.reset();
        return problems;
    }

    QString projectFolder() const { return dir->filePath(QStringLiteral("Wetterfrosch")); }
    QString fastlane() const { return projectFolder() + QStringLiteral("/fastlane"); }
    XcodeProject project() const
    {
        XcodeProject p;
        p.id = projectFolder();
        p.name = QStringLiteral("Wetterfrosch");
        p.url = p.id;
        p.bundleIdentifier = QString::fromLatin1(FakeAscRig::bundleID);
        p.hasFastlane = true;
        p.fastlaneDirectory = fastlane();
        p.platforms = {AppPlatform::IOS};
        return p;
    }

    // The field's text, "<none>" when it shows nothing.
    QString message(Field field) const
    {
        return model->messages().value(field).value_or(QStringLiteral("<none>"));
    }
    // Requests to the API and the upload and image addresses.
    qsizetype requestCount() const { return rig->server->requests().size(); }
};

// Copies a real project file into `root` as the project `name`; its project.pbxproj path.
inline QString writeProject(const QString &root, const QString &name, const QString &fixture)
{
    const QString package = root + u'/' + name + u'/' + name + QStringLiteral(".xcodeproj");
    const QString path = package + QStringLiteral("/project.pbxproj");
    if (!QDir().mkpath(package)
        || !QFile::copy(sharedFixtures() + QStringLiteral("/pbxproj/") + fixture, path))
        qFatal("cannot copy %s", qPrintable(fixture));
    return path;
}

// Waits for an operation of the model.
inline bool finishes(const QFuture<void> &future)
{
    return QTest::qWaitFor([&future] { return future.isFinished(); }, 20000);
}

} // namespace tsn::test
