#pragma once

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QRect>

namespace vostrel {

// Controls that keep the design's twip geometry where the font allows it. Some Japanese
// fonts (Noto Sans CJK) are taller than the design's 13 pixels for a line: a descender or
// the mnemonic underline of (J) would be cut off. Such a control stays at its design place
// and width and is as tall as the design gives it or as its font's text needs, whichever is
// more; it fits itself again whenever its font or style changes.
enum class Growth {
    Down,    // its top stays where the design puts it
    Centred, // as much up as down: its text stays level with the field beside it
};

template <typename Widget, Growth growth> class FontFitted final : public Widget {
public:
    FontFitted(const QString &text, QWidget *parent, const QRect &design)
        : Widget(text, parent), m_design(design) {
        fit();
    }

protected:
    void changeEvent(QEvent *event) override {
        Widget::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            fit();
    }

private:
    void fit() {
        const int height = qMax(m_design.height(), this->sizeHint().height());
        const int up = growth == Growth::Centred ? (height - m_design.height()) / 2 : 0;
        this->setGeometry(m_design.x(), m_design.y() - up, m_design.width(), height);
    }

    QRect m_design;
};

// chkSubject: its design place is its top-left corner.
using FittedCheckBox = FontFitted<QCheckBox, Growth::Down>;
// The captions beside the fields.
using FittedLabel = FontFitted<QLabel, Growth::Centred>;

} // namespace vostrel
