// The real window, whose status line takes each line read from standard input as its text,
// as a pass sets it; ends at the end of the input. Run by a11y_check.sh, where a screen
// reader's listener waits for each text. Its fields hold what the settings file named by
// $A11Y_PROBE_INI holds, if it names one.
#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <unistd.h>

#include "app/main_window.h"
#include "fakes/fakes.h"
#include "fakes/qt_services_with.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir dir; // where its settings file may go
    if (const QByteArray ini = qgetenv("A11Y_PROBE_INI"); !ini.isEmpty())
        QFile::copy(QFile::decodeName(ini), dir.filePath(QStringLiteral("vostrel.ini")));
    vostrel::QtProgramServices qt;
    vostrel::fake::FakeProcess process;
    vostrel::ProgramLogic logic(
        vostrel::fake::qtServicesWith(qt, {.process = &process, .programDir = dir.path()}));
    vostrel::MainWindow window(qt.controls, logic);
    window.show();
    window.activateWindow();

    QByteArray input;
    QSocketNotifier lines(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&lines, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            lines.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        input.append(buffer, n);
        for (qsizetype end; (end = input.indexOf('\n')) >= 0; input.remove(0, end + 1))
            qt.controls.setText(vostrel::Ctl::lblStatus, QString::fromUtf8(input.left(end)));
    });
    return app.exec();
}
