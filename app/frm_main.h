#pragma once

#include <QWidget>

#include "app/program_logic.h"
#include "platform/qt_controls.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vostrel {

// The program's only window. It makes its widgets the controls given and wires their events
// to the handlers of the logic given, whose services those controls are; it holds no rules.
class FrmMain final : public QWidget {
    Q_OBJECT
public:
    FrmMain(QtControls &controls, ProgramLogic &logic);
    ~FrmMain() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void wireEvents();
    void cmdClose_Click();
    void cmdVer_Click();
    void unload();

    QtControls &m_controls;
    ProgramLogic &m_logic;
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
