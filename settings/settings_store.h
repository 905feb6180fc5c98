#pragma once

#include <QString>

#include "platform/services.h"
#include "schedule/send_schedule.h"
#include "settings/settings_file.h"

namespace vostrel {

// The eight values as the window's fields hold them now.
SettingsValues fieldValues(const Controls &controls);

// vostrel.ini beside the program: read into the fields at start-up, written back at close.
class SettingsStore {
public:
    static QString fileName() { return QStringLiteral("vostrel.ini"); }

    // vostrel.ini lives in services.programDir; in the program's own directory when that is
    // empty.
    SettingsStore(SendSchedule &schedule, Services &services);

    QString path() const;

    // frmMain Load: the defaults, then the file as far as it goes; the schedule stopped.
    void load();
    // frmMain Unload, up to the end of the process: writes the eight values. When the file
    // cannot be written the old one stays as it was and the user is told. A file that no
    // code read every byte of is first copied to vostrel.ini.bak, once; when that cannot be
    // written, the file is not replaced either. Nor is a file that could not be read.
    void save();

private:
    // Puts the defaults into the fields; returns the default interval.
    qint32 applyDefaults();

    SendSchedule &m_schedule;
    Services &m_sv;
    // The code of the file as it was read, or last written, where it has one of its own.
    std::optional<TextCode> m_fileCode;
    // The file as it was read, while it waits to be copied aside: bytes no code read.
    std::optional<QByteArray> m_unread;
    // The file was there at start-up, but could not be read.
    bool m_notRead = false;
};

} // namespace vostrel
