#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

namespace vostrel {

// Whether Qt can open a window here: a display, or a platform chosen explicitly, by
// QT_QPA_PLATFORM or by Qt's own -platform option.
inline bool displayAvailable(int argc, const char *const *argv) {
    auto set = [](const char *name) {
        const char *v = std::getenv(name);
        return v && *v;
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        // Qt takes "--platform" for "-platform" too.
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return i + 1 < argc;
    }
    return false;
}

// The one line said where there is no display; program is the name it was started by.
inline std::string noDisplayMessage(const char *program) {
    return std::string("vostrel: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                       "to try it without one: xvfb-run -a ") +
           program + "\n";
}

} // namespace vostrel
