#pragma once

// A status stream bound to one account: its requests go out through the
// account, its filters are the account's, its autosave name carries the
// account user's ID, it follows remark changes of its authors, and it archives
// the account by user ID.

#include "PliroConcreteStatusesStream.h"

#include <memory>

class PliroAccount;
class PliroAPI;
class PliroStatus;
class PliroSuperpowerAPI;

// Observed for any sender: object the account, user info "userID" and "remark".
extern const QString PliroUserRemarkDidUpdateNotification;

class PliroAccountStream : public PliroConcreteStatusesStream {
public:
    PliroAccountStream();
    ~PliroAccountStream() override;

    QString className() const override { return QStringLiteral("PliroAccountStream"); }

    std::shared_ptr<PliroAccount> account() const;
    // Holds the account: streams made on demand keep it alive.
    void setAccount(const std::shared_ptr<PliroAccount> &account);
    // A stream the account (or something the account owns) holds links back
    // weakly, so the two do not keep each other alive.
    void setAccountWeakly(const std::weak_ptr<PliroAccount> &account);

    // "statuses/" + web host + "/" + account user ID + "/".
    QString autosaveName() const override;
    PliroStatusFilterList statusFilters() override;

    // The first status from the top by somebody other than the account user.
    std::shared_ptr<PliroBaseStatus> newestStatusThatIsNotMine() const;

    // "account-id"; a stream whose account is gone does not restore (null).
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

protected:
    void userRemarkDidUpdateNotification(const foundation::Notification &n);
    uint64_t accountUserID() const;
    // A fresh call object of the account for the callback; null without account.
    std::shared_ptr<PliroAPI> request(PliroCallbackRef callback) const;
    std::shared_ptr<PliroSuperpowerAPI> superpowerRequest(PliroCallbackRef callback) const;
    // Counts of a newer load: 20 into an empty stream, else 100.
    int64_t newerCount() { return hasData() ? 100 : 20; }
    // The streams of one status (likes, replies, reposts): the account prefix,
    // the status ID, "/", `kind` and ".scrollPosition".
    QString baseStatusAutosaveName(const std::shared_ptr<PliroStatus> &status, const QString &kind) const;
    // They archive the status as "base-status" beside the account, and restore
    // only when it reads as a status.
    void encodeWithCoderAndBaseStatus(foundation::KeyedArchiver &coder,
                                      const std::shared_ptr<PliroStatus> &status) const;
    foundation::ObjectRef initWithCoderAndBaseStatus(foundation::KeyedUnarchiver &coder,
                                                     foundation::ObjectRef self,
                                                     std::shared_ptr<PliroStatus> &status);
    // The oldest ID held minus 1; 0 while there is none.
    uint64_t olderMaxID() const {
        const uint64_t o = oldestStatusID();
        return o == 0 ? 0 : o - 1;
    }

private:
    std::shared_ptr<PliroAccount> account_;
    std::weak_ptr<PliroAccount> weakAccount_;
};
