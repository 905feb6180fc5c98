#pragma once

#include <QWidget>
#include <memory>

#include "app/program_logic.h"
#include "platform/qt_controls.h"
#include "platform/qt_message_boxes.h"
#include "platform/qt_services.h"
#include "platform/qt_socket.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vostrel {

// What a test may put in place of the window's own services.
struct FrmMainOptions {
    MessageBoxes *boxes = nullptr;
    Clock *clock = nullptr;
    Beeper *beeper = nullptr;
    Sleeper *sleeper = nullptr;
    Process *process = nullptr;
    LocalHost *localHost = nullptr;
    Timer *timeSend = nullptr;         // the minute timer
    Timer *replyTimer = nullptr;       // the reply time-outs of the SMTP dialogue
    Timer *statusPaintTimer = nullptr; // when a status text set a moment ago is painted
    int socketLingerMs = QtSocket::defaultLingerMs;
    QString programDir; // where vostrel.ini lives; the program's directory when empty
    quint16 smtpPort = 25;
};

// The program's only window. It builds the controls and wires their events to the
// handlers of the send pass, the schedule and the settings store; it holds no rules.
class FrmMain final : public QWidget {
    Q_OBJECT
public:
    explicit FrmMain(const FrmMainOptions &options = {});
    ~FrmMain() override;

    SendPass &sendPass() { return m_logic->pass; }
    SendSchedule &schedule() { return m_logic->schedule; }
    Controls &controls() { return m_controls; }
    QWidget *control(Ctl c) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void wireEvents();
    void cmdClose_Click();
    void cmdVer_Click();
    void unload();

    QtControls m_controls;
    QtMessageBoxes m_qtBoxes;
    QtBeeper m_qtBeeper;
    QtSleeper m_qtSleeper;
    QtClock m_qtClock;
    QtDeferrer m_deferrer;
    QtProcess m_qtProcess;
    QtLocalHost m_qtLocalHost;
    QtRandomSource m_qtRandom;
    std::unique_ptr<Services> m_services;
    QtTimer m_qtTimeSend;
    QtTimer m_qtReplyTimer;
    Timer &m_timeSend;
    Timer &m_replyTimer;
    QtTimer m_qtStatusPaintTimer;
    Timer &m_statusPaintTimer;
    QtSocket m_sck1;
    std::unique_ptr<ProgramLogic> m_logic;
    bool m_unloaded = false;
    QMetaObject::Connection m_focusChanged;

    QGroupBox *frameConf = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *txtSmtpHost = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *txtSendSpan = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *cmdVer = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *txtSender = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *txtRcpt = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *txtRcpt2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txtSubject = nullptr;
    QCheckBox *chkSubject = nullptr;
    QLabel *Label6 = nullptr;
    QPlainTextEdit *txtData = nullptr;
    QPushButton *cmdStart = nullptr;
    QPushButton *cmdStop = nullptr;
    QPushButton *cmdSendTest = nullptr;
    QPushButton *cmdClose = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLabel *lblStatus = nullptr;
};

} // namespace vostrel
