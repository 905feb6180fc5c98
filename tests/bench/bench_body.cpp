// A big body, in the real window and in a floor beside it: a bare Qt window with the same
// QPlainTextEdit that loads the same body, takes the same keystroke at its end, sends it in
// one lock-step pass over QTcpSocket (line ends made CR LF and dot-stuffing done on the
// bytes) and saves it at close with QSaveFile. For each: the resident memory once the
// window stands, the CPU of the edit, of the pass and of the close (the save in it), and
// the longest time the event loop is held during the pass.
//
// Each measurement runs in a process of its own (this program, started again with
// --child), so that one's memory is not the other's. The SMTP server is the tests' own
// (tests/fakes/scripted_smtp_server.h), on loopback, on threads of the child.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "app/main_window.h"
#include "fakes/fakes.h"
#include "fakes/qt_services_with.h"
#include "fakes/scripted_smtp_server.h"

using namespace vostrel;

namespace {

// The body: lines of Japanese and ASCII, or the same text in one line.
QString makeBody(qsizetype bytes, bool oneLine) {
    const QString line =
        QStringLiteral("本文の一行です。This is line text of the body, 1234567890.");
    const QString end = oneLine ? QString() : QStringLiteral("\r\n");
    const qsizetype lineBytes = (line + end).toUtf8().size();
    QString body;
    body.reserve(bytes);
    for (qsizetype n = 0; n + lineBytes <= bytes; n += lineBytes)
        body += line + end;
    return body;
}

qint64 residentKiB() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE) / 1024;
}

qint64 threadCpuUs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The longest time the event loop is held by one event: every event the loop hands out
// goes through notify(); the longest of those (nested ones inside their outer one) while
// the pass runs.
class TimingApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override {
        if (m_depth++ == 0)
            m_handling.start();
        const bool done = QApplication::notify(receiver, event);
        if (--m_depth == 0 && measuring)
            longestUs = std::max(longestUs, m_handling.nsecsElapsed() / 1000);
        return done;
    }
    bool measuring = false;
    qint64 longestUs = 0;

private:
    int m_depth = 0;
    QElapsedTimer m_handling;
};

// Until the window has done with what showing it asked for (laying out and painting a big
// body may take seconds): twenty turns of the event loop in a row that found nothing long.
void settle() {
    auto *app = static_cast<TimingApplication *>(QCoreApplication::instance());
    for (int quiet = 0; quiet < 20;) {
        app->longestUs = 0;
        app->measuring = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        app->measuring = false;
        quiet = app->longestUs < 1000 ? quiet + 1 : 0;
        ::usleep(1000);
    }
    app->longestUs = 0;
}

