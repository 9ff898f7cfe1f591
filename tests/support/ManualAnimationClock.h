#pragma once
#include <QAnimationDriver>
#include <QCoreApplication>

#include <algorithm>

namespace tsn::test {

// Animation time that moves only when the test moves it, so what an animation shows at a
// moment does not depend on how busy the machine is. Every animation of the thread runs
// on it while it exists.
class ManualAnimationClock : public QAnimationDriver {
public:
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }
    qint64 elapsed() const override { return m_now; }
    // Moves the time on by `milliseconds`, in frames of 16 ms; `onFrame` sees each frame.
    template <typename OnFrame>
    void run(qint64 milliseconds, OnFrame onFrame)
    {
        QCoreApplication::processEvents(); // animations started since the last frame join
        for (const qint64 end = m_now + milliseconds; m_now < end;) {
            m_now = std::min(end, m_now + 16);
            advance();
            QCoreApplication::processEvents();
            onFrame();
        }
    }
    void run(qint64 milliseconds)
    {
        run(milliseconds, [] {});
    }

private:
    qint64 m_now = 0;
};

} // namespace tsn::test
