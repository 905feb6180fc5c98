#pragma once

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

    std::function<void()> onTimer;
};

} // namespace vostrel
