#pragma once
#include "app/automation/RecorderInjection.h"

#include <QByteArray>
#include <QString>

// The tap recorder library: a small library injected into the app under test for one
// launch, which reports every tap to the recorder's listener. The application carries
// its two source texts and writes them into a folder of its own; the launch script
// compiles them with the simulator's compilers only when the library is missing or
// older than a source, so a source that has not changed must never be rewritten.
namespace tsn::RecorderDylib {

inline const QString swiftSourceName = QStringLiteral("recorder.swift");
inline const QString starterSourceName = QStringLiteral("ctor.c");
inline const QString starterObjectName = QStringLiteral("ctor.o");
inline const QString libraryName = QStringLiteral("libTessarinRecorder.dylib");

// The port the library reports to when the app is given none.
constexpr quint16 defaultPort = 52673;
// The compiler target of the library, the same for every simulator platform.
inline const QString target = QStringLiteral("arm64-apple-ios15.0-simulator");

// "RecorderDylib" in the application support folder; not created here.
QString directory();

// The two source texts as the application carries them.
QByteArray swiftSource();
QByteArray starterSource();

// Creates `folder` with its parents, then writes "recorder.swift" and "ctor.c" into it
// with writeIfChanged(). Throws tsn::Error at the first failure; "ctor.c" is not written
// when "recorder.swift" failed. GUI thread (short file work).
void writeSources(const QString &folder = directory());

// Writes `text` to `path` atomically unless the file already holds exactly that text, so
// that its modification time stays. Throws tsn::Error when the write fails.
void writeIfChanged(const QByteArray &text, const QString &path);

// The injection for a launch that reports to `port`: the sources in `folder`, the
// library beside them, the fixed target.
RecorderInjection injection(quint16 port, const QString &folder = directory());

} // namespace tsn::RecorderDylib
