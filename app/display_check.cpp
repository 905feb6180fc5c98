#include "app/display_check.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace vostrel {

namespace {

// A message held back, with copies of what its context points into.
struct Held {
    QtMsgType type;
    QString message;
    QByteArray file, function, category;
    int line;
};

const char *s_program = nullptr;
QtMessageHandler s_previous = nullptr;
bool s_holding = false;
QList<Held> s_held;

void holdBack(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtFatalMsg) {
        // Qt found no platform it could start: no display could be opened.
        std::fputs(displayFailedMessage(s_program).c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    s_held.append({type, message, context.file, context.function, context.category, context.line});
}

} // namespace

std::string displayFailedMessage(const char *program) {
    std::string named;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *v = std::getenv(name);
        if (v && *v)
            named += std::string(named.empty() ? "" : ", ") + name + "=" + v;
    }
    return "vostrel: cannot open the display (" +
           (named.empty() ? std::string("none named") : named) +
           "); to try it without one: xvfb-run -a " + program + "\n";
}

DisplayOpening::DisplayOpening(const char *program) {
    s_program = program;
    s_holding = true;
    s_previous = qInstallMessageHandler(holdBack);
}

void DisplayOpening::opened() {
    if (!s_holding)
        return;
    s_holding = false;
    qInstallMessageHandler(s_previous);
    for (Held &h : s_held) {
        const QMessageLogContext context(h.file.isNull() ? nullptr : h.file.constData(), h.line,
                                         h.function.isNull() ? nullptr : h.function.constData(),
                                         h.category.isNull() ? nullptr : h.category.constData());
        qt_message_output(h.type, context, h.message);
    }
    s_held.clear();
}

} // namespace vostrel
