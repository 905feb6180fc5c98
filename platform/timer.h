#pragma once

#include <QtGlobal>
#include <functional>

namespace vostrel {

// A periodic timer firing on the window's thread.
class Timer {
public:
    virtual ~Timer() = default;
    // Starts a fresh period of the given length, also when the timer already runs.
    virtual void start(int intervalMs) = 0;
    // Drops the part of a period that had run.
    virtual void stop() = 0;

    // Who hears the ticks: set once, by the owner. A second call is refused.
    void setOnTimer(std::function<void()> handler) {
        Q_ASSERT_X(!m_handler, "Timer::setOnTimer", "the timer has an owner already");
        if (m_handler)
            return;
        m_handler = std::move(handler);
    }

protected:
    void raiseTimer() const {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

} // namespace vostrel
