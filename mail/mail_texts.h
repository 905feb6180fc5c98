#pragma once

#include <QString>

#include "platform/clock.h"

// What the send pass shows the user: status lines and message boxes.
namespace vostrel::mail_texts {

inline QString titleError() {
    return QStringLiteral("エラー");
}
inline QString required() {
    return QStringLiteral("smtpサーバ、送信者、宛先は、入力必須項目です。");
}
inline QString senderNotAddress() {
    return QStringLiteral("送信者には、メールアドレスを記入してください。");
}
inline QString rcptNotAddress() {
    return QStringLiteral("宛先には、メールアドレスを記入してください。");
}
inline QString rcpt2NotAddress() {
    return QStringLiteral("宛先２には、メールアドレスを記入してください。");
}

inline QString statusStarting() {
    return QStringLiteral("送信開始");
}
inline QString statusConnected() {
    return QStringLiteral("サーバに接続しました");
}
inline QString statusSending() {
    return QStringLiteral("送信中");
}
// " 9時 05分 送信完了"
inline QString statusDone(ClockReading t) {
    return QStringLiteral(" %1時 %2分 送信完了").arg(t.hour).arg(t.minute, 2, 10, QChar(u'0'));
}

// The subject when the send time replaces it: "9:05".
inline QString subjectFromTime(ClockReading t) {
    return QStringLiteral("%1:%2").arg(t.hour).arg(t.minute, 2, 10, QChar(u'0'));
}

inline QString titleReplyError() {
    return QStringLiteral("ERROR");
}
inline QString replyError(const QString &reply) {
    return QStringLiteral("エラーが発生しました。\r\n") + reply;
}

inline QString titleSocketError() {
    return QStringLiteral("エラー大発生！！！");
}
inline QString socketError() {
    return QStringLiteral("エラー発生！　ちょ→やばいって！！");
}

} // namespace vostrel::mail_texts
