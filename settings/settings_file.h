#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "platform/controls.h"
#include "platform/narrow_codec.h"
#include "platform/text_code.h"

namespace vostrel {

// The eight values of vostrel.ini, in the order they stand in the file.
struct SettingsValues {
    QString smtpHost;
    QString sendSpan; // as typed
    QString sender;
    QString rcpt;
    QString rcpt2;
    QString subject;
    CheckState subjectCheck = CheckState::Unchecked;
    QString body; // CR LF between lines

    bool operator==(const SettingsValues &) const = default;
};

// The one-line text values, in the order they stand in the file (lines 1 to 6): the field
// each is read from and into. Line 7 is the check box, the body comes last. Load, save and
// the file format all go by this table.
struct TextLine {
    Ctl control;
    QString SettingsValues::*value;
};
inline constexpr std::array textLines = {
    TextLine{Ctl::txtSmtpHost, &SettingsValues::smtpHost},
    TextLine{Ctl::txtSendSpan, &SettingsValues::sendSpan},
    TextLine{Ctl::txtSender, &SettingsValues::sender},
    TextLine{Ctl::txtRcpt, &SettingsValues::rcpt},
    TextLine{Ctl::txtRcpt2, &SettingsValues::rcpt2},
    TextLine{Ctl::txtSubject, &SettingsValues::subject},
};
// The file's layout is the older tool's, and files it wrote are read as they stand: a line
// is known by its place alone, so a row added, moved or taken out here would shift every
// value of every existing file. The layout is frozen. A setting the older tool did not have
// goes into a file of its own beside this one, never into this table.
static_assert(textLines.size() == 6, "vostrel.ini's lines are frozen: see the note above");

// The line (from 0) of a field's value in the file.
constexpr qsizetype lineOf(Ctl control) {
    for (size_t i = 0; i < textLines.size(); ++i)
        if (textLines[i].control == control)
            return qsizetype(i);
    return -1;
}
// The line of the check box's state, after the text lines.
inline constexpr qsizetype checkLine = qsizetype(textLines.size());

// What a file holds, as far as it goes: lines 1 to 7 (fewer when the file is shorter) and
// the body after them, if the file reaches it.
struct SettingsFileContent {
    QStringList lines;
    std::optional<QString> body;
};

// The file format: no header and no keys, one value a line in a fixed order, CR LF after
// every value, line 7 as " 0 ", " 1 " or " 2 ", the body last and unchanged; in code.
QByteArray formatSettingsFile(const SettingsValues &values, const TextCode &code);

// What the bytes of a file read as.
struct SettingsFileText {
    QString text;
    // The code the file is in, to be written back in, where it has one of its own: a file
    // of ASCII alone, which every code reads alike, has none.
    std::optional<TextCode> code;
    // Whether every byte was read; where one was not, the text has U+FFFD.
    bool complete = true;
};

// The file read as UTF-16 or UTF-8 where it begins with their byte order mark; as UTF-8
// where its bytes are valid UTF-8, whatever the locale; else in the locale's code page;
// else as CP932, the code page of files written on a Japanese system. Bytes none of these
// reads: in the one that reads the most, with U+FFFD for the rest.
SettingsFileText decodeSettingsFile(const QByteArray &bytes, const NarrowCodec &locale);

// The code values are written in: the code the file was read in (fileCode), or the
// locale's for a new file and one of ASCII alone. UTF-8 and UTF-16 stay as they came,
// with their byte order mark or without. A file in the locale's code page stays in it,
// what that lacks written as "?". A file in another code page (CP932 under a UTF-8
// locale) stays in it while it holds every value exactly, and becomes UTF-8 once a value
// holds a character it lacks.
TextCode settingsFileCode(const std::optional<TextCode> &fileCode, const SettingsValues &values,
                          const NarrowCodec &locale);

// The file a save writes: the values in the code settingsFileCode gives, unless the bytes
// would then read as another code's at the next start (text of CP932 can be valid UTF-8,
// or valid in the locale's code page: ﾃｱ alone in CP932 is UTF-8's ñ); then in UTF-8.
struct SettingsFileBytes {
    QByteArray bytes;
    TextCode code;
};
SettingsFileBytes settingsFileToSave(const std::optional<TextCode> &fileCode,
                                     const SettingsValues &values, const NarrowCodec &locale);

// Lines 1 to 7 each end at a CR LF, a lone LF or a lone CR, whichever comes first: none of
// their values holds a line break of its own. The body is everything after line 7 without
// the one line end that closes the file; each CR LF, lone LF or lone CR in it is one line
// break, CR LF in the body's value, as the text box has them. An editor that keeps the line
// ends it found and writes its own for new lines makes a file of several kinds.
SettingsFileContent splitSettingsText(const QString &text);

} // namespace vostrel
