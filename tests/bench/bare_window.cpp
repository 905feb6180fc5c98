// The floor of the start-up: a bare Qt window with the program's controls (the window's own
// table: kinds, captions, places) in Qt's default font, that reads vostrel.ini beside it into
// its fields as the program does at start-up and shows itself. No logic, no icon. Built twice:
// bare_window without QtNetwork, bare_window_network with it, loaded as a network client
// such as the program loads it.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/control_table.h"

#ifdef BARE_WITH_NETWORK
#include <QHostAddress>
#endif

using namespace vostrel;

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
#ifdef BARE_WITH_NETWORK
    const QHostAddress loopback(QHostAddress::LocalHost); // QtNetwork in use, so loaded
    Q_UNUSED(loopback);
#endif
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vostrel"));
    window.setFixedSize(4680 / 15, 7395 / 15);
    QHash<Ctl, QWidget *> made;
    for (const ControlRow &row : controlTable) {
        QWidget *parent = row.frame ? made.value(*row.frame) : &window;
        const QString caption = row.caption.toString();
        QWidget *w = nullptr;
        switch (row.kind) {
        case ControlKind::Frame:
            w = new QGroupBox(caption, parent);
            break;
        case ControlKind::Label:
        case ControlKind::Status:
            w = new QLabel(caption, parent);
            break;
        case ControlKind::Field:
            w = new QLineEdit(parent);
            break;
        case ControlKind::Body:
            w = new QPlainTextEdit(parent);
            break;
        case ControlKind::Check:
            w = new QCheckBox(caption, parent);
            break;
        case ControlKind::Button:
            w = new QPushButton(caption, parent);
            break;
        }
        w->setGeometry(row.place.x() / 15, row.place.y() / 15, row.place.width() / 15,
                       row.place.height() / 15);
        made.insert(row.name, w);
    }

    // The settings file's lines into the fields, the body after the seventh line.
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/vostrel.ini"));
    if (file.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        const Ctl fields[] = {Ctl::txtSmtpHost, Ctl::txtSendSpan, Ctl::txtSender,
                              Ctl::txtRcpt,     Ctl::txtRcpt2,    Ctl::txtSubject};
        for (qsizetype i = 0; i < lines.size() && i < qsizetype(std::size(fields)); ++i)
            static_cast<QLineEdit *>(made.value(fields[i]))->setText(lines[i]);
        if (lines.size() > 7)
            static_cast<QPlainTextEdit *>(made.value(Ctl::txtData))
                ->setPlainText(lines.mid(7).join(QStringLiteral("\r\n")));
    }
    made.value(Ctl::txtSmtpHost)->setFocus();
    window.show();
    return app.exec();
}
