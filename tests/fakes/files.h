#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace vostrel::fake {

// A file's bytes, as a test reads them; "<missing>" when it cannot be read.
inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the file hold the bytes, as a test sets it up; the test fails where it cannot.
inline void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace vostrel::fake
