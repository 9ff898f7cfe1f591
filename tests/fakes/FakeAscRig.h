#pragma once
#include "tests/fakes/FakeAscServer.h"
#include "tests/fakes/FakeAscStore.h"
#include "tests/fakes/TestKey.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tsn::test {

// A fake App Store Connect for one test: a key made for it (its ".p8" file in a
// temporary folder), a server that accepts only tokens of that key, and the store of
// one app on that server (by default the one of `bundleID`).
struct FakeAscRig {
    static constexpr const char *keyID = "2X9R4HXF34";
    static constexpr const char *issuerID = "57246542-96fe-1a63-e053-0824d011072a";
    static constexpr const char *bundleID = "com.example.wetterfrosch";

    explicit FakeAscRig(const QString &appBundleID = QString::fromLatin1(bundleID));
    // The server stops first: a request the application still sends at the end of a test
    // is never answered from a store that is already gone.
    ~FakeAscRig();

    // Requests the published API would not understand and upload-protocol faults.
    QStringList problems() const;

    QTemporaryDir dir;
    TestKey key;
    QString keyPath;
    std::unique_ptr<FakeAscServer> server;
    std::unique_ptr<FakeAscStore> store;
};

} // namespace tsn::test
