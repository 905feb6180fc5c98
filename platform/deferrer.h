#pragma once

#include <functional>

namespace vostrel {

// Runs a call later on the window's thread, once the current event has been handled.
class Deferrer {
public:
    virtual ~Deferrer() = default;
    virtual void post(std::function<void()> call) = 0;
};

} // namespace vostrel
