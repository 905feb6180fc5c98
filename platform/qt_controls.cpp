#include "platform/qt_controls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

namespace vostrel {

namespace {

// The body as the text box holds it, with CR LF between its lines. The document's raw text
// is used, not toPlainText(), which would make a no-break space a plain blank and U+2028 a
// line break: characters the user may not have touched.
QString bodyText(const QPlainTextEdit *e) {
    QString t = e->document()->toRawText();
    const qsizetype breaks = t.count(QChar::ParagraphSeparator);
    if (breaks == 0)
        return t;
    // One pass of block copies; the text grows by one character a line. (Taking the text
    // block by block instead costs a string for every line: several times as long.)
    QString out;
    out.reserve(t.size() + breaks);
    const QChar *p = t.constData();
    const QChar *const end = p + t.size();
    while (p != end) {
        const QChar *stop = std::find(p, end, QChar(QChar::ParagraphSeparator));
        out.append(p, stop - p);
        if (stop == end)
            break;
        out += QStringLiteral("\r\n");
        p = stop + 1;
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
    const QWidget *w = widget(c);
    if (const auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return bodyText(e);
    return w->property("text").toString();
}

void QtControls::setText(Ctl c, const QString &text) {
    QWidget *w = widget(c);
    if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
        // The text box itself takes CR LF, lone CR and lone LF as line ends.
        e->setPlainText(text);
        return;
    }
    w->setProperty("text", text);
}

CheckState QtControls::checkState(Ctl c) const {
    if (const auto *b = qobject_cast<const QCheckBox *>(widget(c))) {
        switch (b->checkState()) {
        case Qt::Unchecked:
            return CheckState::Unchecked;
        case Qt::Checked:
            return CheckState::Checked;
        case Qt::PartiallyChecked:
            return CheckState::Grey;
        }
    }
    return CheckState::Unchecked;
}

void QtControls::setCheckState(Ctl c, CheckState state) {
    // QCheckBox emits stateChanged only for a state that differs, which is the Click.
    if (auto *b = qobject_cast<QCheckBox *>(widget(c))) {
        b->setCheckState(state == CheckState::Checked ? Qt::Checked
                         : state == CheckState::Grey  ? Qt::PartiallyChecked
                                                      : Qt::Unchecked);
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

std::optional<Ctl> QtControls::focused() const {
    if (m_widgets.isEmpty())
        return std::nullopt;
    const QWidget *focus = m_widgets.cbegin().value()->window()->focusWidget();
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it)
        if (it.value() == focus)
            return it.key();
    return std::nullopt;
}

void QtControls::paintNow() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

} // namespace vostrel
