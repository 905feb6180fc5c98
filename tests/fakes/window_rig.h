#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/main_window.h"
#include "fakes/fakes.h"
#include "platform/qt_program_services.h"

namespace vostrel::fake {

// The real window on the offscreen platform, in a program directory of its own, with a
// fake clock, sounds, process end and minute timer, and a real socket. Its boxes are
// scripted fakes unless the real ones are asked for; the reply time-outs run on Qt's timer
// unless a fake one is.
struct WindowRig {
    struct Options {
        QByteArray ini = {};         // vostrel.ini as the window finds it; none when empty
        quint16 smtpPort = 25;       // the server's port
        bool realBoxes = false;      // QtMessageBoxes instead of FakeMessageBoxes
        bool fakeReplyTimer = false; // replyTimer, fired by the test
        int lingerMs = QtSocket::defaultLingerMs;
    };

    QTemporaryDir dir;
    FakeMessageBoxes boxes;
    QtMessageBoxes qtBoxes;
    FakeClock clock;
    QStringList sounds;
    FakeBeeper beeper{sounds};
    FakeSleeper sleeper{sounds};
    QtDeferrer deferrer;
    FakeProcess process;
    QtLocalHost localHost;
    QtRandomSource random;
    FakeTimer minuteTimer;
    FakeTimer replyTimer;
    QtTimer qtReplyTimer;
    QtSocket socket;
    QtControls qtControls; // the window's widgets
    ProgramLogic logic;
    std::unique_ptr<MainWindow> w;

    WindowRig() : WindowRig(Options{}) {}
    explicit WindowRig(const Options &o)
        : socket(o.lingerMs),
          logic({.controls = qtControls,
                 .boxes = o.realBoxes ? static_cast<MessageBoxes &>(qtBoxes) : boxes,
                 .beeper = beeper,
                 .sleeper = sleeper,
                 .clock = clock,
                 .deferrer = deferrer,
                 .process = process,
                 .localHost = localHost,
                 .random = random,
                 .minuteTimer = minuteTimer,
                 .replyTimer = o.fakeReplyTimer ? static_cast<Timer &>(replyTimer) : qtReplyTimer,
                 .socket = socket,
                 .programDir = dir.path(),
                 .smtpPort = o.smtpPort}) {
        if (!o.ini.isEmpty()) {
            QFile f(iniPath());
            if (f.open(QIODevice::WriteOnly))
                f.write(o.ini);
        }
        w = std::make_unique<MainWindow>(qtControls, logic);
        qtBoxes.setParent(w.get());
    }

    bool showActive() {
        w->show();
        QApplication::setActiveWindow(w.get());
        return QTest::qWaitForWindowActive(w.get());
    }
    Controls &controls() { return qtControls; }
    template <typename T = QWidget> T *get(Ctl c) const {
        return static_cast<T *>(qtControls.widget(c));
    }
    QString iniPath() const { return dir.filePath("vostrel.ini"); }
    QByteArray ini() const {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

} // namespace vostrel::fake
