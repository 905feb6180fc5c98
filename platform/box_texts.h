#pragma once

#include <QString>

// Every text and title of the program's message boxes, in one place. The texts are the
// older tool's, word for word (two titles are English).
namespace vostrel::box_texts {

// The send pass's checks of the fields.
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

// The server refused a command; reply is its answer as received.
inline QString titleReplyError() {
    return QStringLiteral("ERROR");
}
inline QString replyError(const QString &reply) {
    return QStringLiteral("エラーが発生しました。\r\n") + reply;
}

// The connection failed, broke down or timed out.
inline QString titleSocketError() {
    return QStringLiteral("エラー大発生！！！");
}
inline QString socketError() {
    return QStringLiteral("エラー発生！　ちょ→やばいって！！");
}

// The interval field (titled in English).
inline QString titleIntervalError() {
    return QStringLiteral("Error");
}
inline QString intervalError() {
    return QStringLiteral("送信間隔の値が不正です。　5～65535の間の値を入力してください。");
}

// The settings file could not be written at close (titled as the field checks are).
inline QString saveFailed() {
    return QStringLiteral("設定ファイルを保存できませんでした。");
}

// 閉じる(&C).
inline QString titleClose() {
    return QStringLiteral("終了確認");
}
inline QString closeQuestion() {
    return QStringLiteral("プログラムを終了しますか？");
}

// Version.
inline QString titleVersion() {
    return QStringLiteral("バージョン情報");
}
inline QString version(const QString &number) {
    return QStringLiteral("Vostrel Version ") + number;
}

} // namespace vostrel::box_texts
