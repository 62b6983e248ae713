/*
 * Compares a status's client name with the stored one and adds that name to the archived base
 * fields.
 */
#include "PliroStatusSourceFilter.h"

#include "ClassRegistry.h"
#include "PliroStatus.h"

static const foundation::ClassRegistration<PliroStatusSourceFilter> kRegistration("PliroStatusSourceFilter");

PliroStatusSourceFilter::~PliroStatusSourceFilter() = default;

bool PliroStatusSourceFilter::validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const {
    // Without this check an empty setting would equal the source of a status that has none, and
    // hide it.
    if (source_.isEmpty()) return false;
    // The cast gives null both for a null status and for one of another type, so one test below
    // covers both.
    const auto *s = dynamic_cast<const PliroStatus *>(status.get());
    return s && s->source() == source_;
}

void PliroStatusSourceFilter::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PliroStatusFilter::encodeWithCoder(coder);
    coder.encodeString(source_, QStringLiteral("source"));
}

foundation::ObjectRef PliroStatusSourceFilter::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                             foundation::ObjectRef self) {
    self = PliroStatusFilter::initWithCoder(coder, std::move(self));
    source_ = coder.decodeString(QStringLiteral("source"));
    return self;
}
