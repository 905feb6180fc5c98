// How fast each command leaves once its reply is read: the real window's send pass on the
// offscreen platform (paints included) against the tests' SMTP server on loopback, beside a
// bare lock-step client doing the same round trips in the same run.
//
// The server (tests/fakes/scripted_smtp_server.h) runs on threads of its own with blocking
// sockets, on CPUs other than the window's, so it takes its times whatever the window's
// thread is doing. A step's reaction is
// the time from the server handing its reply to the kernel to the server having read the
// client's next command.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include "app/main_window.h"
#include "app/status_line.h"
#include "fakes/fakes.h"
#include "fakes/qt_services_with.h"
#include "fakes/scripted_smtp_server.h"
#include "mail/mail_texts.h"

#include "bare_client.h"

using namespace vostrel;

namespace {

// Where the threads run: the clients (window and bare) on one CPU, the servers on the others.
// A server thread woken on the clients' CPU would wait there until the window's thread had
// done with its paint, and the server would time that paint instead of the command.
struct CpuPlacement {
    cpu_set_t clients;
    cpu_set_t servers;
    bool apart = false; // false on a single CPU: everything shares it

    static CpuPlacement &get() {
        static CpuPlacement placement;
        return placement;
    }

private:
    CpuPlacement() {
        cpu_set_t all;
        CPU_ZERO(&all);
        CPU_ZERO(&clients);
        CPU_ZERO(&servers);
        if (::sched_getaffinity(0, sizeof all, &all) != 0)
            return;
        int first = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &all))
                continue;
            if (first < 0) {
                first = cpu;
                CPU_SET(cpu, &clients);
            } else {
                CPU_SET(cpu, &servers);
                apart = true;
            }
        }
        if (!apart)
            servers = clients;
    }
};

void runOn(const cpu_set_t &cpus) {
    ::pthread_setaffinity_np(::pthread_self(), sizeof cpus, &cpus);
}
constexpr int steps = fake::ScriptedSmtpServer::timedSteps;
const char *const stepNames[steps] = {"greeting_HELO", "HELO_MAIL",    "MAIL_RCPT",
                                      "RCPT_DATA",     "DATA_message", "dot_QUIT"};

using PassTimes = fake::ScriptedSmtpServer::SessionTimes;

