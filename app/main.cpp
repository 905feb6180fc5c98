#include <QApplication>
#include <cstdio>

#include "app/desktop_identity.h"
#include "app/display_check.h"
#include "app/main_window.h"
#include "app/qt_translations.h"
#include "platform/qt_end_requests.h"
#include "platform/qt_program_services.h"

int main(int argc, char *argv[]) {
    if (!vostrel::displayAvailable(argc, argv)) {
        std::fputs(vostrel::noDisplayMessage(argv[0]).c_str(), stderr);
        return 1;
    }
    // A display named but gone (an X server or a compositor that has ended) says so in one
    // line too, rather than in Qt's six and an abort.
    vostrel::DisplayOpening opening(argv[0]);
    QApplication app(argc, argv);
    opening.opened();
    vostrel::setDesktopIdentity();
    vostrel::installQtTranslations(app);
    vostrel::QtProgramServices qt;
    vostrel::ProgramLogic logic(qt.services);
    vostrel::MainWindow window(qt.controls, logic);
    qt.boxes.setParent(&window);
    vostrel::nameDesktopEntry(&window);
    // A logout, a closed terminal, systemd and Ctrl+C close the window as its close box
    // does: the fields are saved, then the program ends. No box waits for an answer then.
    vostrel::QtEndRequests endRequests(&app, [&] {
        qt.boxes.endRequested();
        window.close();
    });
    window.show();
    return app.exec();
}
