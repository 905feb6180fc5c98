#pragma once

#include <QWidget>

#include "app/program_logic.h"
#include "platform/qt_controls.h"

namespace vostrel {

// The program's only window. It makes its widgets the controls given and wires their events
// to the handlers of the logic given, whose services those controls are; it holds no rules.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    MainWindow(QtControls &controls, ProgramLogic &logic);
    ~MainWindow() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void wireEvents();
    void confirmClose();
    void showVersion();
    void unload();

    QtControls &m_controls;
    ProgramLogic &m_logic;
    bool m_unloaded = false;
    QMetaObject::Connection m_focusChanged;
};

} // namespace vostrel
