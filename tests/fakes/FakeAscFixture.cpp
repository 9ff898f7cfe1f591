/*
 * Writes one generated key to a temporary folder and builds each server from its public half and
 * the fixed IDs.
 */
#include "tests/fakes/FakeAscFixture.h"

namespace tsn::test {

FakeAscFixture::FakeAscFixture() : m_key(TestKey::generate())
{
    const QString path = m_dir.filePath(QStringLiteral("AuthKey_%1.p8").arg(keyID));
    if (m_dir.isValid() && m_key.writePrivateKey(path))
        m_keyPath = path;
}

void FakeAscFixture::startServer()
{
    m_server = std::make_unique<FakeAscServer>(
        FakeAscServer::Options{m_key.publicKeyPem(), keyID, issuerID});
}

QStringList FakeAscFixture::stopServer()
{
    if (!m_server)
        return {};
    // Read before the reset, because the list lives in the server.
    const QStringList problems = m_server->apiProblems();
    m_server.reset();
    return problems;
}

} // namespace tsn::test
