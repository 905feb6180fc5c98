#include "platform/qt_message_boxes.h"

#include "platform/qt_box_reach.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <algorithm>

namespace vostrel {

namespace {

// What a window manager's title bar needs beside its text, in pixels: the icon and three
// buttons.
constexpr int titleBarRoom = 120;

// Qt's own title bar under Wayland (where the compositor draws none: weston, mutter, GNOME
// Shell) centres the title, in a 14 px font laid out first in the box's, over the whole
// width, and cuts it where the icon (35 px from the left) and the three buttons (77 px from
// the right) begin. The box's width that shows the title whole, borders (3 px each side)
// left out.
int qtTitleBarWidth(const QString &title, const QFont &font) {
    QFont drawn = font;
    drawn.setPixelSize(14);
    const int laidOut = QFontMetrics(font).horizontalAdvance(title);
    const int shown = QFontMetrics(drawn).horizontalAdvance(title);
    // The text starts at (W - laidOut) / 2 and must end by W - 77, and start after 35.
    const int rightEdge = 2 * (77 + shown) - laidOut;
    const int leftEdge = 2 * 35 + laidOut;
    return std::max(rightEdge, leftEdge) + 4 - 2 * 3;
}
// What a window manager's frame may add around a box, in pixels.
constexpr int frameRoomWidth = 16;
constexpr int frameRoomHeight = 48;

// A message box that keeps within the available screen. Qt sizes a box to its text: a
// server's reply of hundreds of lines would make it taller than the screen, its OK button
// out of reach, and one long line would be cut at the screen's edge. Such a text is
// shortened to what fits: a line too wide for the screen shows its beginning and "…" at its
// end, and of the lines as many of the first as fit, the cut marked with a line "…". Qt
// sizes the box as it is shown; the fitting is done then, before the box reaches the
// screen.
class ScreenFittedBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    void setFullText(const QString &text) {
        m_full = text;
        setText(text);
    }

protected:
    void showEvent(QShowEvent *event) override {
        QMessageBox::showEvent(event);
        fitToScreen();
    }

private:
    static QString cut() { return QStringLiteral("…"); }

    bool fits(const QString &text) {
        setText(text); // a visible box takes its new size at once
        if (QLayout *l = layout())
            l->activate();
        const QRect room = screen()->availableGeometry();
        if (width() + frameRoomWidth > room.width() || height() + frameRoomHeight > room.height())
            return false;
        const auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        return !label || label->minimumSizeHint().width() <= label->width();
    }

    // The largest n in [1, last] for which fits(candidate(n)); 0 when there is none.
    template <typename Candidate> qsizetype largestFitting(qsizetype last, Candidate candidate) {
        qsizetype lo = 0;
        qsizetype hi = last;
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo + 1) / 2;
            if (fits(candidate(mid)))
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo;
    }

    void fitToScreen() {
        if (!screen() || fits(m_full))
            return;
        // Line by line, for as long as the lines so far still fit, with room for a line with
        // the mark while lines are left: each whole where it fits, else as many of its first
        // characters as fit and the mark at its end.
        const QStringList lines = m_full.split(u'\n');
        QString shown;
        qsizetype taken = 0;
        for (const QString &line : lines) {
            const QString before = taken == 0 ? QString() : shown + u'\n';
            const QString after = taken + 1 == lines.size() ? QString() : u'\n' + cut();
            if (fits(before + line + after)) {
                shown = before + line;
                ++taken;
                continue;
            }
            const auto beginning = [&](qsizetype n) {
                return before + line.left(n) + cut() + after;
            };
            const qsizetype n = largestFitting(line.size() - 1, beginning);
            if (n == 0)
                break;
            shown = before + line.left(n) + cut();
            ++taken;
        }
        setText(taken == lines.size() ? shown : shown + u'\n' + cut());
    }

    QString m_full;
};

} // namespace

MsgAnswer QtMessageBoxes::show(const QString &text, const QString &title, MsgButtons buttons) {
    if (m_ending && buttons == MsgButtons::Ok)
        return MsgAnswer::Ok;
    ScreenFittedBox box(m_parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setFullText(shown);
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    // Wide enough for its title: a window manager elides a title wider than the box
    // ("バー… 情報"). Room is left for the title bar's icon and buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        int width = box.fontMetrics().horizontalAdvance(title) + titleBarRoom;
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            width = std::max(width, qtTitleBarWidth(title, QGuiApplication::font()));
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    keepBoxInReach(&box);
    if (buttons == MsgButtons::Ok)
        m_openOkBoxes.append(&box);
    // Modal as exec() makes it, but waited for until it is answered: keepBoxInReach may hide
    // it and show it again meanwhile, which would end exec()'s loop.
    box.setWindowModality(Qt::ApplicationModal);
    QEventLoop answered;
    QObject::connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
    box.show();
    answered.exec(QEventLoop::DialogExec);
    const int answer = box.result();
    if (buttons == MsgButtons::Ok) {
        m_openOkBoxes.removeAll(&box);
        return MsgAnswer::Ok;
    }
    return answer == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

void QtMessageBoxes::endRequested() {
    m_ending = true;
    for (const QPointer<QMessageBox> &box : std::as_const(m_openOkBoxes))
        if (box)
            box->done(QMessageBox::Ok);
}

} // namespace vostrel
