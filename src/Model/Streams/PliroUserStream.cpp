/*
 * Ties a stream to a user, for subclasses that add the loading. The user's ID goes into the
 * autosave name, and the user is archived after the base class's data and read back in that order.
 */
#include "PliroUserStream.h"

#include "ClassRegistry.h"
#include "PliroUser.h"

static const foundation::ClassRegistration<PliroUserStream> kRegistration("PliroUserStream");

PliroUserStream::~PliroUserStream() = default;

QString PliroUserStream::autosaveName() const {
    // Without a user the ID is 0, giving "user/0/"; user 42 gives "user/42/". Subclasses append
    // their own ending.
    const int64_t id = user_ ? int64_t(user_->userID()) : 0;
    return PliroAccountStream::autosaveName() + QStringLiteral("user/") + QString::number(id) +
           QLatin1Char('/');
}

void PliroUserStream::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PliroAccountStream::encodeWithCoder(coder);
    coder.encodeObject(user_, QStringLiteral("user"));
}

foundation::ObjectRef PliroUserStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                     foundation::ObjectRef self) {
    self = PliroAccountStream::initWithCoder(coder, std::move(self));
    if (!self) return nullptr;
    user_ = coder.decodeObjectOf<PliroUser>(QStringLiteral("user"));
    // A failed decode rejects the whole stream, so a restored one has a user.
    return user_ ? self : nullptr;
}
