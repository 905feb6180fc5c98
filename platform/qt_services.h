#pragma once

#include <QObject>
#include <QTimer>

#include "platform/clock.h"
#include "platform/deferrer.h"
#include "platform/local_host.h"
#include "platform/process.h"
#include "platform/random_source.h"
#include "platform/sound.h"
#include "platform/timer.h"

// The small Qt implementations of the window services.
namespace vostrel {

class QtBeeper final : public Beeper {
public:
    void beep() override;
};

class QtSleeper final : public Sleeper {
public:
    void sleep(int milliseconds) override;
};

class QtClock final : public Clock {
public:
    ClockReading now() const override;
};

// The name from the host name and the resolver's domain; the lookup is Qt's asynchronous
// one (getaddrinfo on a thread of Qt's), so a resolver that does not answer holds up
// nothing.
class QtLocalHost final : public LocalHost {
public:
    QString fullName() const override;
    void lookUp(const QString &name, std::function<void(const QStringList &)> done) override;

private:
    QObject m_answers; // the context answers arrive in; pending ones go with it
};

// The system's random source (getrandom).
class QtRandomSource final : public RandomSource {
public:
    quint64 next64() override;
};

// A queued call; calls still waiting when this goes are dropped.
class QtDeferrer final : public Deferrer {
public:
    void post(std::function<void()> call) override;

private:
    QObject m_context;
};

class QtProcess final : public Process {
public:
    void endProcess() override;
};

class QtTimer final : public Timer {
public:
    QtTimer();
    void start(int intervalMs) override;
    void stop() override;

private:
    QTimer m_timer;
};

} // namespace vostrel
