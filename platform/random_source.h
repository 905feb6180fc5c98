#pragma once

#include <QtGlobal>

namespace vostrel {

// Random numbers that no other run of the program, here or on another machine, repeats.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual quint64 next64() = 0;
};

} // namespace vostrel
