#pragma once

#include <QString>

#include "platform/clock.h"

// What the send pass writes on the status line, and the subject it makes of the time. Its
// boxes' texts are in platform/box_texts.h.
namespace vostrel::mail_texts {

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

} // namespace vostrel::mail_texts
