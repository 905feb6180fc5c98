#include <QLabel>
#include <QTest>

#include "fakes/window_rig.h"
#include "mail/mail_texts.h"

using namespace vostrel;
using fake::WindowRig;

namespace t = mail_texts;

namespace {

// The window's status line beside a plain QLabel of the same place, font and background:
// whatever the status line keeps, it must look exactly as a label does.
struct StatusBesideLabel {
    WindowRig win{{.ini = {},
                   .smtpPort = 0,
                   .realBoxes = false,
                   .fakeReplyTimer = false,
                   .lingerMs = QtSocket::defaultLingerMs}};
    QLabel *status = win.get<QLabel>(Ctl::lblStatus);
    QLabel *plain = new QLabel(status->parentWidget()); // owned by the frame

    StatusBesideLabel() {
        plain->setTextFormat(Qt::PlainText);
        plain->setAutoFillBackground(true);
        plain->setGeometry(status->geometry());
        plain->lower();
    }
    bool show() { return win.showActive(); }
    void setText(const QString &text) {
        win.controls().setText(Ctl::lblStatus, text);
        plain->setText(text);
    }
    bool looksAlike() const {
        const QImage a = status->grab().toImage();
        const QImage b = plain->grab().toImage();
        return a == b;
    }
};

} // namespace

class TstStatusLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void looksAsALabel_data() {
        QTest::addColumn<QStringList>("texts");
        const ClockReading nine{9, 5};
        const QStringList pass = {t::statusStarting(), t::statusConnected(), t::statusSending(),
                                  t::statusDone(nine)};
        QTest::newRow("one pass") << pass;
        QTest::newRow("a pass again") << pass + pass;
        QTest::newRow("the pass's texts again after many others")
            << pass + QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} + pass;
        QTest::newRow("wider than the line") << QStringList{QString(60, u'送'), QString()};
        QTest::newRow("latin, empty, latin") << QStringList{"Sending", QString(), "Sending"};
    }
    void looksAsALabel() {
        QFETCH(QStringList, texts);
        StatusBesideLabel line;
        QVERIFY(line.show());
        for (const QString &text : texts) {
            line.setText(text);
            QVERIFY2(line.looksAlike(), qPrintable(text));
        }
    }

    void aNewFontIsUsedForATextShownBefore() {
        StatusBesideLabel line;
        QVERIFY(line.show());
        line.setText(t::statusSending());
        QVERIFY(line.looksAlike());
        QFont larger = line.status->font();
        larger.setPointSize(larger.pointSize() + 3);
        line.status->setFont(larger);
        line.plain->setFont(larger);
        QVERIFY(line.looksAlike());
    }

    void disabledAsALabel() {
        StatusBesideLabel line;
        QVERIFY(line.show());
        line.setText(t::statusConnected());
        line.status->setEnabled(false);
        line.plain->setEnabled(false);
        QVERIFY(line.looksAlike());
    }
};

QTEST_MAIN(TstStatusLine)
#include "tst_status_line.moc"
