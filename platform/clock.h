#pragma once

#include <QDateTime>

namespace vostrel {

struct ClockReading {
    ClockReading(int hour = 0, int minute = 0, QDateTime moment = {})
        : hour(hour), minute(minute), moment(std::move(moment)) {}

    int hour;         // 0 to 23
    int minute;       // 0 to 59
    QDateTime moment; // the whole reading: date, time and the local zone's offset
};

// The local time of day.
class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockReading now() const = 0;
};

} // namespace vostrel
