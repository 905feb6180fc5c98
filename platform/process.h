#pragma once

namespace vostrel {

// Ends the program. After endProcess() no event reaches the logic.
class Process {
public:
    virtual ~Process() = default;
    virtual void endProcess() = 0;
};

} // namespace vostrel
