/*
 * Looks control names up in Qt's meta-object; null for an unlisted value.
 */
#include "platform/controls.h"

#include <QMetaEnum>

namespace vostrel {

const char *ctlName(Ctl c) {
    return QMetaEnum::fromType<Ctl>().valueToKey(int(c));
}

} // namespace vostrel
