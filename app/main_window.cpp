#include "app/main_window.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <limits>

#include "app/body_edit.h"
#include "app/button_focus.h"
#include "app/design_size.h"
#include "app/field_accessible.h"
#include "app/fitted_check_box_style.h"
#include "app/fitted_controls.h"
#include "app/single_line_validator.h"
#include "app/status_line.h"
#include "app/subject_box.h"
#include "platform/box_texts.h"
#include "platform/control_table.h"

namespace vostrel {

namespace {

// The design is in twips: 15 to a device-independent pixel.
QRect twips(const QRect &r) {
    return QRect(r.x() / 15, r.y() / 15, r.width() / 15, r.height() / 15);
}

// The design's ＭＳ ゴシック 9 pt, or where it is not installed the first of its stand-ins
// that is, asked for alone. Qt would take the families after the first of a list as
// fallbacks and look each of them up through fontconfig (a sort of every font for one not
// installed) for every script the captions hold, before the first paint (its cost is in
// docs/performance.md). A character the family lacks still comes from fontconfig's
// fallbacks for it. Where none is installed, Qt chooses from the whole list.
QFont windowFont() {
    const QStringList design = {QStringLiteral("ＭＳ ゴシック"),
                                QStringLiteral("MS Gothic"),
                                QStringLiteral("IPAGothic"),
                                QStringLiteral("VL Gothic"),
                                QStringLiteral("Noto Sans Mono CJK JP"),
                                QStringLiteral("monospace")};
    const QStringList installed = QFontDatabase::families();
    const auto first = std::find_if(design.begin(), design.end(), [&](const QString &family) {
        return installed.contains(family, Qt::CaseInsensitive);
    });
    QFont font;
    font.setFamilies(first == design.end() ? design : QStringList{*first});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    return font;
}

// One control of the table, made as its kind is, in its place.
QWidget *makeControl(const ControlRow &row, QWidget *parent, ButtonFocus *buttonFocus) {
    const QString caption = row.caption.toString();
    switch (row.kind) {
    case ControlKind::Frame: {
        auto *frame = new QGroupBox(caption, parent);
        frame->setGeometry(twips(row.place));
        frame->setFocusPolicy(Qt::NoFocus);
        return frame;
    }
    case ControlKind::Label: {
        auto *label = new FittedLabel(caption, parent, twips(row.place));
        label->setFocusPolicy(Qt::NoFocus);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ControlKind::Field: {
        auto *field = new FieldEdit(parent);
        field->setGeometry(twips(row.place));
        // No length limit of its own (Qt's default is 32767).
        field->setMaxLength(std::numeric_limits<int>::max());
        new SingleLineValidator(field);
        if (row.alignment)
            field->setAlignment(row.alignment);
        return field;
    }
    case ControlKind::Body: {
        auto *body = new BodyEdit(parent);
        body->setGeometry(twips(row.place));
        body->setLineWrapMode(QPlainTextEdit::NoWrap);
        body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        body->setTabChangesFocus(true);
        return body;
    }
    case ControlKind::Check: {
        auto *check = new FittedCheckBox(caption, parent, twips(row.place));
        auto *fitted = new FittedCheckBoxStyle;
        fitted->setParent(check);
        check->setStyle(fitted);
        return check;
    }
    case ControlKind::Button: {
        auto *button = new QPushButton(caption, parent);
        button->setGeometry(twips(row.place));
        // No button is a default or cancel button: Enter and Esc press nothing.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
        buttonFocus->watch(button);
        return button;
    }
    case ControlKind::Status: {
        auto *status = new StatusLine(parent);
        status->setGeometry(twips(row.place));
        status->setFocusPolicy(Qt::NoFocus);
        return status;
    }
    }
    Q_UNREACHABLE();
}

// Assistive technology knows the window as one (AT-SPI's "frame"); a plain QWidget's role
// reads as a filler.
QAccessibleInterface *windowAccessible(const QString &className, QObject *object) {
    if (className == QLatin1String("vostrel::MainWindow"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

MainWindow::MainWindow(QtControls &controls, ProgramLogic &logic)
    : m_controls(controls), m_logic(logic) {
    static const bool accessibleWindow = [] {
        QAccessible::installFactory(windowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleWindow);
    buildControls();
    wireEvents();

    // frmMain Load, before the window is first shown.
    m_logic.store.load();
    m_controls.widget(Ctl::txtSmtpHost)->setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow() {
    // QWidget's own destructor still moves the focus around; by then this part is gone.
    m_unloaded = true;
    disconnect(m_focusChanged);
}

void MainWindow::buildControls() {
    setWindowTitle(QStringLiteral("Vostrel"));
    setWindowIcon(QIcon(QStringLiteral(":/vostrel/vostrel.png")));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The window keeps the design's size where the window system lets it (see DesignSize).
    // The controls stand on a form of that size, in the middle of whatever room the window
    // is given.
    const QSize design(4680 / 15, 7395 / 15);
    new DesignSize(this, design);
    auto *form = new QWidget(this);
    form->setObjectName(QStringLiteral("form"));
    form->setFixedSize(design);
    auto *middle = new QGridLayout(this);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(form, 0, 0, Qt::AlignCenter);
    setFont(windowFont());

    auto *buttonFocus = new ButtonFocus(this);
    for (const ControlRow &row : controlTable) {
        QWidget *parent = row.frame ? m_controls.widget(*row.frame) : form;
        m_controls.add(row.name, makeControl(row, parent, buttonFocus));
    }
    // A caption names its field, for assistive technology, without its colon and blanks.
    for (const ControlRow &row : controlTable) {
        if (!row.buddy)
            continue;
        QWidget *field = m_controls.widget(*row.buddy);
        static_cast<QLabel *>(m_controls.widget(row.name))->setBuddy(field);
        field->setAccessibleName(row.caption.toString().remove(u'：').remove(u'\u3000'));
    }

    // The controls that take the focus, in the order of their tab indexes.
    QList<const ControlRow *> focusOrder;
    for (const ControlRow &row : controlTable)
        if (m_controls.widget(row.name)->focusPolicy() != Qt::NoFocus)
            focusOrder.append(&row);
    std::stable_sort(
        focusOrder.begin(), focusOrder.end(),
        [](const ControlRow *a, const ControlRow *b) { return a->tabIndex < b->tabIndex; });
    for (qsizetype i = 1; i < focusOrder.size(); ++i)
        setTabOrder(m_controls.widget(focusOrder[i - 1]->name),
                    m_controls.widget(focusOrder[i]->name));
    // The status line takes no focus from Tab, but holds it while a pass has 送信テスト off;
    // Tab goes on from it as from the button. (Qt places only a widget that takes the focus.)
    QWidget *status = m_controls.widget(Ctl::lblStatus);
    QWidget *sendTest = m_controls.widget(Ctl::cmdSendTest);
    QWidget *afterSendTest = sendTest->nextInFocusChain();
    status->setFocusPolicy(Qt::TabFocus);
    setTabOrder(sendTest, status);
    setTabOrder(status, afterSendTest);
    status->setFocusPolicy(Qt::NoFocus);
}

void MainWindow::wireEvents() {
    // Each event goes to its handler, and nothing else happens here. After unload no
    // event reaches the logic. The timers and the socket are taken by the parts that
    // handle their events; unload stops them.
    auto on = [this](auto handler) {
        return [this, handler] {
            if (!m_unloaded)
                handler();
        };
    };
    const auto button = [this](Ctl c) { return static_cast<QPushButton *>(m_controls.widget(c)); };
    connect(button(Ctl::cmdSendTest), &QPushButton::clicked, this,
            on([this] { m_logic.pass.sendMail(Recipient::First); }));
    connect(button(Ctl::cmdStart), &QPushButton::clicked, this,
            on([this] { m_logic.schedule.start(); }));
    connect(button(Ctl::cmdStop), &QPushButton::clicked, this,
            on([this] { m_logic.schedule.stop(); }));
    connect(button(Ctl::cmdClose), &QPushButton::clicked, this, on([this] { confirmClose(); }));
    connect(button(Ctl::cmdVer), &QPushButton::clicked, this, on([this] { showVersion(); }));
    auto *subjectBox = static_cast<QCheckBox *>(m_controls.widget(Ctl::chkSubject));
    connect(subjectBox, &QCheckBox::stateChanged, this,
            on([this] { applySubjectBoxRule(m_controls); }));
    // Grey (state 2) comes only from the settings file; a user's click leaves it for good,
    // so the box then toggles between checked and unchecked.
    connect(subjectBox, &QCheckBox::clicked, this,
            [subjectBox] { subjectBox->setTristate(false); });

    // LostFocus: the focus went from the field to another control of this window. The
    // window losing activation, or a message box taking the focus, is not one; nor is the
    // field being disabled (the schedule starting), which pushes the focus on.
    QWidget *interval = m_controls.widget(Ctl::txtSendSpan);
    m_focusChanged = connect(qApp, &QApplication::focusChanged, this,
                             [this, interval](QWidget *old, QWidget *now) {
                                 if (!m_unloaded && old == interval && interval->isEnabled() &&
                                     now && now != interval && now->window() == this)
                                     m_logic.schedule.onIntervalFieldLeft();
                             });
}

void MainWindow::confirmClose() {
    namespace b = box_texts;
    const MsgAnswer answer =
        m_logic.services.boxes.show(b::closeQuestion(), b::titleClose(), MsgButtons::YesNo);
    if (answer == MsgAnswer::Yes)
        close();
}

void MainWindow::showVersion() {
    namespace b = box_texts;
    m_logic.services.boxes.show(b::version(QStringLiteral(VOSTREL_VERSION)), b::titleVersion(),
                                MsgButtons::Ok);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    unload();
    event->accept();
}

void MainWindow::unload() {
    if (m_unloaded)
        return;
    // From here on no event of the window reaches the logic.
    m_unloaded = true;
    m_logic.unload();
}

} // namespace vostrel
