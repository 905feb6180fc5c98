#include "app/frm_main.h"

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
#include "platform/box_texts.h"

namespace vostrel {

namespace {

// The design is in twips: 15 to a device-independent pixel.
QRect twips(int left, int top, int width, int height) {
    return QRect(left / 15, top / 15, width / 15, height / 15);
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

template <typename W> W *place(W *w, const QRect &r) {
    w->setGeometry(r);
    return w;
}

QLabel *label(QWidget *parent, const QString &caption, const QRect &r) {
    auto *l = new FittedLabel(caption, parent, r);
    l->setFocusPolicy(Qt::NoFocus);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLineEdit *lineEdit(QWidget *parent, const QRect &r, QLabel *caption) {
    auto *e = place(new FieldEdit(parent), r);
    // No length limit of its own (Qt's default is 32767).
    e->setMaxLength(std::numeric_limits<int>::max());
    new SingleLineValidator(e);
    QString name = caption->text();
    name.remove(u'：').remove(u'\u3000');
    e->setAccessibleName(name);
    caption->setBuddy(e);
    return e;
}

// Assistive technology knows the window as one (AT-SPI's "frame"); a plain QWidget's role
// reads as a filler.
QAccessibleInterface *windowAccessible(const QString &className, QObject *object) {
    if (className == QLatin1String("vostrel::FrmMain"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

FrmMain::FrmMain(QtControls &controls, ProgramLogic &logic) : m_controls(controls), m_logic(logic) {
    static const bool accessibleWindow = [] {
        QAccessible::installFactory(windowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleWindow);
    buildControls();
    wireEvents();

    // frmMain Load, before the window is first shown.
    m_logic.store.load();
    txtSmtpHost->setFocus(Qt::OtherFocusReason);
}

FrmMain::~FrmMain() {
    // QWidget's own destructor still moves the focus around; by then this part is gone.
    m_unloaded = true;
    disconnect(m_focusChanged);
}

void FrmMain::buildControls() {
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

    // Each control becomes known by its name as it is made.
    const auto named = [this](Ctl c, auto *widget) {
        m_controls.add(c, widget);
        return widget;
    };
    frameConf = place(new QGroupBox(QStringLiteral("設定"), form), twips(300, 180, 3255, 1215));
    Label1 = label(frameConf, QStringLiteral("smtpサーバ："), twips(180, 360, 1275, 195));
    txtSmtpHost = named(Ctl::txtSmtpHost, lineEdit(frameConf, twips(1260, 300, 1695, 270), Label1));
    Label4 = label(frameConf, QStringLiteral("送信間隔　："), twips(180, 720, 1095, 195));
    txtSendSpan = named(Ctl::txtSendSpan, lineEdit(frameConf, twips(1260, 660, 675, 270), Label4));
    txtSendSpan->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label5 = label(frameConf, QStringLiteral("分毎"), twips(2040, 720, 675, 195));
    cmdVer = named(Ctl::cmdVer, place(new QPushButton(QStringLiteral("Version"), form),
                                      twips(3600, 300, 915, 255)));

    Label2 = label(form, QStringLiteral("送信者："), twips(300, 1620, 735, 195));
    txtSender = named(Ctl::txtSender, lineEdit(form, twips(1020, 1560, 3435, 270), Label2));
    Label7 = label(form, QStringLiteral("宛先　："), twips(300, 1980, 735, 195));
    txtRcpt = named(Ctl::txtRcpt, lineEdit(form, twips(1020, 1920, 3435, 270), Label7));
    Label8 = label(form, QStringLiteral("宛先２："), twips(300, 2340, 735, 195));
    txtRcpt2 = named(Ctl::txtRcpt2, lineEdit(form, twips(1020, 2280, 3435, 270), Label8));
    Label3 = label(form, QStringLiteral("件名　："), twips(300, 2700, 735, 195));
    txtSubject = named(Ctl::txtSubject, lineEdit(form, twips(1020, 2640, 3435, 270), Label3));
    chkSubject =
        named(Ctl::chkSubject, new FittedCheckBox(QStringLiteral("件名を送信時間にする(&J)"), form,
                                                  twips(1020, 3000, 2535, 195)));
    auto *fitted = new FittedCheckBoxStyle;
    fitted->setParent(chkSubject);
    chkSubject->setStyle(fitted);
    Label6 = label(form, QStringLiteral("本文"), twips(240, 3240, 495, 195));
    txtData = named(Ctl::txtData, place(new BodyEdit(form), twips(240, 3480, 4155, 2055)));
    txtData->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtData->setTabChangesFocus(true);
    txtData->setAccessibleName(QStringLiteral("本文"));
    Label6->setBuddy(txtData);

    cmdStart = named(Ctl::cmdStart, place(new QPushButton(QStringLiteral("開始(&S)"), form),
                                          twips(360, 5640, 1755, 315)));
    cmdStop = named(Ctl::cmdStop, place(new QPushButton(QStringLiteral("停止(&P)"), form),
                                        twips(2520, 5640, 1755, 315)));
    cmdSendTest =
        named(Ctl::cmdSendTest, place(new QPushButton(QStringLiteral("送信テスト(&T)"), form),
                                      twips(360, 6060, 1755, 315)));
    cmdClose = named(Ctl::cmdClose, place(new QPushButton(QStringLiteral("閉じる(&C)"), form),
                                          twips(2520, 6060, 1755, 315)));
    Frame1 = place(new QGroupBox(QStringLiteral("状態"), form), twips(240, 6540, 4155, 675));
    lblStatus = named(Ctl::lblStatus, place(new StatusLine(Frame1), twips(300, 300, 3795, 255)));
    lblStatus->setFocusPolicy(Qt::NoFocus);

    frameConf->setFocusPolicy(Qt::NoFocus);
    Frame1->setFocusPolicy(Qt::NoFocus);
    const QList<QWidget *> focusOrder = {txtSmtpHost, txtSendSpan, txtSender, txtRcpt,     txtRcpt2,
                                         txtSubject,  chkSubject,  txtData,   cmdSendTest, cmdClose,
                                         cmdStart,    cmdStop,     cmdVer};
    for (qsizetype i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
    // The status line takes no focus from Tab, but holds it while a pass has 送信テスト off;
    // Tab goes on from it as from the button. (Qt places only a widget that takes the focus.)
    lblStatus->setFocusPolicy(Qt::TabFocus);
    setTabOrder(cmdSendTest, lblStatus);
    setTabOrder(lblStatus, cmdClose);
    lblStatus->setFocusPolicy(Qt::NoFocus);
    // No button is a default or cancel button: Enter and Esc press nothing.
    auto *buttonFocus = new ButtonFocus(this);
    for (QPushButton *b : {cmdVer, cmdStart, cmdStop, cmdSendTest, cmdClose}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFocusPolicy(Qt::StrongFocus);
        buttonFocus->watch(b);
    }

    const std::pair<QWidget *, const char *> passive[] = {
        {frameConf, "frameConf"}, {Frame1, "Frame1"}, {Label1, "Label1"}, {Label2, "Label2"},
        {Label3, "Label3"},       {Label4, "Label4"}, {Label5, "Label5"}, {Label6, "Label6"},
        {Label7, "Label7"},       {Label8, "Label8"}};
    for (const auto &[w, name] : passive)
        w->setObjectName(QString::fromLatin1(name));
}

void FrmMain::wireEvents() {
    // Each event goes to its handler, and nothing else happens here. After unload no
    // event reaches the logic. The timers and the socket are taken by the parts that
    // handle their events; unload stops them.
    auto on = [this](auto handler) {
        return [this, handler] {
            if (!m_unloaded)
                handler();
        };
    };
    connect(cmdSendTest, &QPushButton::clicked, this,
            on([this] { m_logic.pass.SendMail(Recipient::First); }));
    connect(cmdStart, &QPushButton::clicked, this,
            on([this] { m_logic.schedule.cmdStart_Click(); }));
    connect(cmdStop, &QPushButton::clicked, this, on([this] { m_logic.schedule.cmdStop_Click(); }));
    connect(cmdClose, &QPushButton::clicked, this, on([this] { cmdClose_Click(); }));
    connect(cmdVer, &QPushButton::clicked, this, on([this] { cmdVer_Click(); }));
    connect(chkSubject, &QCheckBox::stateChanged, this, on([this] { m_logic.chkSubject_Click(); }));
    // Grey (state 2) comes only from the settings file; a user's click leaves it for good,
    // so the box then toggles between checked and unchecked.
    connect(chkSubject, &QCheckBox::clicked, this, [this] { chkSubject->setTristate(false); });

    // LostFocus: the focus went from the field to another control of this window. The
    // window losing activation, or a message box taking the focus, is not one; nor is the
    // field being disabled (the schedule starting), which pushes the focus on.
    m_focusChanged =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            if (!m_unloaded && old == txtSendSpan && txtSendSpan->isEnabled() && now &&
                now != txtSendSpan && now->window() == this)
                m_logic.schedule.txtSendSpan_LostFocus();
        });
}

void FrmMain::cmdClose_Click() {
    namespace b = box_texts;
    const MsgAnswer answer =
        m_logic.services.boxes.show(b::closeQuestion(), b::titleClose(), MsgButtons::YesNo);
    if (answer == MsgAnswer::Yes)
        close();
}

void FrmMain::cmdVer_Click() {
    namespace b = box_texts;
    m_logic.services.boxes.show(b::version(QStringLiteral(VOSTREL_VERSION)), b::titleVersion(),
                                MsgButtons::Ok);
}

void FrmMain::closeEvent(QCloseEvent *event) {
    unload();
    event->accept();
}

void FrmMain::unload() {
    if (m_unloaded)
        return;
    // From here on no event of the window reaches the logic.
    m_unloaded = true;
    m_logic.unload();
}

} // namespace vostrel
