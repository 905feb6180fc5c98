#pragma once

// Test fakes of the window services: recorded controls and boxes with scripted answers,
// a settable clock, manual timers, a scripted socket, and a deferrer run by hand.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <deque>
#include <functional>

#include "platform/services.h"
#include "platform/socket.h"
#include "platform/timer.h"

namespace vostrel::fake {

class FakeControls final : public Controls {
public:
    struct State {
        QString text;
        CheckState check = CheckState::Unchecked;
        bool enabled = true;
    };

    QString text(Ctl c) const override { return m_state.value(c).text; }
    void setText(Ctl c, const QString &t) override {
        m_state[c].text = t;
        if (onSetText)
            onSetText(c, t);
    }
    CheckState checkState(Ctl c) const override { return m_state.value(c).check; }
    void setCheckState(Ctl c, CheckState s) override {
        const bool differs = m_state[c].check != s;
        m_state[c].check = s;
        if (differs && onClick)
            onClick(c);
    }
    bool isEnabled(Ctl c) const override { return m_state.value(c, State{}).enabled; }
    // Disabling the control that has the focus pushes it on, as a window does.
    void setEnabled(Ctl c, bool e) override {
        m_state[c].enabled = e;
        if (!e && focus == c)
            focus = focusAfterDisable;
    }
    void setFocus(Ctl c) override {
        focus = c;
        focusCalls.append(c);
    }
    std::optional<Ctl> focused() const override { return focus; }

    std::function<void(Ctl)> onClick;
    std::function<void(Ctl, const QString &)> onSetText;
    std::optional<Ctl> focus = Ctl::txtSmtpHost;
    std::optional<Ctl> focusAfterDisable = Ctl::cmdClose;
    QList<Ctl> focusCalls;

private:
    QHash<Ctl, State> m_state;
};

struct ShownBox {
    QString text;
    QString title;
    MsgButtons buttons;
};

class FakeMessageBoxes final : public MessageBoxes {
public:
    MsgAnswer show(const QString &text, const QString &title, MsgButtons buttons) override {
        shown.append({text, title, buttons});
        if (whileShown)
            whileShown(shown.size() - 1);
        if (buttons == MsgButtons::Ok)
            return MsgAnswer::Ok;
        if (answers.empty())
            return MsgAnswer::Yes;
        const MsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    QStringList titles() const {
        QStringList t;
        for (const ShownBox &b : shown)
            t.append(b.title);
        return t;
    }

    QList<ShownBox> shown;
    std::deque<MsgAnswer> answers; // for Yes/No boxes; Yes when empty
    // Runs while the box with this index is "open": the nested event loop of a real box.
    std::function<void(qsizetype)> whileShown;
};

class FakeBeeper final : public Beeper {
public:
    void beep() override { log.append(QStringLiteral("beep")); }
    QStringList &log;
    explicit FakeBeeper(QStringList &l) : log(l) {}
};

class FakeSleeper final : public Sleeper {
public:
    void sleep(int ms) override { log.append(QStringLiteral("sleep %1").arg(ms)); }
    QStringList &log;
    explicit FakeSleeper(QStringList &l) : log(l) {}
};

class FakeClock final : public Clock {
public:
    // A reading given as hour and minute only falls on 20 December 2026, nine hours ahead
    // of UTC.
    ClockReading now() const override {
        ClockReading r = reading;
        if (!r.moment.isValid())
            r.moment = QDateTime(QDate(2026, 12, 20), QTime(r.hour, r.minute), QTimeZone(9 * 3600));
        return r;
    }
    ClockReading reading{12, 0};
};

// Counts 1, 2, 3, ...
class FakeRandomSource final : public RandomSource {
public:
    quint64 next64() override { return ++drawn; }
    quint64 drawn = 0;
};

// The machine's name and what it resolves to. The resolver answers at once, from inside the
// lookup, unless answerLater is set; then answer() gives the answers waiting.
class FakeLocalHost final : public LocalHost {
public:
    QString fullName() const override { return name; }
    void lookUp(const QString &n, std::function<void(const QStringList &)> done) override {
        lookedUp.append(n);
        if (answerLater)
            waiting.push_back(std::move(done));
        else
            done(addresses);
    }
    void answer() {
        for (auto &done : std::exchange(waiting, {}))
            done(addresses);
    }

    QString name = QStringLiteral("pc17.example.test");
    QStringList addresses = {QStringLiteral("192.0.2.5")}; // FakeSocket's end
    bool answerLater = false;
    QStringList lookedUp;
    std::deque<std::function<void(const QStringList &)>> waiting;
};

class FakeDeferrer final : public Deferrer {
public:
    void post(std::function<void()> call) override { pending.push_back(std::move(call)); }
    // Runs what was posted, and what that posts, until nothing is left.
    void runPending() {
        while (!pending.empty()) {
            auto call = std::move(pending.front());
            pending.pop_front();
            call();
        }
    }
    std::deque<std::function<void()>> pending;
};

class FakeProcess final : public Process {
public:
    void endProcess() override { ++ended; }
    int ended = 0;
};

// A timer that fires only when the test says so.
class FakeTimer final : public Timer {
public:
    void start(int ms) override {
        active = true;
        interval = ms;
        ++starts;
    }
    void stop() override { active = false; }
    // One period has passed.
    void fire() {
        if (active)
            raiseTimer();
    }

    bool active = false;
    int interval = 0;
    int starts = 0;
};

// Records what the client does; the test plays the server through the events. What is sent
// is written to the socket at once, unless holdWrites is set: then it waits until the test
// lets it go (writeHeld).
class FakeSocket final : public Socket {
public:
    void close() override {
        if (connected)
            log.append(QStringLiteral("close"));
        connected = false;
        held = 0;
    }
    void abort() override {
        if (connected)
            log.append(QStringLiteral("abort"));
        connected = false;
        held = 0;
    }
    void connectTo(const QString &h, quint16 p) override {
        host = h;
        port = p;
        connected = true;
        ++connects;
        log.append(QStringLiteral("connect %1:%2").arg(h).arg(p));
    }
    void send(const QByteArray &bytes) override {
        written += bytes;
        log.append(QStringLiteral("send ") + QString::fromUtf8(bytes));
        if (holdWrites)
            held += bytes.size();
        else
            notifyWritten(bytes.size());
    }
    // The socket takes n more of the bytes held (all of them by default).
    void writeHeld(qint64 n = -1) {
        const qint64 now = n < 0 || n > held ? held : n;
        held -= now;
        if (now > 0)
            notifyWritten(now);
    }
    QString localAddress() const override { return connected ? local : QString(); }

    // The server's side.
    void serverConnects() { notifyConnected(); }
    void serverSends(const QByteArray &bytes) { notifyDataArrived(bytes); }
    void serverCloses() {
        if (connected)
            notifyClosed();
    }
    void fails() { notifyFailed(); }

    // What the client wrote since the last call.
    QByteArray takeWritten() {
        QByteArray w = written;
        written.clear();
        return w;
    }

    QString host;
    quint16 port = 0;
    QString local = QStringLiteral("192.0.2.5"); // this end's address while connected
    bool connected = false;
    bool holdWrites = false;
    qint64 held = 0; // bytes sent that are not written yet
    int connects = 0;
    QByteArray written;
    QStringList log;
};

} // namespace vostrel::fake
