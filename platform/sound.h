#pragma once

namespace vostrel {

// The system's default sound; returns at once.
class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

// Blocks the calling thread.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(int milliseconds) = 0;
};

} // namespace vostrel
