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

// The one line said where a display is named but none could be opened (an X server or a
// compositor that is gone); what was named is said.
std::string displayFailedMessage(const char *program);

// While Qt opens the display (the QApplication's construction), what Qt says is held back;
// should it find no display it can open, it would print six lines and abort: instead the
// one line of displayFailedMessage() goes out and the program ends with status 1. Once the
// display is open, what was held back goes out as Qt said it.
class DisplayOpening {
public:
    explicit DisplayOpening(const char *program);
    ~DisplayOpening() { opened(); }
    DisplayOpening(const DisplayOpening &) = delete;
    DisplayOpening &operator=(const DisplayOpening &) = delete;

    void opened();
};

} // namespace vostrel
