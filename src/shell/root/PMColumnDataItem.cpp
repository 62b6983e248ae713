/*
 * Keeps one block of bytes under a single key, which encoding and decoding share, so files already
 * saved can be read only while that key keeps its spelling.
 */
#include "PMColumnDataItem.h"

#include "ClassRegistry.h"

namespace {
const foundation::ClassRegistration<PMColumnDataItem> reg("PMColumnDataItem");
const QString kDataKey = QStringLiteral("data");
} // namespace

void PMColumnDataItem::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    coder.encodeBytes(data_, kDataKey);
}

foundation::ObjectRef PMColumnDataItem::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                      foundation::ObjectRef self) {
    data_ = coder.decodeBytes(kDataKey);
    return self;
}
