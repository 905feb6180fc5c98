#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

// Written over the old file in place: the way left where no new file can be made beside it.
bool overwriteWhole(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
}

// A new file renamed over the old one: a failed or cut-off write leaves the old intact.
// Where the directory takes no new file (the user may not write there, or it is on a
// read-only mount) but vostrel.ini itself is writable, the file is written in place.
bool replaceWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QFileInfo(path).isFile() && overwriteWhole(path, bytes);
    if (file.write(bytes) != bytes.size()) {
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
        const SettingsFileContent content =
            splitSettingsText(decodeSettingsFile(*bytes, m_sv.codec));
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
            c.setCheckState(Ctl::chkSubject, *state);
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
    if (!replaceWhole(path(), formatSettingsFile(v, m_sv.codec)))
        m_sv.boxes.show(QStringLiteral("設定ファイルを保存できませんでした。"),
                        QStringLiteral("エラー"), MsgButtons::Ok);
}

} // namespace vostrel
