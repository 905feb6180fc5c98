#pragma once

#include <cstdlib>

namespace vostrel {

// Whether Qt can open a window here: a display, or a platform chosen explicitly.
inline bool displayAvailable() {
    auto set = [](const char *name) {
        const char *v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

inline const char *noDisplayMessage() {
    return "vostrel: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
           "to try it without one: xvfb-run -a build/debug/vostrel\n";
}

} // namespace vostrel
