#pragma once

#include "mail/smtp_dialogue.h"
#include "platform/socket.h"

namespace vostrel::fake {

// The socket's four events to the dialogue's handlers, as the window wires them.
inline void wireSocketEvents(Socket &sck1, SmtpDialogue &d)
{
    sck1.onConnect = [&d] { d.sck1_Connect(); };
    sck1.onDataArrival = [&d](const QByteArray &b) { d.sck1_DataArrival(b); };
    sck1.onClose = [&d] { d.sck1_Close(); };
    sck1.onError = [&d] { d.sck1_Error(); };
}

} // namespace vostrel::fake
