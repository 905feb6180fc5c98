#pragma once

#include "fakes/fakes.h"
#include "mail/smtp_dialogue.h"

namespace vostrel::fake {

// The sender and the body as a test sets them, read whenever the dialogue asks.
struct FakeMessageSource final : MessageSource {
    QString sender() const override { return senderText; }
    QString body() const override { return bodyText; }
    QString senderText = QStringLiteral("me@example.com");
    QString bodyText;
};

// The SMTP dialogue alone: a scripted socket, a timer and a clock, the machine's name, a
// random source and the message source; what it reports, in turn.
struct DialogueRig {
    FakeSocket sck1;
    FakeTimer replyTimer;
    FakeClock clock;
    FakeLocalHost localHost;
    FakeRandomSource random;
    NarrowCodec codec;
    FakeMessageSource source;
    SmtpDialogue dialogue;
    QList<PassReport> reports;
    std::function<void(const PassReport &)> onReport; // besides noting it

    explicit DialogueRig(const QByteArray &codePage = "UTF-8")
        : codec(codePage), dialogue(sck1, replyTimer, clock, localHost, random, codec, source) {
        dialogue.onReport = [this](const PassReport &r) {
            reports.append(r);
            if (onReport)
                onReport(r);
        };
    }

    void start(const QString &recipient = QStringLiteral("you@example.org"),
               const QString &subject = QStringLiteral("the subject")) {
        dialogue.start({QStringLiteral("mx.example"), 25, recipient, subject});
    }
    QList<PassReport::Kind> kinds() const {
        QList<PassReport::Kind> k;
        for (const PassReport &r : reports)
            k.append(r.kind);
        return k;
    }
};

} // namespace vostrel::fake
