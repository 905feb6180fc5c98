/*
 * Implements the small service interfaces with Qt calls. Host lookups and posted calls answer
 * later, from the event loop, through a QObject member that ties them to their service's lifetime.
 * Ticks go from QTimer to the handler held by the base class.
 */
#include "platform/qt_services.h"

#include "platform/qt_address.h"

#include <QHostInfo>
#include <QRandomGenerator>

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
    // Read once, so hour, minute and full time cannot straddle a minute change.
    const QDateTime now = QDateTime::currentDateTime();
    return {now.time().hour(), now.time().minute(), now};
}

QString QtLocalHost::fullName() const {
    // A host name that holds a dot is taken as it stands; else the resolver's domain is added.
    const QString host = QHostInfo::localHostName();
    if (host.isEmpty())
        return {};
    if (host.contains(u'.'))
        return host;
    const QString domain = QHostInfo::localDomainName();
    // Without a domain the result is empty, not the bare host: "pc" with "example.test" gives
    // "pc.example.test".
    return domain.isEmpty() ? QString() : host + u'.' + domain;
}

void QtLocalHost::lookUp(const QString &name, std::function<void(const QStringList &)> done) {
    QHostInfo::lookupHost(name, &m_answers, [done = std::move(done)](const QHostInfo &info) {
        QStringList addresses;
        // A failed lookup has no addresses, so done still runs, with an empty list.
        for (const QHostAddress &a : info.addresses())
            addresses.append(addressText(a));
        done(addresses);
    });
}

quint64 QtRandomSource::next64() {
    return QRandomGenerator::system()->generate64();
}

void QtDeferrer::post(std::function<void()> call) {
    // Queued even on the same thread, so call never runs inside post().
    QMetaObject::invokeMethod(&m_context, std::move(call), Qt::QueuedConnection);
}

void QtProcess::endProcess() {
    QCoreApplication::exit(0);
}

QtTimer::QtTimer() {
    // Coarse timers may drift about 5%: up to 3 s on a 60000 ms tick.
    m_timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { raiseTimer(); });
}

void QtTimer::start(int intervalMs) {
    m_timer.start(intervalMs);
}

void QtTimer::stop() {
    m_timer.stop();
}

} // namespace vostrel
