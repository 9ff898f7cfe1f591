#pragma once
#include <QObject>
#include <QSet>
#include <QString>

namespace tsn {

class UserDefaults;

// The ids of the projects the user has hidden from the project list, kept in the user
// defaults under "projects.hidden" as an array of strings. The set changes only through
// hide() and unhide(), and the stored array is rewritten only when the set changed.
// GUI thread only; `defaults` must outlive the store.
class HiddenProjectsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSet<QString> hiddenIDs READ hiddenIDs NOTIFY hiddenIDsChanged)

public:
    static inline const QString hiddenKey = QStringLiteral("projects.hidden");

    // Loads the stored ids; a missing entry is the empty set, repeats count once.
    explicit HiddenProjectsStore(UserDefaults &defaults, QObject *parent = nullptr);

    QSet<QString> hiddenIDs() const { return m_hiddenIDs; }
    bool isHidden(const QString &id) const { return m_hiddenIDs.contains(id); }

    void hide(const QString &id);
    void unhide(const QString &id);

Q_SIGNALS:
    void hiddenIDsChanged();

private:
    void persist();

    UserDefaults &m_defaults;
    QSet<QString> m_hiddenIDs;
};

} // namespace tsn
