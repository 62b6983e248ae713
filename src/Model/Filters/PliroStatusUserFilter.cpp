/*
 * Decides whether a status's author is the stored user and archives the name and ID that identify
 * that user. The author test stands apart from the null check so that a subclass can use it for
 * something other than hiding.
 */
#include "PliroStatusUserFilter.h"

#include "ClassRegistry.h"
#include "PliroBaseStatus.h"
#include "PliroUser.h"

static const foundation::ClassRegistration<PliroStatusUserFilter> kRegistration("PliroStatusUserFilter");

PliroStatusUserFilter::~PliroStatusUserFilter() = default;

bool PliroStatusUserFilter::matchesAuthor(const PliroBaseStatus &status) const {
    // A filter that names nobody matches nobody; otherwise an author with an empty screen name
    // would match it.
    if (screenname_.isEmpty() && userID_ == 0) return false;
    const auto author = status.user();
    if (!author) return false;
    // Once an ID is set the name is not consulted, so someone else who takes over the stored name
    // is not matched.
    if (userID_ != 0) return author->userID() == userID_;
    return author->screenName() == screenname_;
}

bool PliroStatusUserFilter::validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const {
    return status && matchesAuthor(*status);
}

bool PliroStatusUserFilter::isEqual(const PliroStatusFilter *other) const {
    if (other == this) return true;
    // The cast gives null for null and for other kinds of filter, which are therefore unequal.
    const auto *user = dynamic_cast<const PliroStatusUserFilter *>(other);
    return user && user->userID_ == userID_;
}

void PliroStatusUserFilter::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PliroStatusFilter::encodeWithCoder(coder);
    coder.encodeString(screenname_, QStringLiteral("screenname"));
    coder.encodeUInt64(userID_, QStringLiteral("user-id"));
}

foundation::ObjectRef PliroStatusUserFilter::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                           foundation::ObjectRef self) {
    self = PliroStatusFilter::initWithCoder(coder, std::move(self));
    screenname_ = coder.decodeString(QStringLiteral("screenname"));
    userID_ = coder.decodeUInt64(QStringLiteral("user-id"));
    return self;
}
