#pragma once

#include <QString>
#include <QStringView>

namespace vostrel {

// The rule of the single-line fields (all but txtData): they never hold a line break.
//
// In text put into such a field (typed, pasted, dropped, or read from the settings file),
// CR and LF at the ends of what was put in are removed and each run of them inside it
// becomes one blank: "carol@example.test" CR LF gives "carol@example.test", "Line one"
// CR LF "Line two" gives "Line one Line two".
QString singleLine(QStringView inserted);

// The same rule applied to an edit that turned `before` into `after`: only the stretch that
// the edit put in counts as inserted, so a break pasted at the end of a word goes without
// a trace. `cursor`, a position in `after`, is moved along to the same place in the result.
QString singleLineAfterEdit(QStringView before, QStringView after, int *cursor = nullptr);

} // namespace vostrel
