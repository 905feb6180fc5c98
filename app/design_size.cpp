#include "app/design_size.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace vostrel {

namespace {

bool givenRoom(Qt::WindowStates states) {
    return states & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

} // namespace

DesignSize::DesignSize(QWidget *window, QSize design)
    : QObject(window), m_window(window), m_design(design) {
    window->setFixedSize(design);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        window->installEventFilter(this);
}

void DesignSize::takeRoom(Qt::WindowStates states) {
    if (givenRoom(states) && m_window->maximumSize() == m_design)
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

bool DesignSize::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (QWindow *w = m_window->windowHandle(); w && !m_watching) {
            m_watching = true;
            connect(w, &QWindow::windowStateChanged, this, &DesignSize::takeRoom);
        }
        break;
    case QEvent::WindowStateChange:
        if (event->spontaneous() && (m_window->windowState() & Qt::WindowFullScreen) &&
            m_window->size() == m_design && m_window->screen()) {
            takeRoom(m_window->windowState());
            m_window->resize(m_window->screen()->geometry().size());
        }
        break;
    case QEvent::Resize:
        if (!givenRoom(m_window->windowState()) && m_window->size() == m_design &&
            m_window->maximumSize() != m_design)
            m_window->setMaximumSize(m_design);
        break;
    default:
        break;
    }
    return false;
}

} // namespace vostrel
