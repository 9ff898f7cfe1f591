#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tsn {

// The application's user defaults: typed values under verbatim keys ("projects.root",
// "buildSteps.<title>"). A missing or wrongly typed value reads as the caller's default.
// Every set is written at once. Thread-safe.
//
// Backends: in memory (tests), or a JSON file (the application's config folder on
// Linux). A write puts only the keys changed here over what the file holds at that
// moment, so that two copies of the application do not undo each other's settings. A file that cannot be written keeps the value in memory, remembers the error
// in lastWriteError() and tells the write-failure handler, once per run of failures. A
// file that is there but cannot be read or decoded (cut short by a full disk, edited by
// hand) is never overwritten: setAsideUnreadable(), or else the first set, moves it aside
// (moveAside); movedAsideFile() names where it went and setAsideNotice() what to tell the
// user. Nothing is written outside the file's own folder.
class UserDefaults {
public:
    static std::unique_ptr<UserDefaults> inMemory();
    static std::unique_ptr<UserDefaults> atFile(const QString &path);
    // The file in the application's config folder.
    static QString defaultFilePath();

    bool contains(const QString &key) const;
    QJsonValue value(const QString &key) const; // Undefined when missing
    void setValue(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

    QString string(const QString &key, const QString &fallback = {}) const;
    std::optional<QString> optionalString(const QString &key) const;
    bool boolean(const QString &key, bool fallback = false) const;
    qint64 integer(const QString &key, qint64 fallback = 0) const;
    std::optional<qint64> optionalInteger(const QString &key) const;
    double real(const QString &key, double fallback = 0) const;
    QStringList stringList(const QString &key, const QStringList &fallback = {}) const;

    void setString(const QString &key, const QString &value) { setValue(key, value); }
    void setBoolean(const QString &key, bool value) { setValue(key, value); }
    void setInteger(const QString &key, qint64 value) { setValue(key, double(value)); }
    void setReal(const QString &key, double value) { setValue(key, value); }
    void setStringList(const QString &key, const QStringList &value);

    QString lastWriteError() const;
    // The path the unreadable file was moved to; empty when nothing was moved.
    QString movedAsideFile() const;
    // Why the file found at start could not be used (German); empty when it could, or
    // when there was none.
    QString unreadableReason() const;
    // Moves a file that could not be used aside now rather than at the first set, so that
    // the user can be told at once. A failure is handled as a failed write.
    void setAsideUnreadable();
    // The notice for the user (setAsideNotice() of core/support/Files.h) once the file was
    // moved aside; nothing before, or when nothing had to be moved.
    std::optional<QString> setAsideNotice() const;
    // Called with the error when a write fails after the last one succeeded, not for the
    // failures that follow it; a write that succeeds arms it again. Runs on the thread
    // that wrote, outside the lock.
    void setWriteFailureHandler(std::function<void(const QString &error)> handler);

private:
    explicit UserDefaults(QString path);
    void load();
    // With m_mutex held. The error to hand to the failure handler, if any.
    std::optional<QString> persist();
    void report(const std::optional<QString> &failure, QMutexLocker<QMutex> &lock);
    // With m_mutex held: moves an unreadable file aside. False when it is still in the
    // way; m_lastWriteError then says why.
    bool moveUnreadableAside();

    mutable QMutex m_mutex;
    QString m_path; // empty: in memory
    QJsonObject m_values;
    QSet<QString> m_changedKeys; // set or removed here and not yet on disk
    QString m_lastWriteError;
    bool m_fileUnreadable = false; // there at load, but no JSON object
    QString m_unreadableReason;
    QString m_movedAsideFile;
    std::function<void(const QString &)> m_onWriteFailure;
};

} // namespace tsn
