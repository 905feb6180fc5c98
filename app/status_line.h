#pragma once

#include <QLabel>

namespace vostrel {

class StatusNotification;

// The window's status line: a plain-text label whose every text a screen reader hears as it
// is set (app/status_accessible.h).
class StatusLine final : public QLabel {
    Q_OBJECT
    // Shadows QLabel's, so that a text set through the property is announced too.
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit StatusLine(QWidget *parent);

    void setText(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    StatusNotification *m_notification; // a child
};

} // namespace vostrel
