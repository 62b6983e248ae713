/*
 * Holds the status list and the last-seen ID that the concrete streams share. The list is created
 * on first use; the ID is cached in memory and backed by the user defaults under a key built from
 * autosaveName().
 */
#include "PliroStream.h"

#include "ClassRegistry.h"
#include "PliroBaseStatus.h"
#include "UserDefaults.h"

static const foundation::ClassRegistration<PliroStream> kRegistration("PliroStream");

PliroStream::PliroStream() = default;
PliroStream::~PliroStream() = default;

std::shared_ptr<PliroStatusList> PliroStream::statuses() {
    if (!statuses_) statuses_ = std::make_shared<PliroStatusList>();
    return statuses_;
}

// Assigns into the existing list object, so holders of the pointer from statuses() see the new
// contents.
void PliroStream::setStatuses(const PliroStatusList &statuses) {
    *this->statuses() = statuses;
}

QString PliroStream::viewedMostRecentIDKey() const {
    const QString name = autosaveName();
    if (name.isNull()) return QString();
    return name + QStringLiteral("/viewedMostRecentID");
}

uint64_t PliroStream::viewedMostRecentID() {
    // 0 means not read yet, so a stored 0 is looked up again on each call.
    if (viewedMostRecentID_ != 0) return viewedMostRecentID_;
    const QString key = viewedMostRecentIDKey();
    if (key.isNull()) return 0;
    viewedMostRecentID_ = static_cast<uint64_t>(foundation::UserDefaults::standard().integerForKey(key));
    return viewedMostRecentID_;
}

void PliroStream::setViewedMostRecentID(uint64_t statusID) {
    viewedMostRecentID_ = statusID;
    const QString key = viewedMostRecentIDKey();
    // A stream without a key keeps the ID in memory only.
    if (!key.isNull()) foundation::UserDefaults::standard().setInteger(static_cast<int64_t>(statusID), key);
}
