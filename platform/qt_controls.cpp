#include "platform/qt_controls.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <cstring>

namespace vostrel {

namespace {

// The body as the text box holds it, with CR LF between its lines. The document's raw text
// is used, not toPlainText(), which would make a no-break space a plain blank and U+2028 a
// line break: characters the user may not have touched.
//
// The raw text is a copy of its own; it grows in place by a character a line, and each
// paragraph separator becomes CR LF as the text moves on from its end. A big body thus
// costs no second buffer: no fresh pages to fault in, as a copy into a new string would.
QString bodyText(const QPlainTextEdit *e) {
    QString t = e->document()->toRawText();
    // Where the separators stand, found with Qt's vectorised search.
    QList<qsizetype> separators;
    const QStringView all(t);
    for (qsizetype at = all.indexOf(QChar::ParagraphSeparator); at >= 0;
         at = all.indexOf(QChar::ParagraphSeparator, at + 1))
        separators.append(at);
    if (separators.isEmpty())
        return t;
    qsizetype from = t.size(); // the text not yet moved is [0, from)
    t.resize(t.size() + separators.size());
    QChar *const d = t.data();
    qsizetype to = t.size(); // where it goes ends here
    for (auto separator = separators.crbegin(); separator != separators.crend(); ++separator) {
        const qsizetype line = from - (*separator + 1);
        to -= line;
        std::memmove(d + to, d + *separator + 1, size_t(line) * sizeof(QChar));
        d[--to] = u'\n';
        d[--to] = u'\r';
        from = *separator;
    }
    return t; // the first line stands where it stood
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

} // namespace vostrel
