#include <QApplication>
#include <cstdio>

#include "app/display_check.h"
#include "app/frm_main.h"

int main(int argc, char *argv[]) {
    if (!vostrel::displayAvailable()) {
        std::fputs(vostrel::noDisplayMessage(), stderr);
        return 1;
    }
    QApplication app(argc, argv);
    vostrel::FrmMain window;
    window.show();
    return app.exec();
}
