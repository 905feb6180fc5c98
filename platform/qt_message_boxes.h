#pragma once

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "platform/message_boxes.h"

namespace vostrel {

class QtMessageBoxes final : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget *parent = nullptr) : m_parent(parent) {}
    // The window the boxes belong to: they are modal to it and placed over it.
    void setParent(QWidget *parent) { m_parent = parent; }
    MsgAnswer show(const QString &text, const QString &title, MsgButtons buttons) override;

    // The program is asked to end (a logout's SIGTERM): the request is each OK box's OK.
    // One that is open closes, and one shown from now on returns at once, unseen, so that
    // no box holds up the end (a failed save's at a logout on a full disk). A Yes/No box
    // stays as it is: the window closes under it.
    void endRequested();

private:
    QPointer<QWidget> m_parent;
    QList<QPointer<QMessageBox>> m_openOkBoxes;
    bool m_ending = false;
};

} // namespace vostrel
