/*
 * Makes a status label announce its text through the accessibility tree: the label gains a
 * notification as an extra last child, and the notification holds one static text. Two QObjects
 * back these nodes, the notification parented to the label and the text to the notification, and
 * the interfaces find each other through those parents. announce() stores the text and the shown
 * flag and sends the events, while the interfaces read both on demand. The factory has to be
 * installed before the label's interface is first asked for, since Qt caches the interface it
 * makes.
 */
#include "app/status_accessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWindow>

namespace vostrel {

namespace {

// Null until the top-level widget has its native window.
QWindow *windowOf(const QWidget *w) {
    const QWidget *top = w->window();
    return top ? top->windowHandle() : nullptr;
}

// The status line as a status bar named by its text (as QLabel's own interface names it),
// with the notification as last child. The role lets Orca's "read status bar" command find
// it, and makes Orca speak the notification inside without its role name.
class StatusLineAccessible final : public QAccessibleWidget {
public:
    explicit StatusLineAccessible(QLabel *line) : QAccessibleWidget(line, QAccessible::StatusBar) {}

    QLabel *line() const { return static_cast<QLabel *>(widget()); }

    QString text(QAccessible::Text t) const override {
        // An accessible name set on the widget wins; the line's text serves only when there is
        // none.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return line()->text(); // plain text
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface *child(int index) const override {
        // The index just past the widget's own children is the notification: with no such children
        // it is 0, and childCount() is 1.
        if (index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(StatusNotification::of(line()));
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        // Must agree with child(). The test of object() keeps an interface without an object from
        // matching a line without a notification, null against null.
        if (child && child->object() && child->object() == StatusNotification::of(line()))
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }
};

// The notification: showing while an announcement stands, placed where the line is.
class NotificationAccessible final : public QAccessibleObject {
public:
    explicit NotificationAccessible(StatusNotification *n) : QAccessibleObject(n) {}

    StatusNotification *notification() const { return static_cast<StatusNotification *>(object()); }
    QWindow *window() const override { return windowOf(notification()->line()); }
    QAccessibleInterface *parent() const override {
        return QAccessible::queryAccessibleInterface(notification()->line());
    }
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(notification()->textObject())
                          : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *c) const override {
        return c && c->object() == notification()->textObject() ? 0 : -1;
    }
    // Unnamed on purpose of structure: the words are the name of the child text.
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        // An announcement that stands still counts as invisible while the line itself is hidden.
        s.invisible = !notification()->isShown() || !notification()->line()->isVisible();
        return s;
    }
    QRect rect() const override {
        const QLabel *l = notification()->line();
        return QRect(l->mapToGlobal(QPoint(0, 0)), l->size());
    }
};

// The announced text.
class NotificationTextAccessible final : public QAccessibleObject {
public:
    explicit NotificationTextAccessible(StatusNotificationText *t) : QAccessibleObject(t) {}

    StatusNotification *notification() const {
        // Relies on the text object having the notification as its QObject parent.
        return static_cast<StatusNotification *>(object()->parent());
    }
    QAccessibleInterface *notificationInterface() const {
        return QAccessible::queryAccessibleInterface(notification());
    }
    QWindow *window() const override { return windowOf(notification()->line()); }
    QAccessibleInterface *parent() const override { return notificationInterface(); }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? notification()->text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    // State and place come from the notification, so the two show and hide together.
    QAccessible::State state() const override { return notificationInterface()->state(); }
    QRect rect() const override { return notificationInterface()->rect(); }
};

// Qt asks with each class name from the most derived up.
QAccessibleInterface *factory(const QString &className, QObject *object) {
    if (className == QLatin1String("vostrel::StatusNotification"))
        return new NotificationAccessible(static_cast<StatusNotification *>(object));
    if (className == QLatin1String("vostrel::StatusNotificationText"))
        return new NotificationTextAccessible(static_cast<StatusNotificationText *>(object));
    // A status line without a notification gets null here, and Qt goes on to the base class's
    // name. StatusLineAccessible counts on a notification being there, as it adds one to the child
    // count.
    if (className == QLatin1String("vostrel::StatusLine") && StatusNotification::of(object))
        return new StatusLineAccessible(static_cast<QLabel *>(object));
    return nullptr;
}

} // namespace

// The line owns the notification, which is deleted with it; line() depends on this parent staying
// a QLabel.
StatusNotification::StatusNotification(QLabel *line)
    : QObject(line), m_textObject(new StatusNotificationText(this)) {}

QLabel *StatusNotification::line() const {
    return static_cast<QLabel *>(parent());
}

StatusNotification *StatusNotification::of(const QObject *line) {
    // Direct children only, so a notification belonging to a widget nested deeper is not taken for
    // this line's.
    return line ? line->findChild<StatusNotification *>(QString(), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void StatusNotification::announce(const QString &text) {
    const bool active = QAccessible::isActive();
    // A standing announcement is hidden first, so the next show is a real change even for the same
    // text. The flag drops before the event goes out, because state() reads it. Announcing "A"
    // twice sends hide and show the second time; an empty text after it sends hide and a name
    // change, and no show.
    if (m_shown && active) {
        m_shown = false;
        QAccessibleEvent hidden(this, QAccessible::ObjectHide); // showing 0: Orca ignores it
        QAccessible::updateAccessibility(&hidden);
    }
    const bool renamed = text != m_text;
    m_text = text;
    m_shown = !text.isEmpty();
    // The text and flag are stored even with accessibility inactive, so a client that comes later
    // reads the current ones.
    if (!active)
        return;
    // Sent before the show event, so that a client speaking on the show does not use the old name.
    if (renamed) {
        // AT-SPI clients (libatspi, so Orca) cache names until told they changed.
        QAccessibleEvent named(m_textObject, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
    if (m_shown) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow); // showing 1: Orca speaks it
        QAccessible::updateAccessibility(&shown);
    }
}

void StatusNotification::installAccessibleFactory() {
    // A static local is initialised once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vostrel
