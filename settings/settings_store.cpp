#include "settings/settings_store.h"

#include "schedule/interval.h"
#include "settings/settings_file.h"

namespace vostrel {

namespace {
constexpr int defaultInterval = 5;
} // namespace

SettingsStore::SettingsStore(Module1 &module, Services &services, Timer &timeSend)
    : m_mod(module), m_sv(services), m_timeSend(timeSend) {}

QString SettingsStore::path() const {
    return m_sv.files.programDir() + QLatin1Char('/') + fileName();
}

void SettingsStore::applyDefaults() {
    Controls &c = m_sv.controls;
    c.setText(Ctl::txtSmtpHost, QStringLiteral("localhost"));
    c.setText(Ctl::txtSendSpan, QString::number(defaultInterval));
    c.setText(Ctl::txtSender, QStringLiteral("sender@example.com"));
    c.setText(Ctl::txtRcpt, QStringLiteral("recipient@example.com"));
    m_mod.sendSpan = defaultInterval;
    m_mod.sendCountdown = defaultInterval;
}

void SettingsStore::load() {
    applyDefaults();

    Controls &c = m_sv.controls;
    const QString file = path();
    std::optional<QByteArray> bytes;
    if (m_sv.files.isOrdinaryFile(file))
        bytes = m_sv.files.readAll(file);
    if (bytes) {
        const SettingsFileContent content =
            splitSettingsText(decodeSettingsFile(*bytes, m_sv.codec));
        const QStringList &lines = content.lines;
        const Ctl fieldOfLine[] = {Ctl::txtSmtpHost, Ctl::txtSendSpan, Ctl::txtSender,
                                   Ctl::txtRcpt,     Ctl::txtRcpt2,    Ctl::txtSubject};
        for (qsizetype i = 0; i < lines.size() && i < 6; ++i)
            c.setText(fieldOfLine[i], lines[i]);
        // No range check for the interval: that runs when the user leaves the field.
        if (const auto span =
                lines.size() >= 2 ? readRoundedDown(lines[1], m_sv.numbers) : std::nullopt) {
            m_mod.sendSpan = *span;
            m_mod.sendCountdown = *span;
        }
        // A state other than 0, 1 or 2 leaves the box as designed.
        const auto state =
            lines.size() >= 7 ? readRoundedDown(lines[6], m_sv.numbers) : std::nullopt;
        if (state && *state >= 0 && *state <= 2)
            c.setCheckState(Ctl::chkSubject, *state);
        if (content.body)
            c.setText(Ctl::txtData, *content.body);
    }

    m_timeSend.stop();
    c.setEnabled(Ctl::cmdStop, false);
}

void SettingsStore::save() {
    const Controls &c = m_sv.controls;
    SettingsValues v;
    v.smtpHost = c.text(Ctl::txtSmtpHost);
    v.sendSpan = c.text(Ctl::txtSendSpan);
    v.sender = c.text(Ctl::txtSender);
    v.rcpt = c.text(Ctl::txtRcpt);
    v.rcpt2 = c.text(Ctl::txtRcpt2);
    v.subject = c.text(Ctl::txtSubject);
    v.subjectCheck = c.checkState(Ctl::chkSubject);
    v.body = c.text(Ctl::txtData);
    if (!m_sv.files.writeAll(path(), formatSettingsFile(v, m_sv.codec)))
        m_sv.boxes.show(QStringLiteral("設定ファイルを保存できませんでした。"),
                        QStringLiteral("エラー"), MsgButtons::Ok);
}

} // namespace vostrel
