/*
 * Keeps settings as one JSON object in memory and writes it through to a file on each change.
 * Reads take the lock, fetch a value and convert it outside. Changes update m_values, record the
 * key in m_changedKeys and then call persist, which clears an unreadable file out of the way,
 * merges with the disk and writes. Its result goes to report, which releases the lock before
 * telling the handler. One mutex guards all the state, and it is not recursive.
 */
#include "core/UserDefaults.h"

#include "core/support/Files.h"
#include "core/support/Json.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QStandardPaths>
#include <cmath>

namespace tsn {

std::unique_ptr<UserDefaults> UserDefaults::inMemory()
{
    // Plain new, because the constructor is private and std::make_unique could not reach it.
    return std::unique_ptr<UserDefaults>(new UserDefaults(QString()));
}

std::unique_ptr<UserDefaults> UserDefaults::atFile(const QString &path)
{
    std::unique_ptr<UserDefaults> defaults(new UserDefaults(path));
    defaults->load();
    return defaults;
}

QString UserDefaults::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/defaults.json");
}

UserDefaults::UserDefaults(QString path) : m_path(std::move(path)) {}

// Takes no lock: atFile calls it before anyone else can hold the object.
void UserDefaults::load()
{
    const FileRead read = readFileChecked(m_path, FileKind::Json);
    if (read.status == FileRead::Status::Missing)
        return;
    QString reason;
    const std::optional<QJsonObject> values = jsonObject(read, &reason);
    if (values) {
        m_values = *values;
        return;
    }
    // m_values stays empty, so reads give their fallbacks. The flag makes the next persist move
    // the file away before it writes.
    m_fileUnreadable = true;
    m_unreadableReason = reason;
}

bool UserDefaults::moveUnreadableAside()
{
    // True means the path is free for writing, also when there was nothing to move.
    if (!m_fileUnreadable)
        return true;
    QString error;
    const std::optional<QString> aside = moveAside(m_path, &error);
    if (!aside) {
        m_lastWriteError = QStringLiteral("Die Einstellungsdatei „%1“ ist nicht lesbar und ließ sich nicht "
                                          "beiseitelegen: %2")
                               .arg(m_path, error);
        return false;
    }
    // Cleared only after the move succeeded; until then every later write tries the move again.
    m_fileUnreadable = false;
    m_movedAsideFile = *aside;
    return true;
}

void UserDefaults::setAsideUnreadable()
{
    QMutexLocker lock(&m_mutex);
    // Read before the move, because a failed move overwrites m_lastWriteError and the start of a
    // failure run could no longer be told.
    const bool wasFailing = !m_lastWriteError.isEmpty();
    if (m_path.isEmpty() || moveUnreadableAside())
        return;
    report(wasFailing ? std::nullopt : std::optional<QString>(m_lastWriteError), lock);
}

