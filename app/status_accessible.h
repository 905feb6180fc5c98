// What a screen reader hears of the status line. A label's name change is dropped by Orca
// unless the label has the focus (a status bar's too); Orca does present a notification
// whose "showing" state goes to 1, focused or not.
//
// So, for assistive technology only, the line is a status bar (role StatusBar, named by its
// text) whose last child is a notification with no widget and no pixels; that
// notification's one child, of role StaticText, holds the announced text:
//
//     QLabel "送信中"  (StatusBar)
//       └ StatusNotification       (Notification, unnamed)
//           └ StatusNotificationText  (StaticText, "送信中")
//
// announce() makes the notification disappear and reappear: Qt's AT-SPI bridge sends
// object:state-changed:showing 0 and then 1 for it, and Orca presents a notification whose
// showing goes to 1 whether or not it has focus: it speaks the text (without the word
// "notification", since a status bar contains it), shows it in braille and keeps it in its
// list of notification messages (those two take the text from the StaticText child).
#pragma once

#include <QObject>
#include <QString>

class QLabel;

namespace vostrel {

// The notification's text, as AT-SPI sees it. No pixels.
class StatusNotificationText final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

class StatusNotification final : public QObject {
    Q_OBJECT
public:
    // Becomes a child of line. Make it before anything queries line's accessible interface
    // (before line->setText() or show()): Qt keeps the first interface it makes for an object.
    explicit StatusNotification(QLabel *line);

    QLabel *line() const;
    QString text() const { return m_text; }
    // Whether an announcement stands: what the notification's "showing" state reports.
    bool isShown() const { return m_shown; }
    StatusNotificationText *textObject() const { return m_textObject; }

    // Tells assistive technology that text has just appeared in the line. Does nothing
    // while no assistive technology is connected (QAccessible::isActive() false).
    void announce(const QString &text);

    // The notification of a status line, or nullptr.
    static StatusNotification *of(const QObject *line);

    // Once, before the first line is made; the line's constructor does it.
    static void installAccessibleFactory();

private:
    QString m_text;
    bool m_shown = false;
    StatusNotificationText *m_textObject;
};

} // namespace vostrel
