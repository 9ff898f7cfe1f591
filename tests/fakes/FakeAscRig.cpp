/*
 * Builds a server and a store around one generated key, ending the program if the key cannot be
 * written.
 */
#include "tests/fakes/FakeAscRig.h"

namespace tsn::test {

FakeAscRig::FakeAscRig(const QString &appBundleID) : key(TestKey::generate())
{
    keyPath = dir.filePath(QStringLiteral("AuthKey_%1.p8").arg(QLatin1String(keyID)));
    if (!dir.isValid() || !key.writePrivateKey(keyPath))
        qFatal("FakeAscRig: cannot write the test key");
    server = std::make_unique<FakeAscServer>(FakeAscServer::Options{
        key.publicKeyPem(), QString::fromLatin1(keyID), QString::fromLatin1(issuerID)});
    store = std::make_unique<FakeAscStore>(*server, appBundleID);
}

FakeAscRig::~FakeAscRig()
{
    // Left to themselves, the members would go in reverse order of declaration, the store before
    // the server.
    server.reset();
    store.reset();
}

QStringList FakeAscRig::problems() const
{
    return server->apiProblems() + store->problems();
}

} // namespace tsn::test
