/*
 * Gives a check box and a label their design rectangle, made taller when the size hint asks for
 * more, at construction and again after a font or style change.
 */
#include "app/fitted_controls.h"

#include <QEvent>

namespace vostrel {

FittedCheckBox::FittedCheckBox(const QString &text, QWidget *parent, const QRect &design)
    : QCheckBox(text, parent), m_design(design) {
    fit();
}

void FittedCheckBox::changeEvent(QEvent *event) {
    // The base class handles the change before fit() reads the size hint.
    QCheckBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

void FittedCheckBox::fit() {
    setGeometry(m_design.x(), m_design.y(), m_design.width(),
                qMax(m_design.height(), sizeHint().height()));
}

FittedLabel::FittedLabel(const QString &text, QWidget *parent, const QRect &design)
    : QLabel(text, parent), m_design(design) {
    fit();
}

void FittedLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

void FittedLabel::fit() {
    const int height = qMax(m_design.height(), sizeHint().height());
    // Half the growth goes up, rounded down: design 13 and hint 16 grow by 3, so the top rises 1
    // and the bottom drops 2.
    const int grown = height - m_design.height();
    setGeometry(m_design.x(), m_design.y() - grown / 2, m_design.width(), height);
}

} // namespace vostrel
