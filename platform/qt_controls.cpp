#include "platform/qt_controls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
    // Every change of a text box's text, whoever makes it, counts; the connections go with
    // this object.
    const auto changed = [this, c] { ++m_textVersions[c]; };
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        QObject::connect(e->document(), &QTextDocument::contentsChanged, &m_textWatch, changed);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        QObject::connect(e, &QLineEdit::textChanged, &m_textWatch, changed);
}

QWidget *QtControls::widget(Ctl c) const {
    QWidget *w = m_widgets.value(c);
    Q_ASSERT_X(w, "QtControls", ctlName(c));
    return w;
}

QString QtControls::text(Ctl c) const {
    if (c == m_paintLater && m_waitingText)
        return *m_waitingText;
    QWidget *w = widget(c);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        return bodyText(e);
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    return {};
}

quint64 QtControls::textVersion(Ctl c) const {
    return m_textVersions.value(c);
}

QString QtControls::textLf(Ctl c) const {
    auto *e = qobject_cast<QPlainTextEdit *>(widget(c));
    if (!e)
        return QString(text(c)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The raw text is a fresh copy: its line separators become LFs where they stand.
    QString t = e->document()->toRawText();
    QChar *const chars = t.data();
    const QStringView view(t);
    for (qsizetype at = 0; (at = view.indexOf(QChar::ParagraphSeparator, at)) >= 0; ++at)
        chars[at] = u'\n';
    return t;
}

qsizetype QtControls::textSize(Ctl c) const {
    if (auto *e = qobject_cast<QPlainTextEdit *>(widget(c))) {
        // The document counts one separator after every line; the text has CR LF between
        // its lines.
        const QTextDocument *d = e->document();
        return d->characterCount() - 1 + d->blockCount() - 1;
    }
    return text(c).size();
}

void QtControls::paintLater(Ctl c, Timer &timer) {
    Q_ASSERT(!m_paintLater);
    m_paintLater = c;
    m_paintTimer = &timer;
    m_paintTimer->setOnTimer([this] { showWaitingText(); });
}

void QtControls::showWaitingText() {
    if (!m_waitingText)
        return;
    m_paintTimer->stop();
    putText(widget(*m_paintLater), *std::exchange(m_waitingText, std::nullopt));
}

void QtControls::setText(Ctl c, const QString &text) {
    QWidget *w = widget(c);
    if (c == m_paintLater) {
        if (w->isVisible()) {
            if (!m_waitingText)
                m_paintTimer->start(paintDelayMs);
            m_waitingText = text;
            return;
        }
        // Nothing to paint: the text goes at once, and one still waiting is dropped.
        m_waitingText.reset();
        m_paintTimer->stop();
    }
    putText(w, text);
}

void QtControls::putText(QWidget *w, const QString &text) {
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
    } else if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
        // The text box itself takes CR LF, lone CR and lone LF as line ends.
        e->setPlainText(text);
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
    showWaitingText();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

} // namespace vostrel
