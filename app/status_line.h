#pragma once

#include <QCache>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPalette>

namespace vostrel {

// The window's status line: a plain-text label, without frame, margin or indent, that keeps
// its last few lines as drawn. The same few texts come round at every send pass, and
// repainting one of them is then a copy of its pixels, without text layout and without
// repainting the frame behind it: the line is repainted while the server's answer is on its
// way, and a slow paint would hold up the command that answer calls for. It looks exactly as
// a QLabel in its place.
class StatusLine final : public QLabel {
public:
    explicit StatusLine(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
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

    // A pass shows four texts; the time in the last differs from pass to pass.
    static constexpr int keptLines = 6;
    QCache<QString, QImage> m_lines{keptLines};
    Look m_linesLook;
    QImage m_backdrop;
};

} // namespace vostrel
