/*
 * Compares saved searches by value and moves them through a keyed archive, where encoding and
 * decoding have to use the same key and the same type for each field.
 */
#include "PliroSavedSearch.h"

#include "ClassRegistry.h"

static const foundation::ClassRegistration<PliroSavedSearch> kRegistration("PliroSavedSearch");

bool PliroSavedSearch::isEqual(const foundation::Object *other) const {
    if (other == this) return true;
    auto search = dynamic_cast<const PliroSavedSearch *>(other);
    // A null or foreign object fails the cast and compares unequal.
    return search && search->keyword_ == keyword_ && search->type_ == type_;
}

void PliroSavedSearch::encodeWithCoder(foundation::KeyedArchiver &c) const {
    c.encodeString(keyword_, QStringLiteral("keyword"));
    c.encodeInt64(type_, QStringLiteral("type"));
}

foundation::ObjectRef PliroSavedSearch::initWithCoder(foundation::KeyedUnarchiver &c,
                                                      foundation::ObjectRef self) {
    keyword_ = c.decodeString(QStringLiteral("keyword"));
    type_ = c.decodeInt64(QStringLiteral("type"));
    return self;
}
