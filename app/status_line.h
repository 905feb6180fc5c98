#pragma once

#include <QCache>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <optional>

#include "platform/qt_services.h"
#include "platform/timer.h"

namespace vostrel {

class StatusNotification;

// The window's status line: a plain-text label, without frame, margin or indent, that looks
// exactly as a QLabel in its place. Its text changes as the commands of a pass go out, so
// it is painted when painting holds up nothing:
// - A text set is shown paintDelayMs later (one wait however many texts are set; the latest
//   is shown, a text replaced meanwhile never). Its "text" property gives the latest text
//   at once. A person can't see a paint that comes up to a frame (16 ms) late; the delay
//   leaves the rest of the frame for the paint. (Joining a paint the window makes anyway,
//   such as cmdSendTest's at the end of a pass, cost the next pass some 15 % on xcb.)
// - The line keeps its last few lines as drawn, each over a backdrop of what its frame
//   paints there: the same texts come round at every pass, and repainting one is a copy of
//   its pixels, with nothing behind it repainted.
// - A screen reader hears each text as it shows (app/status_accessible.h).
class StatusLine final : public QLabel {
    Q_OBJECT
    // Shadows QLabel's: what the program sets and reads. QLabel's own text is what shows.
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    static constexpr int paintDelayMs = 8;

    // paintTimer: when a text set is shown; a timer of the line's own when none is given.
    explicit StatusLine(QWidget *parent, Timer *paintTimer = nullptr);

    QString text() const { return m_waiting.value_or(QLabel::text()); }
    void setText(const QString &text);

public Q_SLOTS:
    // Shows the text waiting, now: what the window paints before a pass connects
    // (Controls::paintNow) includes it.
    void showWaiting();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showText(const QString &text);
    // What a drawn line depends on besides its text.
    struct Look {
        QRect geometry;
        QSize parentSize;
        qreal pixelRatio = 1;
        QPalette palette;
        QPalette::ColorGroup group = QPalette::Active; // of the widget's state
        QFont font;
        const QStyle *style = nullptr;
        bool operator==(const Look &) const = default;
    };
    Look look() const;
    // What the window and the widgets between paint where the line is.
    QImage backdrop(const Look &look) const;
    const QImage &drawnLine(const QString &text);

    QtTimer m_ownTimer;
    Timer &m_paintTimer;
    std::optional<QString> m_waiting;   // set, not shown yet
    StatusNotification *m_notification; // what a screen reader hears; a child

    // A pass shows four texts; the time in the last differs from pass to pass.
    static constexpr int keptLines = 6;
    QCache<QString, QImage> m_lines{keptLines};
    Look m_linesLook;
    QImage m_backdrop;
};

} // namespace vostrel
