#include <QApplication>
#include <cstdio>

#include "app/desktop_identity.h"
#include "app/display_check.h"
#include "app/frm_main.h"
#include "app/qt_translations.h"

int main(int argc, char *argv[]) {
    if (!vostrel::displayAvailable(argc, argv)) {
        std::fputs(vostrel::noDisplayMessage(argv[0]).c_str(), stderr);
        return 1;
    }
    QApplication app(argc, argv);
    vostrel::setDesktopIdentity();
    vostrel::installQtTranslations(app);
    vostrel::FrmMain window;
    window.show();
    return app.exec();
}
