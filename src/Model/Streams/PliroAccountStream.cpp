/*
 * Ties the general status stream to an account. Requests, filters and the autosave prefix are all
 * derived from account(), which prefers the strong link and falls back to the weak one, so each of
 * them has to cope with a missing account. A remark change arrives as a notification and is copied
 * onto the listed authors. Archiving stores the account user's ID, and restoring looks the account
 * up again by that ID. The base-status helpers extend both steps for streams that hang on one
 * status.
 */
#include "PliroAccountStream.h"

#include "ClassRegistry.h"
#include "NotificationCenter.h"
#include "Pliro.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroBaseStatus.h"
#include "PliroStatus.h"
#include "PliroSuperpowerAPI.h"
#include "PliroUser.h"
#include "ServiceSettings.h"

using foundation::Notification;
using foundation::ObjectRef;

static const foundation::ClassRegistration<PliroAccountStream> kRegistration("PliroAccountStream");

const QString PliroUserRemarkDidUpdateNotification = QStringLiteral("PliroUserRemarkDidUpdateNotification");

PliroAccountStream::PliroAccountStream() {
    // The null sender accepts posts from any object, so the handler itself compares the account.
    // It captures a raw `this`, which is why the destructor has to unregister.
    foundation::NotificationCenter::defaultCenter().addObserverForOwner(
        this, PliroUserRemarkDidUpdateNotification, nullptr,
        [this](const Notification &n) { userRemarkDidUpdateNotification(n); });
}

// First thing: a handler still running on another thread is waited for while
// this part of the stream is whole.
PliroAccountStream::~PliroAccountStream() {
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<PliroAccount> PliroAccountStream::account() const {
    return account_ ? account_ : weakAccount_.lock();
}

void PliroAccountStream::setAccount(const std::shared_ptr<PliroAccount> &account) {
    account_ = account;
    weakAccount_ = account;
}

void PliroAccountStream::setAccountWeakly(const std::weak_ptr<PliroAccount> &account) {
    account_.reset();
    weakAccount_ = account;
}

uint64_t PliroAccountStream::accountUserID() const {
    // Without an account, or with an account that has no user yet, the result is 0. Autosave names
    // and archives then carry 0 as the user ID.
    auto acc = account();
    auto user = acc ? acc->user() : nullptr;
    return user ? user->userID() : 0;
}

QString PliroAccountStream::autosaveName() const {
    return PliroConcreteStatusesStream::autosaveName() + foundation::ServiceSettings::current()->webHost() +
           QLatin1Char('/') + QString::number(accountUserID()) + QLatin1Char('/');
}

PliroStatusFilterList PliroAccountStream::statusFilters() {
    auto acc = account();
    return acc ? acc->allFilters() : PliroStatusFilterList();
}

std::shared_ptr<PliroBaseStatus> PliroAccountStream::newestStatusThatIsNotMine() const {
    // A status without an author counts as user ID 0, so it is returned as somebody else's as long
    // as the account user's ID is not 0.
    const uint64_t me = accountUserID();
    for (const auto &s : *const_cast<PliroAccountStream *>(this)->statuses()) {
        auto author = s ? s->user() : nullptr;
        if ((author ? author->userID() : 0) != me) return s;
    }
    return nullptr;
}

void PliroAccountStream::userRemarkDidUpdateNotification(const Notification &n) {
    auto acc = account();
    if (!acc || n.object.get() != acc.get()) return;
    const uint64_t userID = n.userInfo.value(QStringLiteral("userID")).toULongLong();
    const QString remark = n.userInfo.value(QStringLiteral("remark")).toString();
    // Goes through the whole list instead of stopping at the first match, because statuses by one
    // person can hold separate copies of that author.
    for (const auto &s : *statuses()) {
        auto author = s ? s->user() : nullptr;
        if (author && author->userID() == userID) author->setRemark(remark);
    }
}

void PliroAccountStream::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PliroConcreteStatusesStream::encodeWithCoder(coder);
    coder.encodeUInt64(accountUserID(), QStringLiteral("account-id"));
}

ObjectRef PliroAccountStream::initWithCoder(foundation::KeyedUnarchiver &coder, ObjectRef self) {
    self = PliroConcreteStatusesStream::initWithCoder(coder, std::move(self));
    if (!self) return nullptr;
    // The lookup needs the account to be known to sharedPliro() already, so accounts have to be in
    // place before their streams are restored.
    auto acc = Pliro::sharedPliro()->accountWithUserID(coder.decodeUInt64(QStringLiteral("account-id")));
    if (!acc) return nullptr;
    setAccount(acc);
    return self;
}

QString PliroAccountStream::baseStatusAutosaveName(const std::shared_ptr<PliroStatus> &status,
                                                   const QString &kind) const {
    const int64_t id = status ? int64_t(status->sid()) : 0;
    // The qualified call skips virtual dispatch, so a subclass can build its own autosaveName()
    // from this helper without endless recursion. With user 7, status 42 and kind "likes" the name
    // ends in "7/42/likes.scrollPosition". A null status gives ID 0.
    return PliroAccountStream::autosaveName() + QString::number(id) + QLatin1Char('/') + kind +
           QStringLiteral(".scrollPosition");
}

void PliroAccountStream::encodeWithCoderAndBaseStatus(foundation::KeyedArchiver &coder,
                                                      const std::shared_ptr<PliroStatus> &status) const {
    // Qualified for the same reason: a subclass's encodeWithCoder() may call this helper.
    PliroAccountStream::encodeWithCoder(coder);
    coder.encodeObject(status, QStringLiteral("base-status"));
}

ObjectRef PliroAccountStream::initWithCoderAndBaseStatus(foundation::KeyedUnarchiver &coder, ObjectRef self,
                                                         std::shared_ptr<PliroStatus> &status) {
    self = PliroAccountStream::initWithCoder(coder, std::move(self));
    if (!self) return nullptr;
    status = coder.decodeObjectOf<PliroStatus>(QStringLiteral("base-status"));
    return status ? self : nullptr;
}

std::shared_ptr<PliroAPI> PliroAccountStream::request(PliroCallbackRef callback) const {
    auto acc = account();
    return acc ? acc->authenticatedRequest(std::move(callback)) : nullptr;
}

std::shared_ptr<PliroSuperpowerAPI> PliroAccountStream::superpowerRequest(PliroCallbackRef callback) const {
    auto acc = account();
    return acc ? acc->authenticatedSuperpowerRequest(std::move(callback)) : nullptr;
}
