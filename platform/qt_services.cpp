#include "platform/qt_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QTime>

namespace vostrel {

void QtBeeper::beep() {
    QApplication::beep();
}

void QtSleeper::sleep(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

ClockReading QtClock::now() const {
    const QTime t = QTime::currentTime();
    return {t.hour(), t.minute()};
}

void QtDeferrer::post(std::function<void()> call) {
    QMetaObject::invokeMethod(
        m_context,
        [open = m_open, call = std::move(call)] {
            if (!open || open())
                call();
        },
        Qt::QueuedConnection);
}

void QtProcess::endProcess() {
    QCoreApplication::exit(0);
}

QtTimer::QtTimer(QObject *parent) : m_timer(new QTimer(parent)) {
    m_timer->setTimerType(Qt::CoarseTimer);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
        if (onTimer)
            onTimer();
    });
}

void QtTimer::start(int intervalMs) {
    m_timer->start(intervalMs);
}

void QtTimer::stop() {
    m_timer->stop();
}

} // namespace vostrel
