// The real window, one after another over the directories listed, in whatever locale the
// environment gives: for each, the window loads vostrel.ini from the directory as the
// program does, is shown, and prints what its fields hold; then, when the list says so,
// keys are typed into one field; then the window closes as its close box closes it, which
// saves. Boxes are fakes that only count (none is to be shown), and so is the process end.
// Run by settings_files.py.
//
// Usage: settings_probe LIST. Each line of LIST: DIR, a tab, the field to type into ("-"
// for none), a tab, the keys to type as UTF-8 in hex (a line break is Return). Prints one
// JSON object a line: {"dir", "fields": the seven texts and the body, "check": 0 to 2,
// "boxes": the texts of the boxes shown, "ended": how often the process was ended}.
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdio>

#include "app/main_window.h"
#include "app/qt_translations.h"
#include "fakes/fakes.h"
#include "fakes/qt_services_with.h"

using namespace vostrel;

namespace {

const std::pair<const char *, Ctl> fields[] = {
    {"txtSmtpHost", Ctl::txtSmtpHost}, {"txtSendSpan", Ctl::txtSendSpan},
    {"txtSender", Ctl::txtSender},     {"txtRcpt", Ctl::txtRcpt},
    {"txtRcpt2", Ctl::txtRcpt2},       {"txtSubject", Ctl::txtSubject},
    {"txtData", Ctl::txtData},
};

// Types text into the field as a user does: a key press for each character, Return for a
// line break. The body is typed into at its end.
void type(QtControls &controls, Ctl field, const QString &text) {
    QWidget *w = controls.widget(field);
    w->setFocus(Qt::OtherFocusReason);
    if (field == Ctl::txtData)
        QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            QTest::keyClick(w, Qt::Key_Return);
            continue;
        }
        const qsizetype size = text[i].isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text.mid(i, size), Qt::NoModifier);
        i += size - 1;
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    installQtTranslations(app); // as main() does
    QFile list(QString::fromLocal8Bit(argv[1]));
    if (!list.open(QIODevice::ReadOnly))
        return 2;
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 3)
            continue;
        fake::FakeMessageBoxes boxes;
        fake::FakeProcess process;
        const QString dir = QString::fromLocal8Bit(parts[0]);
        {
            QtProgramServices qt; // the window's own, as the program's is
            ProgramLogic logic(fake::qtServicesWith(
                qt, {.boxes = &boxes, .process = &process, .programDir = dir}));
            MainWindow window(qt.controls, logic);
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                return 3;
            QJsonArray shown;
            for (const auto &[name, ctl] : fields)
                shown.append(qt.controls.text(ctl));
            const auto field = std::find_if(std::begin(fields), std::end(fields),
                                            [&](const auto &f) { return parts[1] == f.first; });
            if (field != std::end(fields))
                type(qt.controls, field->second, QString::fromUtf8(QByteArray::fromHex(parts[2])));
            const int check = int(qt.controls.checkState(Ctl::chkSubject));
            window.close();
            QJsonArray shownBoxes;
            for (const fake::ShownBox &b : boxes.shown)
                shownBoxes.append(b.text);
            const QJsonObject said{{"dir", dir},
                                   {"fields", shown},
                                   {"check", check},
                                   {"boxes", shownBoxes},
                                   {"ended", process.ended}};
            std::printf("%s\n", QJsonDocument(said).toJson(QJsonDocument::Compact).constData());
        }
        std::fflush(stdout);
    }
    return 0;
}
