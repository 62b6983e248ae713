/*
 * Fills a friend group from JSON or an archive, and ties it to its account and status stream only
 * when they are asked for. An archive holds the account's user ID, not the account itself;
 * account() resolves that ID later, and both stream() and encoding go through account().
 */
#include "PliroList.h"

#include "ClassRegistry.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroDictionaryAdditions.h"
#include "PliroListStream.h"
#include "PliroUser.h"

static const foundation::ClassRegistration<PliroList> kRegistration("PliroList");

using R = PliroDictionaryAdditions;

// The texts start empty but not null, the same fallback that both ways of filling the list use for
// missing members.
PliroList::PliroList()
    : listID_(QLatin1String("")), name_(QLatin1String("")), mode_(QLatin1String("")),
      description_(QLatin1String("")) {}

PliroList::~PliroList() = default;

std::shared_ptr<PliroList> PliroList::listWithDictionary(const QJsonObject &dictionary) {
    // stream() calls shared_from_this(), so a list must be owned by a shared_ptr before its stream
    // is requested.
    auto list = std::make_shared<PliroList>();
    list->initWithDictionary(dictionary);
    return list;
}

// Replaces only the five JSON fields; the account, the pending account ID and an existing stream
// stay as they are.
void PliroList::initWithDictionary(const QJsonObject &d) {
    const QString empty(QLatin1String(""));
    listID_ = R::stringForKey(d, "idstr", empty);
    name_ = R::stringForKey(d, "name", empty);
    mode_ = R::stringForKey(d, "mode", empty);
    description_ = R::stringForKey(d, "description", empty);
    memberCount_ = R::longlongForKey(d, "member_count", 0);
}

std::shared_ptr<PliroAccount> PliroList::account() {
    if (auto acc = account_.lock()) return acc;
    // Reached when no account was set or the one held weakly is gone. The ID is cleared even if
    // the lookup finds nothing, so later calls give null until setAccount() supplies an account.
    if (decodedAccountID_ != 0) {
        auto acc = Pliro::sharedPliro()->accountWithUserID(decodedAccountID_);
        account_ = acc;
        decodedAccountID_ = 0; // looked up once only
        return acc;
    }
    return nullptr;
}

std::shared_ptr<PliroListStream> PliroList::stream() {
    if (!stream_) {
        stream_ = std::make_shared<PliroListStream>();
        stream_->setList(std::static_pointer_cast<PliroList>(shared_from_this()));
        // The account is passed on only when the stream is made; a later setAccount() on the list
        // does not touch the stream.
        stream_->setAccount(account());
    }
    return stream_;
}

void PliroList::encodeWithCoder(foundation::KeyedArchiver &c) const {
    c.encodeString(listID_, QStringLiteral("idstr"));
    c.encodeString(name_, QStringLiteral("name"));
    c.encodeString(mode_, QStringLiteral("mode"));
    c.encodeString(description_, QStringLiteral("description"));
    c.encodeInt64(memberCount_, QStringLiteral("member_count"));
    // Resolving the account may look it up; that lookup is what the stored ID is for.
    auto acc = const_cast<PliroList *>(this)->account();
    auto user = acc ? acc->user() : nullptr;
    // 0 stands for no account, and account() starts no lookup for it after reading.
    c.encodeUInt64(user ? user->userID() : 0, QStringLiteral("account_id"));
}

foundation::ObjectRef PliroList::initWithCoder(foundation::KeyedUnarchiver &c, foundation::ObjectRef self) {
    const QString empty(QLatin1String(""));
    // A key the archive lacks gives an empty text rather than a null one.
    auto text = [&](const char *key) {
        const QString k = QString::fromLatin1(key);
        return c.containsKey(k) ? c.decodeString(k) : empty;
    };
    listID_ = text("idstr");
    name_ = text("name");
    mode_ = text("mode");
    description_ = text("description");
    memberCount_ = c.decodeInt64(QStringLiteral("member_count"));
    // Only the ID is kept here; the lookup waits for the first account() call.
    decodedAccountID_ = c.decodeUInt64(QStringLiteral("account_id"));
    return self;
}
