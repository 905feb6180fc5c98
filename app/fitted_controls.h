#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QRect>

namespace vostrel {

// Controls that keep the design's twip geometry where the font allows it. Some Japanese
// fonts (Noto Sans CJK) are taller than the design's 13 pixels for a line: a descender or
// the mnemonic underline of (J) would be cut off.
//
// A check box at its design place and width, as tall as the design gives it or as its
// font's text and mnemonic underline need, whichever is more. Both fit themselves again
// whenever their font or style changes.
class FittedCheckBox final : public QCheckBox {
public:
    FittedCheckBox(const QString &text, QWidget *parent, const QRect &design);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fit();

    QRect m_design;
};

// A label at its design place and width, as tall as the design gives it or as its font's
// text needs, whichever is more; it grows as much upward as downward, so that its text
// stays level with the field beside it.
class FittedLabel final : public QLabel {
public:
    FittedLabel(const QString &text, QWidget *parent, const QRect &design);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fit();

    QRect m_design;
};

} // namespace vostrel
