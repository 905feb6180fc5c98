#include "platform/qt_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

std::optional<double> QtNumberReader::toNumber(const QString &text) const {
    bool ok = false;
    const double value = m_locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString QtFiles::programDir() const {
    return m_dir.isEmpty() ? QCoreApplication::applicationDirPath() : m_dir;
}

bool QtFiles::isOrdinaryFile(const QString &path) const {
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

std::optional<QByteArray> QtFiles::readAll(const QString &path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool QtFiles::writeAll(const QString &path, const QByteArray &bytes) {
    // A new file renamed over the old one: a failed or cut-off write leaves the old intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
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
