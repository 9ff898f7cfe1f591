#pragma once
#include "tests/fakes/FakeAscServer.h"
#include "tests/fakes/TestKey.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tsn::test {

// The frame of a test against the fake App Store Connect: a P-256 key file in a
// temporary folder, made once, and a fresh fake server per test function that knows
// the key. Start the server in init() and stop it in cleanup(), where a test fails on
// the problems it reports.
class FakeAscFixture {
public:
    static inline const QString keyID = QStringLiteral("2X9R4HXF34");
    static inline const QString issuerID = QStringLiteral("57246542-96fe-1a63-e053-0824d011072a");

    FakeAscFixture();

    // The key file; empty when it could not be written.
    QString keyPath() const { return m_keyPath; }
    // A path inside the temporary folder.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    void startServer();
    FakeAscServer &server() const { return *m_server; }
    // Stops the server; the routes and requests the published API would not understand.
    QStringList stopServer();

private:
    QTemporaryDir m_dir;
    TestKey m_key;
    QString m_keyPath;
    std::unique_ptr<FakeAscServer> m_server;
};

} // namespace tsn::test
