// Benchmarks: message assembly, reply framing, a whole pass over loopback beside a bare
// lock-step client's, and the settings load of a large body.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "fakes/loopback_pass.h"
#include "fakes/rig.h"
#include "fakes/scripted_smtp_server.h"
#include "mail/reply_framer.h"
#include "mail/smtp_wire.h"
#include "platform/qt_services.h"
#include "platform/qt_socket.h"
#include "settings/settings_file.h"

#include "bare_client.h"

using namespace vostrel;

namespace {

QString makeBody(qsizetype bytes, bool japanese) {
    // Lines of about 60 characters, some of them starting with a dot.
    const QString ascii = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789");
    const QString kana = QStringLiteral("いろはにほへと　ちりぬるを　わかよたれそ　つねならむ");
    QString body;
    body.reserve(bytes + 128);
    int n = 0;
    while (body.size() * (japanese ? 3 : 1) < bytes) {
        if (n++ % 7 == 0)
            body += u'.';
        body += japanese ? kana : ascii;
        body += QStringLiteral("\r\n");
    }
    return body;
}

// Args: body size in bytes; 0 ASCII in UTF-8, 1 Japanese in UTF-8, 2 Japanese in CP932.
void BM_MessageAssembly(benchmark::State &state) {
    const bool japanese = state.range(1) != 0;
    const NarrowCodec codec(state.range(1) == 2 ? "CP932" : "UTF-8");
    const QString body = makeBody(state.range(0), japanese);
    const QDateTime date = QDateTime::currentDateTime();
    const wire::MessageHeader header{
        .subject = QStringLiteral("件名"),
        .sender = QStringLiteral("me@example.com"),
        .recipient = QStringLiteral("you@example.org"),
        .date = wire::dateValue(date),
        .messageId = wire::messageId(QStringLiteral("me@example.com"), date, 1)};
    qsizetype out = 0;
    for (auto _ : state) {
        const QByteArray wire = wire::message(header, body, codec);
        out = wire.size();
        benchmark::DoNotOptimize(wire.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * out);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MessageAssembly)
    ->ArgsProduct({{1 << 10, 1 << 20, 8 << 20, 16 << 20, 32 << 20}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A reply of `range` bytes in 1-byte pieces.
void BM_ReplyFramingOneBytePieces(benchmark::State &state) {
    QByteArray reply;
    while (reply.size() < state.range(0) - 64)
        reply += "250-" + QByteArray(56, 'a') + "\r\n";
    reply += "250 end\r\n";
    for (auto _ : state) {
        ReplyFramer framer;
        int replies = 0;
        for (char c : reply) {
            framer.feed(QByteArrayView(&c, 1));
            if (framer.take())
                ++replies;
        }
        benchmark::DoNotOptimize(replies);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.size());
    state.SetComplexityN(reply.size());
}
BENCHMARK(BM_ReplyFramingOneBytePieces)
    ->RangeMultiplier(2)
    ->Range(4 << 10, 64 << 10)
    ->Complexity(benchmark::oN);

// A whole pass (seven replies: greeting, HELO, MAIL, RCPT, DATA, the message, and the
// QUIT's) against the tests' server, which answers at once from threads of its own.
void BM_LoopbackPass(benchmark::State &state) {
    fake::ScriptedSmtpServer server;
    fake::LoopbackPass pass(server.port(), fake::LoopbackPass::RealTimeouts);
    fake::FakeControls &controls = pass.controls;
    controls.setText(Ctl::txtData, "hello");
    for (auto _ : state) {
        controls.setText(Ctl::lblStatus, QString());
        pass.sendPass.sendMail(Recipient::First);
        while (!pass.ended())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!pass.done()) {
            state.SkipWithError("pass failed");
            break;
        }
    }
}
BENCHMARK(BM_LoopbackPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor for the pass: a bare lock-step client, against the same server.
void BM_LoopbackBarePass(benchmark::State &state) {
    fake::ScriptedSmtpServer server;
    for (auto _ : state)
        bench::barePass(server.port());
}
BENCHMARK(BM_LoopbackBarePass)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The settings load of a 32 MiB body from a real file, fields filled.
void BM_SettingsLoad32MiB(benchmark::State &state) {
    QTemporaryDir dir;
    {
        SettingsValues v{
            "mx", "5", "a@b", "c@d", "", "", CheckState::Unchecked, makeBody(32 << 20, true)};
        QFile file(dir.filePath("vostrel.ini"));
        file.open(QIODevice::WriteOnly);
        file.write(formatSettingsFile(v, {"UTF-8"}));
    }
    fake::Rig rig({.programDir = dir.path()});
    for (auto _ : state) {
        rig.store.load();
        benchmark::DoNotOptimize(rig.controls.text(Ctl::txtData).size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (32 << 20));
}
BENCHMARK(BM_SettingsLoad32MiB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
