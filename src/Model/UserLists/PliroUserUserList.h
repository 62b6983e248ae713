#pragma once

// A paged list of users loaded from the service for one account: newer loads
// fetch the first page again and put the users not listed yet on top; older
// loads fetch the next page and append. One request runs at a time, in either
// direction. Main thread only.

#include "PliroCallback.h"
#include "PliroUserList.h"

#include <cstdint>
#include <memory>

class PliroAccount;

// Object: the list. User info: the prepend flag (bool) and the users actually
// added (an ObjectArray of PliroUser, possibly empty).
extern const QString PliroUserUserListDidAddUsersNotification;
extern const QString PliroUserUserListDidAddUserNotificationPrependKey;
extern const QString PliroUserUserListDidAddUserNotificationUsersKey;
// Object: the list. User info: the PliroRequestError.
extern const QString PliroUserUserListDidReceiveRequestErrorNotification;
extern const QString PliroUserUserListNotificationRequestErrorKey;

class PliroUserUserList : public PliroUserList {
public:
    PliroUserUserList() = default;
    ~PliroUserUserList() override;
    QString className() const override { return QStringLiteral("PliroUserUserList"); }

    const Users &users() const override { return users_; }
    // Nothing while a load runs; the end mark does not stop a newer load.
    void loadNewer() override;
    // Nothing while a load runs or at the end.
    void loadOlder() override;
    void retryLoadOlder() override;
    void markAtEnd() { atEnd_ = true; }
    bool isEnded() const override { return atEnd_; }
    bool isLoading() const { return loading_; }

    // The service's cursor of the next page; 0 at first.
    uint64_t cursor() const { return cursor_; }
    void setCursor(uint64_t cursor) { cursor_ = cursor; }
    // The user whose relations are listed.
    std::shared_ptr<PliroUser> user() const { return user_; }
    void setUser(const std::shared_ptr<PliroUser> &user) { user_ = user; }
    // The account whose requests are used.
    std::shared_ptr<PliroAccount> account() const { return account_; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }

    // A callback to _usersResponse; its info marks a newer load.
    PliroCallbackRef usersListCallbackWithLoadingNewer(bool loadingNewer);
    void _usersResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);

    // Posts the added-users notification; subclasses add their side effects.
    virtual void didAddUsers(const Users &users, bool prepend);
    void didReceiveRequestError(const PliroRequestErrorRef &error);

    // "account_id" (the account user's ID) and "user"; a list whose account is not
    // signed in any more is not restored.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

protected:
    // Each sends one request with usersListCallbackWithLoadingNewer().
    virtual void _loadOlder() {}
    virtual void _loadNewer() {}
    void _addUsers(const Users &page, bool loadingNew, int64_t totalCount);

    std::shared_ptr<PliroUserUserList> self() {
        return std::static_pointer_cast<PliroUserUserList>(shared_from_this());
    }

private:
    Users users_;
    bool loading_ = false;
    bool atEnd_ = false;
    uint64_t cursor_ = 0;
    std::shared_ptr<PliroUser> user_;
    std::shared_ptr<PliroAccount> account_;
};
