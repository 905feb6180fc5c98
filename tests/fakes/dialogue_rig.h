#pragma once

#include "fakes/fakes.h"
#include "mail/smtp_dialogue.h"

namespace vostrel::fake {

// What the pass says, as a test sets it. The client is named by the address it is asked
// with; the message is the test's bytes, and each time it is asked for is noted with what it
// was made from.
struct FakeMessageSource final : MessageSource {
    QString clientName(const QString &localAddress) const override {
        return u'[' + localAddress + u']';
    }
    QString sender() const override { return senderText; }
    QByteArray message(const PassEnvelope &envelope, const QString &sender) override {
        made.append({envelope, sender});
        return messageBytes;
    }

    struct Made {
        PassEnvelope envelope;
        QString sender;
    };
    QString senderText = QStringLiteral("me@example.com");
    // Longer than the parts of 100 bytes some tests have the socket write.
    QByteArray messageBytes = "Subject: the subject\r\n\r\nline 1\r\n..a line that began "
                              "with a dot\r\nline 3, which makes the message longer than a "
                              "part\r\n.\r\n";
    QList<Made> made;
};

// The SMTP dialogue alone: a scripted socket, a timer, a clock and the message source; what
// it reports, in turn.
struct DialogueRig {
    FakeSocket socket;
    FakeTimer replyTimer;
    FakeClock clock;
    FakeMessageSource source;
    SmtpDialogue dialogue;
    QList<PassReport> reports;
    std::function<void(const PassReport &)> onReport; // besides noting it

    DialogueRig() : dialogue(socket, replyTimer, clock, source) {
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
