#pragma once

#include <QRect>
#include <QStringView>
#include <optional>

#include "platform/controls.h"

namespace vostrel {

enum class ControlKind {
    Frame,  // a titled frame that holds other controls
    Label,  // a caption
    Field,  // a one-line text box
    Body,   // the text box of several lines
    Check,  // a check box
    Button, // a push button
    Status, // the status line
};

// One control of the main window as it is designed.
struct ControlRow {
    Ctl name;
    ControlKind kind;
    QStringView caption; // "&" marks the mnemonic letter
    QRect place;         // in twips (15 to a pixel), within its frame or the window
    int tabIndex;        // the focus-taking controls take the focus in this order
    bool lockedWhileScheduled; // disabled while the schedule runs
    std::optional<Ctl> frame;  // the frame that holds it; the window when none
    Qt::Alignment alignment;   // a text box's text; its kind's default when none
    std::optional<Ctl> buddy;  // the text box a caption names
};

// The main window's controls, in the order they are made (a frame before what it holds).
// From this table the window is built, its focus order set and the schedule's lock applied.
// clang-format off
inline constexpr ControlRow controlTable[] = {
    // name                       kind                  caption                           left, top, width × height  tab  locked  frame               alignment       buddy
    {Ctl::settingsFrame,        ControlKind::Frame,  u"設定",                         {300, 180, 3255, 1215},   2, false, {},                 {},             {}},
    {Ctl::hostLabel,            ControlKind::Label,  u"smtpサーバ：",                 {180, 360, 1275, 195},    3, false, Ctl::settingsFrame, {},             Ctl::txtSmtpHost},
    {Ctl::txtSmtpHost,          ControlKind::Field,  {},                              {1260, 300, 1695, 270},   5, true,  Ctl::settingsFrame, {},             {}},
    {Ctl::intervalLabel,        ControlKind::Label,  u"送信間隔\u3000：",             {180, 720, 1095, 195},    4, false, Ctl::settingsFrame, {},             Ctl::txtSendSpan},
    {Ctl::txtSendSpan,          ControlKind::Field,  {},                              {1260, 660, 675, 270},    6, true,  Ctl::settingsFrame, Qt::AlignRight | Qt::AlignVCenter, {}},
    {Ctl::minutesLabel,         ControlKind::Label,  u"分毎",                         {2040, 720, 675, 195},   20, false, Ctl::settingsFrame, {},             {}},
    {Ctl::cmdVer,               ControlKind::Button, u"Version",                      {3600, 300, 915, 255},   23, false, {},                 {},             {}},
    {Ctl::senderLabel,          ControlKind::Label,  u"送信者：",                     {300, 1620, 735, 195},    0, false, {},                 {},             Ctl::txtSender},
    {Ctl::txtSender,            ControlKind::Field,  {},                              {1020, 1560, 3435, 270},  7, true,  {},                 {},             {}},
    {Ctl::recipientLabel,       ControlKind::Label,  u"宛先\u3000：",                 {300, 1980, 735, 195},   15, false, {},                 {},             Ctl::txtRcpt},
    {Ctl::txtRcpt,              ControlKind::Field,  {},                              {1020, 1920, 3435, 270},  8, true,  {},                 {},             {}},
    {Ctl::secondRecipientLabel, ControlKind::Label,  u"宛先２：",                     {300, 2340, 735, 195},   19, false, {},                 {},             Ctl::txtRcpt2},
    {Ctl::txtRcpt2,             ControlKind::Field,  {},                              {1020, 2280, 3435, 270},  9, true,  {},                 {},             {}},
    {Ctl::subjectLabel,         ControlKind::Label,  u"件名\u3000：",                 {300, 2700, 735, 195},    1, false, {},                 {},             Ctl::txtSubject},
    {Ctl::txtSubject,           ControlKind::Field,  {},                              {1020, 2640, 3435, 270}, 10, true,  {},                 {},             {}},
    {Ctl::chkSubject,           ControlKind::Check,  u"件名を送信時間にする(&J)",     {1020, 3000, 2535, 195}, 11, true,  {},                 {},             {}},
    {Ctl::bodyLabel,            ControlKind::Label,  u"本文",                         {240, 3240, 495, 195},   13, false, {},                 {},             Ctl::txtData},
    {Ctl::txtData,              ControlKind::Body,   {},                              {240, 3480, 4155, 2055}, 12, true,  {},                 {},             {}},
    {Ctl::cmdStart,             ControlKind::Button, u"開始(&S)",                     {360, 5640, 1755, 315},  21, false, {},                 {},             {}},
    {Ctl::cmdStop,              ControlKind::Button, u"停止(&P)",                     {2520, 5640, 1755, 315}, 22, false, {},                 {},             {}},
    {Ctl::cmdSendTest,          ControlKind::Button, u"送信テスト(&T)",               {360, 6060, 1755, 315},  14, false, {},                 {},             {}},
    {Ctl::cmdClose,             ControlKind::Button, u"閉じる(&C)",                   {2520, 6060, 1755, 315}, 16, false, {},                 {},             {}},
    {Ctl::statusFrame,          ControlKind::Frame,  u"状態",                         {240, 6540, 4155, 675},  17, false, {},                 {},             {}},
    {Ctl::lblStatus,            ControlKind::Status, {},                              {300, 300, 3795, 255},   18, false, Ctl::statusFrame,   {},             {}},
};
// clang-format on

} // namespace vostrel
