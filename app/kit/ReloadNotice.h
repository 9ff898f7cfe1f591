#pragma once
#include "app/kit/OutsideChange.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

namespace tsn {

// The short notice a view shows after it took in a change made outside
// (OutsideChange::reloadedNotice()): there from show() for as long as it takes to read,
// again in full after each further show(). GUI thread only.
class ReloadNotice : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds shownFor{4000};

    explicit ReloadNotice(QObject *parent = nullptr) : QObject(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(shownFor);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_text.reset();
            Q_EMIT changed();
        });
    }

    // The notice while it is shown.
    const std::optional<QString> &text() const { return m_text; }
    void show()
    {
        m_timer.start();
        if (m_text)
            return;
        m_text = OutsideChange::reloadedNotice();
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_text;
    QTimer m_timer;
};

} // namespace tsn
