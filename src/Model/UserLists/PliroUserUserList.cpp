/*
 * Runs the load cycle of a paged user list. A load method sets loading_ and calls a subclass hook,
 * whose request comes back through _usersResponse; that clears loading_, files the error or reads
 * the cursor, and passes the page to _addUsers. There duplicates are dropped, the end mark is
 * updated and didAddUsers announces the result. Archiving covers the account's ID and the listed
 * user.
 */
#include "PliroUserUserList.h"

#include "ClassRegistry.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroDictionaryAdditions.h"
#include "PliroModel.h"
#include "PliroUser.h"

#include <QSet>

const QString PliroUserUserListDidAddUsersNotification =
    QStringLiteral("PliroUserUserListDidAddUsersNotification");
const QString PliroUserUserListDidAddUserNotificationPrependKey =
    QStringLiteral("PliroUserUserListDidAddUserNotificationPrependKey");
const QString PliroUserUserListDidAddUserNotificationUsersKey =
    QStringLiteral("PliroUserUserListDidAddUserNotificationUsersKey");
const QString PliroUserUserListDidReceiveRequestErrorNotification =
    QStringLiteral("PliroUserUserListDidReceiveRequestErrorNotification");
const QString PliroUserUserListNotificationRequestErrorKey =
    QStringLiteral("PliroUserUserListNotificationRequestErrorKey");

static const foundation::ClassRegistration<PliroUserUserList>
    kRegistrationPliroUserUserList("PliroUserUserList");

PliroUserUserList::~PliroUserUserList() = default;

void PliroUserUserList::loadNewer() {
    if (loading_ || !account_) return;
    // Set before the hook runs, so that a response arriving inside the hook can still clear it.
    // Only _usersResponse resets the flag, so a hook that sends no request blocks further loads in
    // both directions.
    loading_ = true;
    _loadNewer();
}

void PliroUserUserList::loadOlder() {
    if (loading_ || atEnd_ || !account_) return;
    loading_ = true;
    _loadOlder();
}

void PliroUserUserList::retryLoadOlder() {
    // loadOlder() refuses to run at the end mark, which a failed older load sets. The failure left
    // cursor_ alone, so the load continues from the same place.
    atEnd_ = false;
    loadOlder();
}

PliroCallbackRef PliroUserUserList::usersListCallbackWithLoadingNewer(bool loadingNewer) {
    // Only the presence of the box marks a newer load; _usersResponse does not read the value in
    // it.
    return PliroCallbackForTarget(self(), &PliroUserUserList::_usersResponse,
                                  QStringLiteral("_usersResponse:info:"),
                                  loadingNewer ? foundation::Box<bool>::make(true) : nullptr);
}

void PliroUserUserList::_usersResponse(const foundation::ObjectRef &result,
                                       const foundation::ObjectRef &info) {
    loading_ = false;
    const bool listWasEmpty = users_.empty();
    // The first response for an empty list counts as newer even when loadOlder() asked for it, so
    // its error is filed as a newer one and its users go in with the prepend flag.
    const bool newer = listWasEmpty || std::dynamic_pointer_cast<foundation::Box<bool>>(info) != nullptr;

    const auto error = std::dynamic_pointer_cast<PliroRequestError>(result);
    if (newer)
        setLoadNewerError(error);
    else
        setLoadOlderError(error);

    if (error) {
        // A failed refresh of a filled list says nothing about its far end, so the mark stays as
        // it was. A failed first or older load stops further older loads until retryLoadOlder().
        if (!newer || listWasEmpty) atEnd_ = true;
        didReceiveRequestError(error);
        return;
    }

    const auto array = std::dynamic_pointer_cast<foundation::ObjectArray>(result);
    if (!array) return;
    const QJsonObject meta = pliroServerMetaData(*array).value_or(QJsonObject());
    // 0 ends the list; an unreadable cursor is taken as no cursor.
    const uint64_t next =
        PliroDictionaryAdditions::identifierValue(meta.value(QStringLiteral("next_cursor"))).value_or(0);
    const int64_t total = PliroDictionaryAdditions::longlongForKey(meta, "total_number", 0);
    // A refresh of a list that already holds users restarts at the first page;
    // its cursor would send the next older load back to the second page and
    // end the list early, so the list keeps the cursor of where it ends.
    if (next != 0 && (listWasEmpty || !newer)) cursor_ = next;
    _addUsers(array->as<PliroUser>(), newer, total);
}

// Merges a page by user ID, dropping users already listed as well as repeats within the page. With
// 1, 2 listed, a newer page 3, 1, 3, 4 adds 3, 4 and gives 3, 4, 1, 2; as an older page it gives
// 1, 2, 3, 4.
void PliroUserUserList::_addUsers(const Users &page, bool loadingNew, int64_t totalCount) {
    QSet<uint64_t> listed;
    for (const auto &u : users_)
        listed.insert(u->userID());
    Users added;
    for (const auto &u : page) {
        if (!u) continue;
        if (u->userID() == 0) {
            foundation::log(QStringLiteral("A user without a readable ID was left out."));
            continue;
        }
        if (listed.contains(u->userID())) continue;
        listed.insert(u->userID());
        added.push_back(u);
    }

    // An older page without a new user means there is nothing further to fetch. A refresh without
    // one is normal and must not end a filled list.
    if (added.empty() && (users_.empty() || !loadingNew)) atEnd_ = true;
    if (loadingNew)
        users_.insert(users_.begin(), added.begin(), added.end());
    else
        users_.insert(users_.end(), added.begin(), added.end());
    if (int64_t(users_.size()) == totalCount) atEnd_ = true;

    // Called even when nothing was added, and after users_ and atEnd_ are updated, so observers
    // read the final state.
    didAddUsers(added, loadingNew);
}

void PliroUserUserList::didAddUsers(const Users &users, bool prepend) {
    auto array = std::make_shared<foundation::ObjectArray>();
    array->items().assign(users.begin(), users.end());
    foundation::NotificationCenter::defaultCenter().post(
        PliroUserUserListDidAddUsersNotification, shared_from_this(),
        {{PliroUserUserListDidAddUserNotificationPrependKey, prepend},
         {PliroUserUserListDidAddUserNotificationUsersKey, foundation::toVariant(array)}});
}

void PliroUserUserList::didReceiveRequestError(const PliroRequestErrorRef &error) {
    foundation::NotificationCenter::defaultCenter().post(
        PliroUserUserListDidReceiveRequestErrorNotification, shared_from_this(),
        {{PliroUserUserListNotificationRequestErrorKey, foundation::toVariant(error)}});
}

void PliroUserUserList::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PliroUserList::encodeWithCoder(coder);
    const auto accountUser = account_ ? account_->user() : nullptr;
    // An ID of 0 stands for a missing account user. The cast to a signed value is undone in
    // initWithCoder.
    coder.encodeInt64(int64_t(accountUser ? accountUser->userID() : 0), QStringLiteral("account_id"));
    coder.encodeObject(user_, QStringLiteral("user"));
}

foundation::ObjectRef PliroUserUserList::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                       foundation::ObjectRef self) {
    if (!PliroUserList::initWithCoder(coder, self)) return nullptr;
    const auto accountID = uint64_t(coder.decodeInt64(QStringLiteral("account_id")));
    auto account = Pliro::sharedPliro()->accountWithUserID(accountID);
    if (!account) return nullptr;
    account_ = std::move(account);
    user_ = coder.decodeObjectOf<PliroUser>(QStringLiteral("user"));
    return self;
}