std::optional<QString> UserDefaults::persist()
{
    if (m_path.isEmpty()) {
        // Nothing will ever be written, so the recorded keys are dropped rather than left to pile
        // up.
        m_changedKeys.clear();
        return std::nullopt;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    const bool wasFailing = !m_lastWriteError.isEmpty();
    // m_changedKeys is kept on this path, so the change reaches the file with the next write that
    // succeeds.
    if (!moveUnreadableAside())
        return wasFailing ? std::nullopt : std::optional<QString>(m_lastWriteError);
    // Another copy of the application may have written the file since it was read here:
    // only the keys changed here go over what the file holds now, so that a copy started
    // earlier does not put back its old values of every other key.
    if (const std::optional<QJsonObject> onDisk = jsonObject(readFileChecked(m_path, FileKind::Json))) {
        // Say the file held a=1 and b=2 at load, another copy has since written b=5, and a=3 is
        // set here: only a is in m_changedKeys, so the result is a=3 and b=5.
        QJsonObject merged = *onDisk;
        for (const QString &key : std::as_const(m_changedKeys)) {
            // A changed key that is missing from m_values was removed here, so it must go from the
            // file's object too.
            const auto found = m_values.constFind(key);
            if (found == m_values.constEnd())
                merged.remove(key);
            else
                merged.insert(key, *found);
        }
        // Memory takes over the merged object, so later reads also see what the other copy wrote.
        m_values = merged;
    }
    QString error;
    // The folder must exist before the write; if creating it fails, the write is not tried and
    // error holds that reason.
    if (!createFolder(folder, &error)
        || !writeJson(m_path, m_values, JsonStyle::Pretty, &error, WriteOptions::inside(folder))) {
        m_lastWriteError =
            QStringLiteral("Die Einstellungen konnten nicht gesichert werden: %1 (%2)").arg(m_path, error);
    } else {
        m_lastWriteError.clear();
        m_changedKeys.clear(); // on disk now; a later change elsewhere wins over them
    }
    // Only the step from working to failing is reported: of three failed writes in a row the first
    // returns its text, and after a success the next failure does so again.
    if (m_lastWriteError.isEmpty() || wasFailing)
        return std::nullopt;
    return m_lastWriteError;
}

void UserDefaults::report(const std::optional<QString> &failure, QMutexLocker<QMutex> &lock)
{
    if (!failure || !m_onWriteFailure)
        return;
    // Copied under the lock, since another thread may replace the handler once the lock is
    // released. The call runs unlocked so that the handler can use this object, for example
    // lastWriteError(), without deadlock. Callers must not touch guarded members after report
    // returns.
    const std::function<void(const QString &)> handler = m_onWriteFailure;
    lock.unlock();
    handler(*failure);
}

void UserDefaults::setWriteFailureHandler(std::function<void(const QString &error)> handler)
{
    QMutexLocker lock(&m_mutex);
    m_onWriteFailure = std::move(handler);
}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QJsonValue UserDefaults::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

void UserDefaults::setValue(const QString &key, const QJsonValue &value)
{
    QMutexLocker lock(&m_mutex);
    // An undefined value counts as a removal.
    if (value.isUndefined())
        m_values.remove(key);
    else
        m_values.insert(key, value);
    // Must come before persist, which carries only recorded keys over to the file's object.
    m_changedKeys.insert(key);
    report(persist(), lock);
}

void UserDefaults::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    m_changedKeys.insert(key);
    report(persist(), lock);
}

QString UserDefaults::string(const QString &key, const QString &fallback) const
{
    // The typed getters take no lock of their own, because value() already does and locking twice
    // would deadlock.
    return optionalString(key).value_or(fallback);
}

std::optional<QString> UserDefaults::optionalString(const QString &key) const
{
    const QJsonValue v = value(key);
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

bool UserDefaults::boolean(const QString &key, bool fallback) const
{
    const QJsonValue v = value(key);
    return v.isBool() ? v.toBool() : fallback;
}

qint64 UserDefaults::integer(const QString &key, qint64 fallback) const
{
    return optionalInteger(key).value_or(fallback);
}

std::optional<qint64> UserDefaults::optionalInteger(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isDouble())
        return std::nullopt;
    // Numbers pass through double, here and in setInteger, so whole numbers are sure to stay exact
    // only up to 2^53.
    const double d = v.toDouble();
    // 2^63 itself is out of range; converting anything outside gives no defined value.
    constexpr double limit = 9223372036854775808.0;
    // 3.0 gives 3, while 2.5 gives nothing. The lower bound -2^63 is allowed, as it is the
    // smallest qint64.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -limit || d >= limit)
        return std::nullopt;
    return qint64(d);
}

double UserDefaults::real(const QString &key, double fallback) const
{
    const QJsonValue v = value(key);
    return v.isDouble() ? v.toDouble() : fallback;
}

QStringList UserDefaults::stringList(const QString &key, const QStringList &fallback) const
{
    const QJsonValue v = value(key);
    if (!v.isArray())
        return fallback;
    QStringList list;
    for (const QJsonValue &item : v.toArray()) {
        // One entry of another type rejects the whole list: ["a", 1] gives the fallback, not
        // ["a"]. An empty array is valid and gives an empty list.
        if (!item.isString())
            return fallback;
        list.append(item.toString());
    }
    return list;
}

void UserDefaults::setStringList(const QString &key, const QStringList &value)
{
    setValue(key, QJsonArray::fromStringList(value));
}

QString UserDefaults::lastWriteError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastWriteError;
}

QString UserDefaults::movedAsideFile() const
{
    QMutexLocker lock(&m_mutex);
    return m_movedAsideFile;
}

QString UserDefaults::unreadableReason() const
{
    QMutexLocker lock(&m_mutex);
    return m_unreadableReason;
}

std::optional<QString> UserDefaults::setAsideNotice() const
{
    QMutexLocker lock(&m_mutex);
    if (m_movedAsideFile.isEmpty())
        return std::nullopt;
    // Qualified because the member of the same name hides the free function.
    return tsn::setAsideNotice(m_path, m_unreadableReason, m_movedAsideFile);
}

} // namespace tsn
