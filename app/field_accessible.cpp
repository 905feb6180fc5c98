#include "app/field_accessible.h"

#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QPointer>
#include <utility>

namespace vostrel {

namespace {

class FieldAccessible final : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    explicit FieldAccessible(QLineEdit *edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface && !edit()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return edit()->displayText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !edit()->isReadOnly();
        s.readOnly = edit()->isReadOnly();
        s.selectableText = true;
        s.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        return s;
    }

    // Text: what the field shows, one line.
    QString text(int startOffset, int endOffset) const override {
        return edit()->displayText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(edit()->displayText().size()); }
    // One run, without attributes of its own, over the whole text.
    QString attributes(int offset, int *startOffset, int *endOffset) const override {
        const int count = characterCount();
        if (offset < 0 || offset > count) {
            *startOffset = *endOffset = -1;
            return {};
        }
        *startOffset = 0;
        *endOffset = count;
        return {};
    }

    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }

    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && edit()->hasSelectedText()) {
            *startOffset = edit()->selectionStart();
            *endOffset = edit()->selectionEnd();
        }
    }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }

    // Where the character at offset stands: from the cursor's place before it to its place
    // after it, found through the positions QLineEdit gives for points.
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset >= characterCount())
            return {};
        const QRect inside = edit()->rect();
        const int from = edgeBefore(offset);
        const int to = std::max(edgeBefore(offset + 1), from + 1);
        const QRect r(from, inside.top(), to - from, inside.height());
        return QRect(edit()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override {
        const QPoint local = edit()->mapFromGlobal(point);
        if (!edit()->rect().contains(local))
            return -1;
        const int at = edit()->cursorPositionAt(local);
        return at < characterCount() ? at : -1;
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        edit()->setCursorPosition(endIndex);
        edit()->setCursorPosition(startIndex);
    }

    // Editing.
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, {});
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override {
        QString t = edit()->text();
        t.replace(startOffset, endOffset - startOffset, text);
        edit()->setText(t);
    }

private:
    // The first x (in the field) whose nearest cursor position is at least position.
    int edgeBefore(int position) const {
        int lo = 0;
        int hi = edit()->width();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (edit()->cursorPositionAt(QPoint(mid, edit()->height() / 2)) >= position)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object) {
    if (className == QLatin1String("vostrel::FieldEdit"))
        return new FieldAccessible(static_cast<QLineEdit *>(object));
    return nullptr;
}

// The field whose Tab focus is being handled: its selection is reported after its focus.
QPointer<FieldEdit> s_focusing;
QAccessible::UpdateHandler s_nextHandler = nullptr;
bool s_selectionHeld = false;

void forward(QAccessibleEvent *event);

// The field's Tab focus has been reported (or, where Qt reports none, the event that gave
// it has been handled): the selection held back goes out.
void focusDone() {
    FieldEdit *field = s_focusing;
    s_focusing = nullptr;
    if (std::exchange(s_selectionHeld, false) && field) {
        int start = field->selectionStart();
        int end = start < 0 ? -1 : start + int(field->selectedText().size());
        QAccessibleTextSelectionEvent selected(field, start, end);
        selected.setCursorPosition(field->cursorPosition());
        forward(&selected);
    }
}

void updateHandler(QAccessibleEvent *event) {
    if (s_focusing && event->object() == s_focusing) {
        if (event->type() == QAccessible::TextSelectionChanged) {
            s_selectionHeld = true;
            return;
        }
        if (event->type() == QAccessible::Focus) {
            forward(event);
            focusDone();
            return;
        }
    }
    forward(event);
}

// On to the handler before this one, or, where there was none, to the platform's bridge,
// which QAccessible reaches while no handler is installed.
void forward(QAccessibleEvent *event) {
    if (s_nextHandler) {
        s_nextHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(updateHandler);
}

void installOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        s_nextHandler = QAccessible::installUpdateHandler(updateHandler);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

FieldEdit::FieldEdit(QWidget *parent) : QLineEdit(parent) {
    installOnce();
}

void FieldEdit::focusInEvent(QFocusEvent *event) {
    // Qt reports the focus once this event has been handled; a Tab selects the text in it.
    const bool tab = event->reason() == Qt::TabFocusReason ||
                     event->reason() == Qt::BacktabFocusReason ||
                     event->reason() == Qt::ShortcutFocusReason;
    if (tab && QAccessible::isActive()) {
        s_focusing = this;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (s_focusing == this)
                    focusDone();
            },
            Qt::QueuedConnection);
    }
    QLineEdit::focusInEvent(event);
}

} // namespace vostrel
