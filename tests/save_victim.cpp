// Saves the settings over and over, alternating two field sets, until it is killed.
// Prints "saved N" after each save. Usage: save_victim DIR
#include <QCoreApplication>
#include <cstdio>

#include "fakes/rig.h"
#include "platform/qt_services.h"

using namespace vostrel;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString files = QString::fromLocal8Bit(argv[1]);
    fake::Rig rig({.programDir = files});
    rig.store.load();
    for (int i = 0;; ++i) {
        const bool even = i % 2 == 0;
        rig.controls.setText(Ctl::txtSmtpHost, even ? "even.example" : "odd.example");
        rig.controls.setText(Ctl::txtData,
                             QString(even ? 3'000'000 : 2'000'000, even ? u'e' : u'o'));
        rig.store.save();
        std::printf("saved %d\n", i);
        std::fflush(stdout);
    }
}