// The tests' SMTP server, well-behaved, its threads on the CPUs apart from the clients'.
struct TimingServer : fake::ScriptedSmtpServer {
    TimingServer()
        : ScriptedSmtpServer([] {
              if (CpuPlacement::get().apart)
                  runOn(CpuPlacement::get().servers);
          }) {}
};

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The CPU this thread has used, in µs.
double threadCpuUs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Once the client has seen the server hang up: the server's books are closed a moment later.
void waitForSessions(const TimingServer &server, int n) {
    while (server.sessionsEnded() < n)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One pass of the real window: 送信テスト pressed, the pass run to "送信完了".
class WindowClient {
public:
    explicit WindowClient(quint16 port) {
        m_logic = std::make_unique<ProgramLogic>(fake::qtServicesWith(
            m_qt, {.boxes = &m_boxes, .programDir = m_dir.path(), .smtpPort = port}));
        m_window = std::make_unique<MainWindow>(m_qt.controls, *m_logic);
        m_qt.controls.setText(Ctl::txtSmtpHost, QStringLiteral("127.0.0.1"));
        m_qt.controls.setText(Ctl::txtData, QStringLiteral("hello"));
        m_window->show();
        QCoreApplication::processEvents();
    }
    QFont font() const { return m_window->font(); }
    QWidget *widget() const { return m_window.get(); }
    // False when the pass failed.
    // With calm, the window is left alone for a frame after the pass.
    bool pass(bool calm) {
        auto *sendTest = static_cast<QPushButton *>(m_qt.controls.widget(Ctl::cmdSendTest));
        Controls &c = m_qt.controls;
        // Where a click with the mouse or the keyboard leaves the focus.
        sendTest->setFocus();
        sendTest->click();
        while (!c.text(Ctl::lblStatus).endsWith(QStringLiteral("送信完了")) &&
               m_boxes.shown.isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The same texts at every pass: a blank one in between.
        c.setText(Ctl::lblStatus, QString());
        if (calm)
            settle();
        return m_boxes.shown.isEmpty();
    }
    // A frame (16 ms), with every event handled meanwhile.
    static void settle() {
        QEventLoop loop;
        QTimer::singleShot(16, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    QTemporaryDir m_dir;
    fake::FakeMessageBoxes m_boxes;
    QtProgramServices m_qt;
    std::unique_ptr<ProgramLogic> m_logic;
    std::unique_ptr<MainWindow> m_window;
};

// The floor with a window: a bare Qt window of the design's size, in the window's font, whose
// plain QLabel in the frame 状態 shows the pass's four texts where the program sets them
// (before it connects, as the connection stands, once MAIL FROM has gone, once the server
// has closed), 送信テスト off meanwhile, over one QTcpSocket in lock step.
class BareWindowClient {
public:
    BareWindowClient(quint16 port, const QFont &font) : m_port(port) {
        m_window.setFont(font);
        m_window.resize(312, 493);
        m_sendTest.setGeometry(24, 404, 117, 21);
        m_frame.setGeometry(16, 436, 277, 45);
        m_status.setGeometry(20, 20, 253, 17);
        m_status.setTextFormat(Qt::PlainText);
        m_window.show();
        QCoreApplication::processEvents();
    }
    QWidget *widget() { return &m_window; }
    void pass(bool calm) {
        const QList<QByteArray> &commands = bench::bareCommands();
        QTcpSocket client;
        int next = 0;
        QObject::connect(&client, &QTcpSocket::connected, &client,
                         [&] { m_status.setText(mail_texts::statusConnected()); });
        QObject::connect(&client, &QTcpSocket::readyRead, &client, [&] {
            const QByteArray got = client.readAll();
            for (qsizetype i = 0; i < got.size(); ++i)
                if (got[i] == '\n' && next < commands.size()) {
                    client.write(commands[next++]);
                    client.flush();
                    if (next == 2)
                        m_status.setText(mail_texts::statusSending());
                }
        });
        m_sendTest.setFocus();
        m_status.setText(mail_texts::statusStarting());
        m_sendTest.setEnabled(false);
        client.connectToHost(QHostAddress::LocalHost, m_port);
        while (client.state() != QAbstractSocket::UnconnectedState)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_sendTest.setEnabled(true);
        m_status.setText(mail_texts::statusDone({9, 5}));
        m_status.setText(QString());
        if (calm)
            WindowClient::settle();
    }

private:
    quint16 m_port;
    QWidget m_window;
    QPushButton m_sendTest{QStringLiteral("送信テスト(&T)"), &m_window};
    QGroupBox m_frame{QStringLiteral("状態"), &m_window};
    QLabel m_status{&m_frame};
};

using bench::barePass;

// Makes the window the active one, as the window a user clicks in is, and waits a frame.
// Only the active window's focus moves: a pass in a window behind another would not move
// its focus from 送信テスト to the status line, nor back.
void activate(QWidget *window) {
    window->activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != window; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    WindowClient::settle();
}

// The window's pass, the bare one and the bare window's, taking turns in blocks of ten, so
// that all meet the same machine, each window the active one for its own block. Counters:
// the median reaction per step of each, and the window's ratio to the bare client's (ratio_)
// and to the bare window's (ratio_barewin_); the median CPU of each window's pass.
void BM_WindowPassBesideBare(benchmark::State &state) {
    constexpr int block = 10;
    const bool calm = state.range(0) != 0;
    TimingServer windowServer;
    TimingServer bareServer;
    TimingServer bareWindowServer;
    WindowClient window(windowServer.port());
    BareWindowClient bareWindow(bareWindowServer.port(), window.font());
    int passes = 0;
    // The CPU of each window's pass: from the click until the server has closed its books
    // (the window's thread does nothing else meanwhile).
    std::vector<double> windowCpu;
    std::vector<double> bareWindowCpu;
    for (auto _ : state) {
        activate(window.widget());
        for (int i = 1; i <= block; ++i) {
            const double cpu = threadCpuUs();
            if (!window.pass(calm)) {
                state.SkipWithError("the window's pass failed");
                return;
            }
            waitForSessions(windowServer, passes + i);
            windowCpu.push_back(threadCpuUs() - cpu);
        }
        for (int i = 1; i <= block; ++i) {
            barePass(bareServer.port());
            waitForSessions(bareServer, passes + i);
        }
        activate(bareWindow.widget());
        for (int i = 1; i <= block; ++i) {
            const double cpu = threadCpuUs();
            bareWindow.pass(calm);
            waitForSessions(bareWindowServer, passes + i);
            bareWindowCpu.push_back(threadCpuUs() - cpu);
        }
        passes += block;
    }
    state.counters["window_cpu_us"] = median(windowCpu);
    state.counters["barewin_cpu_us"] = median(bareWindowCpu);
    state.counters["ratio_barewin_cpu"] = median(windowCpu) / median(bareWindowCpu);
    const std::vector<PassTimes> w = windowServer.takeTimes();
    const std::vector<PassTimes> b = bareServer.takeTimes();
    const std::vector<PassTimes> bw = bareWindowServer.takeTimes();
    auto stepMedian = [](const std::vector<PassTimes> &times, int step) {
        std::vector<double> r;
        for (const PassTimes &t : times)
            r.push_back(step < steps ? t.reaction[size_t(step)] : t.whole);
        return median(r);
    };
    for (int i = 0; i <= steps; ++i) {
        const std::string name = i < steps ? stepNames[i] : "pass";
        const double wm = stepMedian(w, i);
        const double bm = stepMedian(b, i);
        const double bwm = stepMedian(bw, i);
        state.counters["window_" + name + "_us"] = wm;
        state.counters["bare_" + name + "_us"] = bm;
        state.counters["barewin_" + name + "_us"] = bwm;
        state.counters["ratio_" + name] = bm > 0 ? wm / bm : 0;
        state.counters["ratio_barewin_" + name] = bwm > 0 ? wm / bwm : 0;
    }
    state.counters["servers_on_other_cpus"] = CpuPlacement::get().apart ? 1 : 0;
}
// The first pass after start-up, apart: each sample is a process of its own (this program
// started again with --first-pass), which starts, shows its window, waits until nothing is
// left to do, and runs two passes, the second right after the first. The bare client does
// the same in a process of its own. Counters: the medians of the first passes and of the
// passes after, whole (accept to QUIT) and greeting -> HELO, and the ratios.
std::vector<PassTimes> firstPasses(bool window) {
    TimingServer server;
    std::unique_ptr<WindowClient> client;
    if (window)
        client = std::make_unique<WindowClient>(server.port());
    // Start-up done: showing, laying out, painting, whatever Qt does once.
    for (int i = 0; i < 20; ++i)
        WindowClient::settle();
    for (int n = 1; n <= 2; ++n) {
        if (client) {
            if (!client->pass(false))
                return {};
        } else {
            barePass(server.port());
        }
        waitForSessions(server, n);
    }
    return server.takeTimes();
}

int firstPassChild(bool window) {
    const std::vector<PassTimes> t = firstPasses(window);
    if (t.size() != 2)
        return 1;
    for (const PassTimes &p : t) {
        std::printf("%f", p.whole);
        for (double r : p.reaction)
            std::printf(" %f", r);
        std::printf("\n");
    }
    return 0;
}

std::vector<PassTimes> runFirstPassChild(const char *who) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--first-pass", who});
    p.waitForFinished(60000);
    std::vector<PassTimes> out;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 1 + steps)
            continue;
        PassTimes t;
        t.whole = f[0].toDouble();
        for (int i = 0; i < steps; ++i)
            t.reaction[size_t(i)] = f[i + 1].toDouble();
        out.push_back(t);
    }
    return out;
}

void BM_FirstPassAfterStartUp(benchmark::State &state) {
    std::vector<double> wFirst, wNext, bFirst, bNext, wFirstHelo, bFirstHelo;
    for (auto _ : state) {
        const std::vector<PassTimes> w = runFirstPassChild("window");
        const std::vector<PassTimes> b = runFirstPassChild("bare");
        if (w.size() != 2 || b.size() != 2) {
            state.SkipWithError("a child's passes failed");
            return;
        }
        wFirst.push_back(w[0].whole);
        wNext.push_back(w[1].whole);
        bFirst.push_back(b[0].whole);
        bNext.push_back(b[1].whole);
        wFirstHelo.push_back(w[0].reaction[0]);
        bFirstHelo.push_back(b[0].reaction[0]);
    }
    const auto put = [&](const std::string &name, const std::vector<double> &w,
                         const std::vector<double> &b) {
        state.counters["window_" + name + "_us"] = median(w);
        state.counters["bare_" + name + "_us"] = median(b);
        state.counters["ratio_" + name] = median(b) > 0 ? median(w) / median(b) : 0;
    };
    put("first_pass", wFirst, bFirst);
    put("next_pass", wNext, bNext);
    put("first_greeting_HELO", wFirstHelo, bFirstHelo);
}
BENCHMARK(BM_FirstPassAfterStartUp)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_WindowPassBesideBare)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(30) // blocks of ten passes of each
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The GUI thread is this one; the servers' threads move off its CPU as they start.
    if (CpuPlacement::get().apart)
        runOn(CpuPlacement::get().clients);
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--first-pass")
        return firstPassChild(QByteArray(argv[2]) == "window");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
