#pragma once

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

private:
    QPointer<QWidget> m_parent;
};

} // namespace vostrel
