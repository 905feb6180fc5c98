// Saves the settings over and over, alternating two field sets, until it is killed, or as
// many times as told. Prints "saved N" after each save, "refused N" after one that showed
// the box of a failed save. Usage: save_victim DIR [SAVES]
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "fakes/rig.h"
#include "platform/qt_services.h"

using namespace vostrel;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString files = QString::fromLocal8Bit(argv[1]);
    const long saves = argc > 2 ? std::atol(argv[2]) : -1;
    fake::Rig rig({.programDir = files});
    rig.store.load();
    for (long i = 0; i != saves; ++i) {
        const bool even = i % 2 == 0;
        rig.controls.setText(Ctl::txtSmtpHost, even ? "even.example" : "odd.example");
        rig.controls.setText(Ctl::txtData,
                             QString(even ? 3'000'000 : 2'000'000, even ? u'e' : u'o'));
        const qsizetype boxes = rig.boxes.shown.size();
        rig.store.save();
        std::printf("%s %ld\n", rig.boxes.shown.size() > boxes ? "refused" : "saved", i);
        std::fflush(stdout);
    }
}
