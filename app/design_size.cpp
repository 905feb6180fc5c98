#include "app/design_size.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vostrel {

DesignSize::DesignSize(QWidget *window, QSize design)
    : QObject(window), m_window(window), m_design(design) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        window->setFixedSize(design);
        return;
    }
    window->resize(design);
    window->setMinimumSize(design);
    window->installEventFilter(this);
}

bool DesignSize::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::Show) {
        // Each show maps the window anew. Its QWindow stands by now, its toplevel not yet:
        // the sizes go with the toplevel's first state.
        m_window->setMaximumSize(m_design);
        if (QWindow *w = m_window->windowHandle())
            w->installEventFilter(this);
    } else if (watched == m_window->windowHandle() && event->type() == QEvent::Expose &&
               m_window->windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        // Queued: after this expose's paint has committed the first frame.
        QTimer::singleShot(0, m_window,
                           [w = m_window] { w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); });
    }
    return false;
}

} // namespace vostrel
