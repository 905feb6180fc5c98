#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "platform/box_texts.h"
#include "platform/whole_file.h"
#include "schedule/interval.h"
#include "settings/settings_file.h"

namespace vostrel {

namespace {

constexpr int defaultInterval = 5;

} // namespace

SettingsStore::SettingsStore(SendSchedule &schedule, Services &services)
    : m_schedule(schedule), m_sv(services) {}

QString SettingsStore::path() const {
    const QString &given = m_sv.programDir;
    const QString dir = given.isEmpty() ? QCoreApplication::applicationDirPath() : given;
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
    const std::optional<QByteArray> bytes = readWholeFile(file);
    // A file there that cannot be read (an I/O error, no read permission) is never written
    // over: what it holds would be lost for the defaults.
    m_notRead = !bytes && QFileInfo(file).isFile();
    if (bytes) {
        const SettingsFileText read = decodeSettingsFile(*bytes, m_sv.codec);
        m_fileCode = read.code;
        if (!read.complete)
            m_unread = *bytes;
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
    const SettingsFileBytes file = settingsFileToSave(m_fileCode, v, m_sv.codec);
    // What no code could read is kept aside before its place is taken, with the file's own
    // mode; without that, the file is not replaced.
    if (m_unread && replaceWholeFile(path() + QStringLiteral(".bak"), *m_unread, path()))
        m_unread.reset();
    if (!m_unread && !m_notRead && replaceWholeFile(path(), file.bytes))
        m_fileCode = file.code;
    else
        m_sv.boxes.show(box_texts::saveFailed(), box_texts::titleError(), MsgButtons::Ok);
}

} // namespace vostrel
