#pragma once

#include <QLabel>
#include <QStaticText>
#include <array>

namespace vostrel {

// The window's status line: a plain-text label, left-aligned and centred vertically, that
// keeps the layout of the last few texts it has shown. The same few texts come round at every
// send pass, and repainting one of them then costs no text shaping, which is most of a
// label's paint: the line is repainted while the server's answer is on its way, and a slow
// paint would hold up the command that answer calls for.
class StatusLine final : public QLabel {
public:
    explicit StatusLine(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    const QStaticText &laidOut(const QString &text);

    // A pass shows four texts; the time in the last differs from pass to pass.
    static constexpr int keptTexts = 6;
    struct Kept {
        QString text;
        QStaticText layout;
    };
    std::array<Kept, keptTexts> m_kept; // most recently shown first
    int m_keptCount = 0;
};

} // namespace vostrel