// The floor's pass: lock-step over QTcpSocket, the body taken from the text box at DATA.
void floorPass(QPlainTextEdit *edit, quint16 port) {
    QTcpSocket s;
    QByteArray in;
    int step = 0;
    bool done = false;
    QObject::connect(&s, &QTcpSocket::readyRead, &s, [&] {
        in += s.readAll();
        for (qsizetype at; (at = in.indexOf("\r\n")) >= 0;) {
            in.remove(0, at + 2);
            switch (step++) {
            case 0:
                s.write("HELO pc.example.test\r\n");
                break;
            case 1:
                s.write("MAIL FROM:<me@example.com>\r\n");
                break;
            case 2:
                s.write("RCPT TO:<you@example.org>\r\n");
                break;
            case 3:
                s.write("DATA\r\n");
                break;
            case 4: {
                // Encoded first; line ends made CR LF and dot-stuffing done on the bytes,
                // a line at a time.
                const QByteArray bytes = edit->toPlainText().toUtf8();
                QByteArray out;
                out.reserve(bytes.size() + bytes.size() / 32 + 64);
                out += "Subject: s\r\n\r\n";
                for (qsizetype pos = 0; pos <= bytes.size();) {
                    qsizetype eol = bytes.indexOf('\n', pos);
                    if (eol < 0)
                        eol = bytes.size();
                    if (pos < bytes.size() && bytes[pos] == '.')
                        out += '.';
                    out.append(bytes.constData() + pos, eol - pos);
                    out += "\r\n";
                    pos = eol + 1;
                }
                out += ".\r\n";
                s.write(out);

                break;
            }
            case 5:
                s.write("QUIT\r\n");
                break;
            default:
                done = true;
            }
        }
    });
    s.connectToHost(QHostAddress::LocalHost, port);
    while (!done && s.state() != QAbstractSocket::UnconnectedState)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A keystroke at the end of the body, as a user adds to it, until the box has laid out and
// painted it.
void typeAtEnd(QPlainTextEdit *edit) {
    edit->moveCursor(QTextCursor::End);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(edit, &press);
    QCoreApplication::sendEvent(edit, &release);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// One measurement in this process: prints
// "resident_kib pass_cpu_us stall_us edit_cpu_us close_cpu_us".
int child(const QString &mode, qsizetype bytes, bool oneLine) {
    const QString body = makeBody(bytes, oneLine);
    QTemporaryDir dir;
    fake::ScriptedSmtpServer server;
    fake::FakeMessageBoxes boxes;
    QtProgramServices qt; // outlives the window that runs on it
    std::unique_ptr<ProgramLogic> logic;
    std::unique_ptr<QWidget> window;
    QPlainTextEdit *floorEdit = nullptr;
    if (mode == "window") {
        QFile ini(dir.filePath("vostrel.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return 2;
        ini.write(("127.0.0.1\r\n5\r\nme@example.com\r\nyou@example.org\r\n\r\ns\r\n 0 \r\n" +
                   body + "\r\n")
                      .toUtf8());
        ini.close();
        logic = std::make_unique<ProgramLogic>(fake::qtServicesWith(
            qt, {.boxes = &boxes, .programDir = dir.path(), .smtpPort = server.port()}));
        window = std::make_unique<MainWindow>(qt.controls, *logic);
    } else {
        window = std::make_unique<QWidget>();
        window->setFixedSize(312, 493);
        floorEdit = new QPlainTextEdit(window.get());
        floorEdit->setGeometry(16, 232, 277, 137);
        floorEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
        // As in the window, another field has the focus: a text box with the focus redraws
        // its cursor on every blink, which for a body in one huge line costs seconds.
        auto *field = new QLineEdit(window.get());
        field->setGeometry(84, 40, 113, 18);
        field->setFocus();
        // The floor loads the body from a file too, as the window loads its settings.
        QFile file(dir.filePath("body.txt"));
        if (!file.open(QIODevice::ReadWrite))
            return 2;
        file.write(body.toUtf8());
        file.seek(0);
        floorEdit->setPlainText(QString::fromUtf8(file.readAll()));
    }
    window->show();
    (void)window->grab(); // every part of the window laid out and painted once
    settle();
    const qint64 resident = residentKiB();

    auto *edit =
        floorEdit ? floorEdit : static_cast<QPlainTextEdit *>(qt.controls.widget(Ctl::txtData));
    const qint64 edit0 = threadCpuUs();
    typeAtEnd(edit);
    const qint64 editCpu = threadCpuUs() - edit0;
    settle();

    auto *app = static_cast<TimingApplication *>(QCoreApplication::instance());
    app->measuring = true;
    const qint64 cpu0 = threadCpuUs();
    if (logic) {
        static_cast<QPushButton *>(qt.controls.widget(Ctl::cmdSendTest))->click();
        while (!qt.controls.text(Ctl::lblStatus).endsWith(QStringLiteral("送信完了")) &&
               boxes.shown.isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
        floorPass(floorEdit, server.port());
    }
    const qint64 cpu = threadCpuUs() - cpu0;
    app->measuring = false;
    const qint64 stall = app->longestUs;
    settle();

    // The close: the window saves its settings, the floor its text box's text.
    const qint64 close0 = threadCpuUs();
    bool saved = true;
    QString savedPath;
    if (logic) {
        window->close();
        savedPath = dir.filePath("vostrel.ini");
    } else {
        QSaveFile file(dir.filePath("body.txt"));
        saved = file.open(QIODevice::WriteOnly) && file.write(edit->toPlainText().toUtf8()) > 0 &&
                file.commit();
        window->close();
        savedPath = dir.filePath("body.txt");
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const qint64 closeCpu = threadCpuUs() - close0;
    // The keystroke is in what was saved, at its end (the window's file ends in a line end).
    QFile file(savedPath);
    saved = saved && file.open(QIODevice::ReadOnly) && file.size() > 3 &&
            file.seek(file.size() - 3) && file.read(3).contains('x');
    std::printf("%lld %lld %lld %lld %lld\n", (long long)resident, (long long)cpu, (long long)stall,
                (long long)editCpu, (long long)closeCpu);
    return boxes.shown.isEmpty() && saved ? 0 : 3;
}

struct Figures {
    double residentMiB = 0, cpuMs = 0, stallMs = 0, editCpuMs = 0, closeCpuMs = 0, totalCpuMs = 0;
};

Figures runChild(const char *mode, qsizetype bytes, bool oneLine) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {"--child", mode, QString::number(bytes), oneLine ? "1" : "0"});
    p.waitForFinished(600000);
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (p.exitCode() != 0 || f.size() != 5)
        return {};
    Figures figures{f[0].toDouble() / 1024, f[1].toDouble() / 1000, f[2].toDouble() / 1000,
                    f[3].toDouble() / 1000, f[4].toDouble() / 1000};
    figures.totalCpuMs = figures.editCpuMs + figures.cpuMs + figures.closeCpuMs;
    return figures;
}

// Args: body size in bytes, one line (1) or many (0). Counters: the median of each figure
// of the window and of the floor, and their ratio; edit_send_close is the three together.
void BM_BigBody(benchmark::State &state) {
    const qsizetype bytes = state.range(0);
    const bool oneLine = state.range(1) != 0;
    std::vector<Figures> w, f;
    for (auto _ : state) {
        // Taking turns, so that a busy spell of the host falls on both alike.
        w.push_back(runChild("window", bytes, oneLine));
        f.push_back(runChild("floor", bytes, oneLine));
    }
    const auto median = [](const std::vector<Figures> &runs, double Figures::*figure) {
        std::vector<double> v;
        for (const Figures &r : runs)
            v.push_back(r.*figure);
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    const auto put = [&](const char *name, double Figures::*figure) {
        const double window = median(w, figure);
        const double floor = median(f, figure);
        state.counters[std::string(name) + "_window"] = window;
        state.counters[std::string(name) + "_floor"] = floor;
        state.counters[std::string(name) + "_ratio"] = floor > 0 ? window / floor : 0;
    };
    put("resident_MiB", &Figures::residentMiB);
    put("pass_cpu_ms", &Figures::cpuMs);
    put("stall_ms", &Figures::stallMs);
    put("edit_cpu_ms", &Figures::editCpuMs);
    put("close_cpu_ms", &Figures::closeCpuMs);
    put("edit_send_close_cpu_ms", &Figures::totalCpuMs);
}
BENCHMARK(BM_BigBody)
    ->Args({64 << 10, 0})
    ->Args({1 << 20, 0})
    ->Args({8 << 20, 0})
    ->Args({32 << 20, 0})
    ->Args({8 << 20, 1})
    ->Iterations(5)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv) {
    if (argc == 5 && QByteArray(argv[1]) == "--child") {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty()
                                       ? QByteArray("offscreen")
                                       : qgetenv("QT_QPA_PLATFORM"));
        TimingApplication app(argc, argv);
        return child(QString::fromLatin1(argv[2]), QByteArray(argv[3]).toLongLong(),
                     QByteArray(argv[4]) == "1");
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
