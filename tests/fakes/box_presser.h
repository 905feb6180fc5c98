#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace vostrel::fake {

// Answers the program's real message boxes as a user would: each box that opens is noted,
// left open for holdMs, then its default button is pressed. While a box is open its nested
// event loop runs, with everything that may happen in it.
class BoxPresser : public QObject {
public:
    struct Seen {
        QString text;
        QString title;
    };

    explicit BoxPresser(int holdMs = 0) : holdMs(holdMs) {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start();
    }

    QStringList titles() const {
        QStringList t;
        for (const Seen &s : seen)
            t.append(s.title);
        return t;
    }
    bool boxOpen() const { return !m_current.isNull(); }

    int holdMs;
    QList<Seen> seen;
    // Runs once as each box is first seen; it may look at the box, or answer it itself.
    std::function<void(QMessageBox *)> onOpen;
    // Runs on every poll while a box is open, before it may be pressed.
    std::function<void()> whileOpen;

private:
    void poll() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box != m_current) {
            m_current = box;
            m_opened.start();
            seen.append({box->text(), box->windowTitle()});
            if (onOpen)
                onOpen(box);
            if (!box->isVisible()) {
                m_current = nullptr; // answered by onOpen
                return;
            }
        }
        if (whileOpen)
            whileOpen();
        if (m_opened.elapsed() < holdMs || !m_current)
            return;
        QAbstractButton *button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        m_current = nullptr;
        if (button)
            button->click();
    }

    QTimer m_poll;
    QPointer<QMessageBox> m_current;
    QElapsedTimer m_opened;
};

} // namespace vostrel::fake
