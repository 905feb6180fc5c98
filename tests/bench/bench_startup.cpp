// Start-up as a window manager sees it, memory and idle wake-ups: the program beside a bare Qt
// window with the same controls (bare_window), on an X server of its own (Xvfb).
//
//   bench_startup [--rounds N] [--idle-ms MS] PROGRAM BARE_WINDOW
//
// Each run copies both programs into directories of their own, each with the same vostrel.ini
// beside it, and launches them afresh in turn (the order swapped every round). A start-up is
// the time from just before the process is spawned to the X server's MapNotify of its
// top-level window (checked viewable after, as `xdotool search --onlyvisible` would find it),
// and to the first thing drawn in it (the X server's DAMAGE extension: its first frame).
// Then, once the window has been left alone for a while: its resident memory, and its
// wake-ups (context switches of all its threads) per second over the next idle-ms. SIGTERM
// ends each run. Prints each figure's median for both and the median of the pairwise ratios.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string &why) {
    std::fprintf(stderr, "bench_startup: %s\n", why.c_str());
    std::exit(1);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key != "DISPLAY" && key != "QT_QPA_PLATFORM" && key != "WAYLAND_DISPLAY")
            env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char *> a, e;
    for (const std::string &s : argv)
        a.push_back(const_cast<char *>(s.c_str()));
    a.push_back(nullptr);
    for (const std::string &s : env)
        e.push_back(const_cast<char *>(s.c_str()));
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()) != 0)
        fail("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// An X server of its own; its display number as Xvfb chose it.
struct Xserver {
    pid_t pid = -1;
    std::string display;

    Xserver() {
        int fds[2];
        if (pipe(fds) != 0)
            fail("pipe");
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // -noreset: else the server starts afresh as each program leaves, and drops
            // the next one if it connects meanwhile.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0",
                   "1024x768x24", "-nolisten", "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (n <= 0)
            fail("Xvfb did not start (apt-get install xvfb)");
        display = ":" + std::string(buffer, size_t(n)).substr(0, std::strcspn(buffer, "\n"));
    }
    ~Xserver() {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

long statusField(pid_t pid, const std::string &task, const char *field) {
    std::ifstream in("/proc/" + std::to_string(pid) + task + "/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, length, field) == 0)
            return std::strtol(line.c_str() + length, nullptr, 10);
    return 0;
}

long contextSwitches(pid_t pid) {
    long total = 0;
    std::error_code ec;
    for (const auto &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        const std::string t = "/task/" + task.path().filename().string();
        total += statusField(pid, t, "voluntary_ctxt_switches:") +
                 statusField(pid, t, "nonvoluntary_ctxt_switches:");
    }
    return total;
}

struct Sample {
    double startupMs = 0;
    double firstFrameMs = 0;
    double residentKiB = 0;
    double wakeupsPerSecond = 0;
};

struct Program {
    std::string name;
    fs::path binary;
    std::vector<Sample> samples;
};

std::string iniText() {
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += "本文の" + std::to_string(i) + "行目: The quick brown fox\r\n";
    return "smtp.example.jp\r\n10\r\nsender@example.jp\r\nrecipient@example.jp\r\n"
           "second@example.jp\r\n件名\r\n 0 \r\n" +
           body;
}

// The DAMAGE extension's first event code.
uint8_t damageEvents = 0;

Sample run(Program &p, xcb_connection_t *x, const std::string &display, int idleMs) {
    {
        std::ofstream ini(p.binary.parent_path() / "vostrel.ini",
                          std::ios::binary | std::ios::trunc);
        ini << iniText();
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    Sample s;
    const auto start = Clock::now();
    const pid_t pid = spawn({p.binary.string()}, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
    const auto sinceStart = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    xcb_window_t mapped = 0;
    std::vector<xcb_damage_damage_t> damages; // one on each new top-level window
    while (!mapped || s.firstFrameMs == 0) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(x),
                                                                         &std::free);
        if (!event)
            fail("lost the X server");
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event.get());
            if (created->parent == root && !created->override_redirect) {
                damages.push_back(xcb_generate_id(x));
                xcb_damage_create(x, damages.back(), created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(x);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event.get());
            if (map->event == root && !map->override_redirect && !mapped) {
                s.startupMs = sinceStart();
                mapped = map->window;
            }
        } else if (type == damageEvents + XCB_DAMAGE_NOTIFY && s.firstFrameMs == 0) {
            const auto *drawn = reinterpret_cast<xcb_damage_notify_event_t *>(event.get());
            if (mapped && drawn->drawable == mapped)
                s.firstFrameMs = sinceStart();
        }
    }
    for (xcb_damage_damage_t d : damages)
        xcb_damage_destroy(x, d);
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, mapped), nullptr),
        &std::free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        fail(p.name + "'s window is mapped but not viewable");
    // The keyboard goes to it, as a window manager gives it to a new window: it is active,
    // and its field's cursor blinks.
    xcb_set_input_focus(x, XCB_INPUT_FOCUS_POINTER_ROOT, mapped, XCB_CURRENT_TIME);
    xcb_flush(x);

    // Left alone: every paint and every deferred start-up job done.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    s.residentKiB = double(statusField(pid, "", "VmRSS:"));
    if (idleMs > 0) {
        const long before = contextSwitches(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
        s.wakeupsPerSecond = double(contextSwitches(pid) - before) * 1000.0 / idleMs;
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // Whatever the window's end left on the X server's queue.
    while (std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>(xcb_poll_for_event(x),
                                                                      &std::free)) {
    }
    return s;
}

} // namespace

int main(int argc, char *argv[]) {
    int rounds = 30;
    int idleMs = 2000;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (a == "--idle-ms" && i + 1 < argc)
            idleMs = std::atoi(argv[++i]);
        else
            programs.push_back(a);
    }
    if (programs.size() != 2)
        fail("usage: bench_startup [--rounds N] [--idle-ms MS] PROGRAM BARE_WINDOW");

    const fs::path base =
        fs::temp_directory_path() / ("vostrel-startup-" + std::to_string(getpid()));
    std::vector<Program> ps;
    for (size_t i = 0; i < 2; ++i) {
        const fs::path dir = base / std::to_string(i);
        fs::create_directories(dir);
        const fs::path binary = dir / fs::path(programs[i]).filename();
        fs::copy_file(programs[i], binary, fs::copy_options::overwrite_existing);
        ps.push_back({fs::path(programs[i]).filename().string(), binary, {}});
    }

    Xserver xserver;
    xcb_connection_t *x = xcb_connect(xserver.display.c_str(), nullptr);
    if (xcb_connection_has_error(x))
        fail("cannot connect to " + xserver.display);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_query_extension_reply_t *damageExtension = xcb_get_extension_data(x, &xcb_damage_id);
    if (!damageExtension || !damageExtension->present)
        fail("the X server has no DAMAGE extension");
    damageEvents = damageExtension->first_event;
    free(xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr));
    xcb_flush(x);

    // One warm-up each: the page cache and fontconfig's caches as a user's second start finds
    // them.
    for (Program &p : ps)
        run(p, x, xserver.display, 0);
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < 2; ++k) {
            Program &p = ps[(k + size_t(r)) % 2];
            p.samples.push_back(run(p, x, xserver.display, idleMs));
        }
    xcb_disconnect(x);
    fs::remove_all(base);

    const auto report = [&](const char *what, double Sample::*field) {
        std::vector<double> a, b, ratio;
        for (size_t i = 0; i < ps[0].samples.size(); ++i) {
            a.push_back(ps[0].samples[i].*field);
            b.push_back(ps[1].samples[i].*field);
            if (b.back() > 0)
                ratio.push_back(a.back() / b.back());
        }
        std::printf("%-22s %12.2f %12.2f %10.3f\n", what, median(a), median(b),
                    ratio.empty() ? 0.0 : median(ratio));
    };
    std::printf("%d rounds; medians, and the median of the pairwise ratios\n", rounds);
    std::printf("%-22s %12s %12s %10s\n", "", ps[0].name.c_str(), ps[1].name.c_str(), "ratio");
    report("start-up to map, ms", &Sample::startupMs);
    report("to first frame, ms", &Sample::firstFrameMs);
    report("resident, KiB", &Sample::residentKiB);
    if (idleMs > 0)
        report("idle wake-ups, /s", &Sample::wakeupsPerSecond);
    return 0;
}
