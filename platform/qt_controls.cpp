#include "platform/qt_controls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vostrel {

namespace {

// CR LF and lone CR become "\n", the only line end QPlainTextEdit knows. One pass: Qt's
// QString::replace with a shorter replacement slows down badly on large texts.
QString toWidgetLines(const QString &text) {
    QString out;
    out.reserve(text.size());
    const QChar *p = text.constData();
    const QChar *const end = p + text.size();
    while (p != end) {
        if (*p == u'\r') {
            out += u'\n';
            if (p + 1 != end && p[1] == u'\n')
                ++p;
        } else {
            out += *p;
        }
        ++p;
    }
    return out;
}

} // namespace

void QtControls::add(Ctl c, QWidget *w) {
    w->setObjectName(QString::fromLatin1(ctlName(c)));
    m_widgets.insert(c, w);
}

QWidget *QtControls::widget(Ctl c) const {
    QWidget *w = m_widgets.value(c);
    Q_ASSERT_X(w, "QtControls", ctlName(c));
    return w;
}

QString QtControls::text(Ctl c) const {
    QWidget *w = widget(c);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
        const QString shown = e->toPlainText();
        if (const auto given = m_givenText.constFind(c);
            given != m_givenText.cend() && given->shown == shown)
            return given->given;
        QString t = shown;
        t.replace(u'\n', QStringLiteral("\r\n"));
        return t;
    }
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    return {};
}

void QtControls::setText(Ctl c, const QString &text) {
    QWidget *w = widget(c);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
    } else if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
        e->setPlainText(toWidgetLines(text));
        m_givenText.insert(c, {text, e->toPlainText()});
    } else if (auto *l = qobject_cast<QLabel *>(w)) {
        l->setText(text);
    } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        b->setText(text);
    }
}

int QtControls::checkState(Ctl c) const {
    if (auto *b = qobject_cast<QCheckBox *>(widget(c))) {
        switch (b->checkState()) {
        case Qt::Unchecked:
            return 0;
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
        }
    }
    return 0;
}

void QtControls::setCheckState(Ctl c, int state) {
    // QCheckBox emits stateChanged only for a state that differs, which is the Click.
    if (auto *b = qobject_cast<QCheckBox *>(widget(c))) {
        const Qt::CheckState s = state == 1   ? Qt::Checked
                                 : state == 2 ? Qt::PartiallyChecked
                                              : Qt::Unchecked;
        b->setCheckState(s);
    }
}

bool QtControls::isEnabled(Ctl c) const {
    return widget(c)->isEnabled();
}

void QtControls::setEnabled(Ctl c, bool enabled) {
    widget(c)->setEnabled(enabled);
}

void QtControls::setFocus(Ctl c) {
    widget(c)->setFocus(Qt::OtherFocusReason);
}

void QtControls::paintNow() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

} // namespace vostrel
