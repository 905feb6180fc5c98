#pragma once

namespace vostrel {

struct ClockReading {
    int hour = 0;   // 0 to 23
    int minute = 0; // 0 to 59
};

// The local time of day.
class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockReading now() const = 0;
};

} // namespace vostrel
