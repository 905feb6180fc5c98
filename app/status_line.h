#pragma once

#include <QCache>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPalette>

namespace vostrel {

// The window's status line: a plain-text label, without frame, margin or indent, that keeps
// its last few lines as drawn. The same few texts come round at every send pass, and
// repainting one of them is then a copy of its pixels, without text layout or a painter for
// the background: the line is repainted while the server's answer is on its way, and a slow
// paint would hold up the command that answer calls for. It looks exactly as a QLabel with a
// filled background.
class StatusLine final : public QLabel {
public:
    explicit StatusLine(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What a drawn line depends on besides its text.
    struct Look {
        QSize size;
        qreal pixelRatio = 1;
        QPalette palette;
        QPalette::ColorGroup group = QPalette::Active; // of the widget's state
        QFont font;
        const QStyle *style = nullptr;
        bool operator==(const Look &) const = default;
    };
    Look look() const;
    const QImage &drawnLine(const QString &text);
    // As QLabel draws plain text over the background it fills.
    void drawLine(QPainter &painter, const QString &text) const;
    // A background that lets what is behind show through is left to Qt and QLabel.
    void paintOpaqueIfBackgroundIs();

    // A pass shows four texts; the time in the last differs from pass to pass.
    static constexpr int keptLines = 6;
    QCache<QString, QImage> m_lines{keptLines};
    Look m_linesLook;
};

} // namespace vostrel
