// The SMTP dialogue fed whatever a server may send, in arbitrary pieces.
// Input: pairs of (control byte, data). The control byte's low nibble is the piece length
// (0-15); 0xF0 closes, 0xE0 is a socket error, 0xD0 a time-out.
// Invariants: no crash; the client's writes are always a prefix of HELO, MAIL FROM,
// RCPT TO, DATA, the message, optionally followed by one QUIT and then nothing; the pass
// completes only after the whole message went out, and ends with one report, after which
// nothing that comes acts on it.
#include <cstdlib>

#include "fakes/dialogue_rig.h"
#include "mail/smtp_wire.h"

using namespace vostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fake::DialogueRig rig;
    const QByteArray dialogue = (wire::heloLine(rig.source.clientName(rig.socket.local)) +
                                 wire::mailFromLine("me@example.com") +
                                 wire::rcptToLine("you@example.org") + wire::dataLine())
                                    .toUtf8() +
                                rig.source.messageBytes;
    const QByteArray quit = wire::quitLine().toUtf8();

    rig.start(QStringLiteral("you@example.org"), QString());
    rig.socket.serverConnects();
    size_t i = 0;
    while (i < size) {
        const uint8_t control = data[i++];
        if ((control & 0xF0) == 0xF0) {
            rig.socket.serverCloses();
        } else if ((control & 0xF0) == 0xE0) {
            rig.socket.fails();
        } else if ((control & 0xF0) == 0xD0) {
            rig.replyTimer.fire();
        } else {
            const size_t n = std::min<size_t>(control & 0x0F, size - i);
            rig.socket.serverSends(
                QByteArray(reinterpret_cast<const char *>(data + i), qsizetype(n)));
            i += n;
        }
    }

    const QByteArray &w = rig.socket.written;
    bool ok = false;
    if (dialogue.startsWith(w)) {
        ok = true; // a prefix: still under way
    } else if (w.endsWith(quit)) {
        const QByteArray before = w.left(w.size() - quit.size());
        ok = dialogue.startsWith(before);
    }
    if (!ok)
        std::abort();
    // Connected, maybe Sending, and at most one end.
    qsizetype ends = 0;
    bool completed = false;
    for (const PassReport &r : rig.reports) {
        if (r.kind != PassReport::Kind::Connected && r.kind != PassReport::Kind::Sending)
            ++ends;
        completed = completed || r.kind == PassReport::Kind::Completed;
    }
    if (ends > 1)
        std::abort();
    if (completed && w != dialogue + quit)
        std::abort();
    if (ends == 1) {
        const QByteArray before = w;
        const qsizetype reported = rig.reports.size();
        rig.socket.serverSends("250 ok\r\n");
        rig.replyTimer.fire();
        if (rig.socket.written != before || rig.reports.size() != reported)
            std::abort();
    }
    return 0;
}
