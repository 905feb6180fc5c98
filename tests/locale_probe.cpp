// The real window in whatever locale the environment gives: loads vostrel.ini from the
// directory given, prints the send interval it read and (in UTF-8) the buttons of a Yes/No
// box, sets the subject to "テ😀" and closes, so the file it writes shows the code page and
// what it makes of a character it lacks. Run by tst_locale_glue.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/qt_translations.h"
#include "fakes/qt_services_with.h"

#include "app/main_window.h"
#include "fakes/fakes.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    vostrel::installQtTranslations(app); // as main() does
    // Qt's services, as main() puts them together, but a process end that only counts.
    vostrel::QtProgramServices qt;
    vostrel::fake::FakeProcess process;
    vostrel::ProgramLogic logic(vostrel::fake::qtServicesWith(
        qt, {.process = &process, .programDir = QString::fromLocal8Bit(argv[1])}));
    vostrel::MainWindow window(qt.controls, logic);
    std::printf("%d\n", int(logic.schedule.sendSpan()));
    // The buttons of a Yes/No box, as the program's boxes have them.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    std::printf("%s|%s\n", box.button(QMessageBox::Yes)->text().toUtf8().constData(),
                box.button(QMessageBox::No)->text().toUtf8().constData());
    qt.controls.setText(vostrel::Ctl::txtSubject, QStringLiteral("テ😀"));
    window.close();
    return process.ended == 1 ? 0 : 3;
}
