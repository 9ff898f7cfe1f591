#pragma once
#include "app/appstoreconnect/ASCClient.h"
#include "core/support/Files.h"
#include "tests/fakes/FakeAscRig.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

namespace tsn::test {

// Writes `bytes` to `path`, creating its folder; false when that fails.
inline bool writeTestFile(const QString &path, const QByteArray &bytes)
{
    return QDir().mkpath(QFileInfo(path).path()) && writeFileAtomically(path, bytes);
}

// A PNG of the given pixel size; `seed` makes its bytes differ from other images'.
inline QByteArray png(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    for (int i = 0; i < 40; ++i)
        image.setPixel((seed * 131 + i * 17) % width, (seed * 71 + i * 29) % height, 1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The file names of screenshots in the fake store, in their order.
inline QStringList fileNames(const QList<FakeAscStore::Screenshot> &screenshots)
{
    QStringList names;
    for (const FakeAscStore::Screenshot &screenshot : screenshots)
        names.append(screenshot.fileName);
    return names;
}

// What the transfer tests share: per test function a fresh fake App Store Connect and
// scratch folder, clients for that fake, and the progress lines an operation reports.
struct TransferFixture {
    std::unique_ptr<FakeAscRig> rig;
    std::unique_ptr<QTemporaryDir> dir;
    QString root; // the folder write() and contents() are relative to
    QStringList lines;

    // For init().
    void reset()
    {
        rig = std::make_unique<FakeAscRig>();
        dir = std::make_unique<QTemporaryDir>();
        lines.clear();
    }
    // For cleanup(): stops the fake and returns the faults it saw.
    QStringList finish()
    {
        const QStringList problems = rig->problems();
        rig.reset();
        return problems;
    }

    std::unique_ptr<ASCClient> client() const
    {
        return std::make_unique<ASCClient>(
            ASCClient::Config{QUrl(rig->server->baseUrl()), std::chrono::seconds(60)});
    }
    ASCCredentials credentials() const
    {
        return {FakeAscRig::keyID, FakeAscRig::issuerID, rig->keyPath};
    }
    ASCClient::ProgressCallback progress()
    {
        return [this](const QString &line) { lines.append(line); };
    }
    bool write(const QString &relativePath, const QByteArray &bytes) const
    {
        return writeTestFile(QDir(root).filePath(relativePath), bytes);
    }
    QByteArray contents(const QString &relativePath) const
    {
        return fileContents(QDir(root).filePath(relativePath));
    }
};

// Every file and folder below `root` (hidden ones too), relative to it, sorted.
inline QStringList folderTree(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(root).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

} // namespace tsn::test
