/*
 * Gives the filters a neutral test and the archive form of their shared fields. Derived filters
 * such as the keyword one call these two coder methods first, then handle their own keys.
 */
#include "PliroStatusFilter.h"

#include "ClassRegistry.h"

static const foundation::ClassRegistration<PliroStatusFilter> kRegistration("PliroStatusFilter");

PliroStatusFilter::~PliroStatusFilter() = default;

bool PliroStatusFilter::validateStatus(const std::shared_ptr<PliroBaseStatus> &) const {
    return false;
}

void PliroStatusFilter::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    coder.encodeDouble(createTime_, QStringLiteral("create-time"));
    coder.encodeDouble(expireTime_, QStringLiteral("expire-time"));
    coder.encodeBool(filterQuotedStatus_, QStringLiteral("filter-quoted-status"));
}

// Reads back the keys that encodeWithCoder writes, so a key renamed in one method must be renamed
// in the other.
foundation::ObjectRef PliroStatusFilter::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                       foundation::ObjectRef self) {
    createTime_ = coder.decodeDouble(QStringLiteral("create-time"));
    expireTime_ = coder.decodeDouble(QStringLiteral("expire-time"));
    filterQuotedStatus_ = coder.decodeBool(QStringLiteral("filter-quoted-status"));
    return self;
}
