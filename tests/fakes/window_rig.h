#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/frm_main.h"
#include "fakes/fakes.h"

namespace vostrel::fake {

// The real window on the offscreen platform, in a program directory of its own, with a
// fake clock, sounds, process end and minute timer. Its boxes are scripted fakes unless the
// real ones are asked for.
struct WindowRig {
    struct Options {
        QByteArray ini;         // vostrel.ini as the window finds it; none when empty
        quint16 smtpPort = 0;   // 0: port 25
        bool realBoxes = false; // QtMessageBoxes instead of FakeMessageBoxes
        bool fakeReplyTimer = false;
        bool realStatusPaintTimer = false; // else statusPaint, fired by the test
        int lingerMs = QtSocket::defaultLingerMs;
    };

    QTemporaryDir dir;
    FakeMessageBoxes boxes;
    FakeClock clock;
    QStringList sounds;
    FakeBeeper beeper{sounds};
    FakeSleeper sleeper{sounds};
    FakeProcess process;
    FakeTimer timeSend;
    FakeTimer replyTimer;
    FakeTimer statusPaint;
    std::unique_ptr<FrmMain> w;

    explicit WindowRig(const Options &options) {
        if (!options.ini.isEmpty()) {
            QFile f(iniPath());
            if (f.open(QIODevice::WriteOnly))
                f.write(options.ini);
        }
        FrmMainOptions o;
        o.boxes = options.realBoxes ? nullptr : &boxes;
        o.clock = &clock;
        o.beeper = &beeper;
        o.sleeper = &sleeper;
        o.process = &process;
        o.timeSend = &timeSend;
        o.replyTimer = options.fakeReplyTimer ? &replyTimer : nullptr;
        o.statusPaintTimer = options.realStatusPaintTimer ? nullptr : &statusPaint;
        o.socketLingerMs = options.lingerMs;
        o.programDir = dir.path();
        if (options.smtpPort != 0)
            o.smtpPort = options.smtpPort;
        w = std::make_unique<FrmMain>(o);
    }

    bool showActive() {
        w->show();
        QApplication::setActiveWindow(w.get());
        return QTest::qWaitForWindowActive(w.get());
    }
    Controls &controls() { return w->controls(); }
    template <typename T = QWidget> T *get(Ctl c) const { return static_cast<T *>(w->control(c)); }
    QString iniPath() const { return dir.filePath("vostrel.ini"); }
    QByteArray ini() const {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

} // namespace vostrel::fake
