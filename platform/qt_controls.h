#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include "platform/controls.h"
#include "platform/timer.h"

namespace vostrel {

// Controls over the real widgets: QLineEdit, QPlainTextEdit, QLabel, QCheckBox, QPushButton.
class QtControls final : public Controls {
public:
    // The widget becomes the control c and takes its name.
    void add(Ctl c, QWidget *widget);
    QWidget *widget(Ctl c) const;

    // The longest a text set on the control named to paintLater waits to be shown. A person
    // can't see a paint that comes up to a frame (16 ms) late; this leaves the rest of the
    // frame for the paint itself.
    static constexpr int paintDelayMs = 8;
    // Texts set on c go to its widget when the timer fires, paintDelayMs after the first of
    // them: a text set as a command goes out is then painted while the server takes its
    // time, not while its answer arrives. Until then the widget shows the text before, and
    // text(c) gives the new one. One control, named once.
    void paintLater(Ctl c, Timer &timer);

    QString text(Ctl c) const override;
    void setText(Ctl c, const QString &text) override;
    QString textLf(Ctl c) const override;
    qsizetype textSize(Ctl c) const override;
    quint64 textVersion(Ctl c) const override;
    int checkState(Ctl c) const override;
    void setCheckState(Ctl c, int state) override;
    bool isEnabled(Ctl c) const override;
    void setEnabled(Ctl c, bool enabled) override;
    void setFocus(Ctl c) override;
    std::optional<Ctl> focused() const override;
    void paintNow() override;

private:
    void showWaitingText();
    static void putText(QWidget *w, const QString &text);

    QHash<Ctl, QPointer<QWidget>> m_widgets;
    std::optional<Ctl> m_paintLater;
    Timer *m_paintTimer = nullptr;
    std::optional<QString> m_waitingText; // set on m_paintLater, not yet on its widget
    QHash<Ctl, quint64> m_textVersions;
    QObject m_textWatch; // the context of the connections that count them
};

} // namespace vostrel
