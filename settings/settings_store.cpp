#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include "platform/box_texts.h"
#include "schedule/interval.h"
#include "settings/settings_file.h"

namespace vostrel {

namespace {

constexpr int defaultInterval = 5;

// The whole file, or nothing when it is not an ordinary file or cannot be read.
std::optional<QByteArray> readWhole(const QString &path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Writes all of bytes at the file's position and puts them on the disk. The file is
// unbuffered, so a write the file system refuses (a full disk) fails here and not later in
// a flush whose failure nobody hears of.
bool writeSynced(QFileDevice &file, const QByteArray &bytes) {
    return file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
}

// Written over the old file in place: the way left where no new file can be made beside it.
// The old bytes are written over rather than cut off first, so that a new file no longer
// than the old needs no room the disk may not have; a write that fails part-way puts the
// old bytes back.
bool overwriteWhole(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    if (file.seek(0) && writeSynced(file, bytes) && file.resize(bytes.size()) &&
        ::fsync(file.handle()) == 0)
        return true;
    if (file.seek(0) && file.write(old) == old.size())
        file.resize(old.size());
    return false;
}

// A new file renamed over the old one: a failed or cut-off write leaves the old intact.
// Where the directory takes no new file (the user may not write there, or it is on a
// read-only mount) but vostrel.ini itself is writable, the file is written in place.
bool replaceWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return QFileInfo(path).isFile() && overwriteWhole(path, bytes);
    if (!writeSynced(file, bytes)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

SettingsStore::SettingsStore(SendSchedule &schedule, Services &services, QString programDir)
    : m_schedule(schedule), m_sv(services), m_dir(std::move(programDir)) {}

QString SettingsStore::path() const {
    const QString dir = m_dir.isEmpty() ? QCoreApplication::applicationDirPath() : m_dir;
    return dir + QLatin1Char('/') + fileName();
}

qint32 SettingsStore::applyDefaults() {
    Controls &c = m_sv.controls;
    c.setText(Ctl::txtSmtpHost, QStringLiteral("localhost"));
    c.setText(Ctl::txtSendSpan, QString::number(defaultInterval));
    c.setText(Ctl::txtSender, QStringLiteral("sender@example.com"));
    c.setText(Ctl::txtRcpt, QStringLiteral("recipient@example.com"));
    return defaultInterval;
}

void SettingsStore::load() {
    qint32 interval = applyDefaults();

    Controls &c = m_sv.controls;
    const QString file = path();
    if (const std::optional<QByteArray> bytes = readWhole(file)) {
        const SettingsFileText read = decodeSettingsFile(*bytes, m_sv.codec);
        m_fileCode = read.code;
        const SettingsFileContent content = splitSettingsText(read.text);
        const QStringList &lines = content.lines;
        for (qsizetype i = 0; i < lines.size() && i < checkLine; ++i)
            c.setText(textLines[size_t(i)].control, lines[i]);
        // No range check for the interval: that runs when the user leaves the field.
        constexpr qsizetype spanLine = lineOf(Ctl::txtSendSpan);
        if (const auto span = lines.size() > spanLine
                                  ? readRoundedDown(lines[spanLine], m_sv.locale)
                                  : std::nullopt)
            interval = *span;
        // A state other than 0, 1 or 2 leaves the box as designed.
        const auto state = lines.size() > checkLine ? readRoundedDown(lines[checkLine], m_sv.locale)
                                                    : std::nullopt;
        if (state && *state >= 0 && *state <= 2)
            c.setCheckState(Ctl::chkSubject, CheckState(*state));
        if (content.body)
            c.setText(Ctl::txtData, *content.body);
    }

    m_schedule.settingsLoaded(interval);
}

SettingsValues fieldValues(const Controls &c) {
    SettingsValues v;
    for (const TextLine &line : textLines)
        v.*line.value = c.text(line.control);
    v.subjectCheck = c.checkState(Ctl::chkSubject);
    v.body = c.text(Ctl::txtData);
    return v;
}

void SettingsStore::save() {
    const SettingsValues v = fieldValues(m_sv.controls);
    const TextCode code = settingsFileCode(m_fileCode, v, m_sv.codec);
    if (replaceWhole(path(), formatSettingsFile(v, code)))
        m_fileCode = code;
    else
        m_sv.boxes.show(box_texts::saveFailed(), box_texts::titleError(), MsgButtons::Ok);
}

} // namespace vostrel
