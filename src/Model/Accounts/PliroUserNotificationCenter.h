#pragma once

// Turns the news of the service layer (statuses, mentions, comments, direct
// messages, new followers) into desktop notifications, each gated by the
// account's notification options, and re-posts every activation (a click or a
// reply) as PliroUserNotificationCenterActivatedNotificationNotification with
// the account, for the application shell to route. Main thread only.

#include "Object.h"
#include "PliroStream.h"
#include "UserNotificationCenterDelegate.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace desktop {
class UserNotification;
class UserNotificationCenter;
} // namespace desktop

class PliroAccount;
class PliroBaseStatus;
class PliroDirectMessage;

// Activation notification: object the centre; user info keys below.
extern const QString PliroUserNotificationCenterActivatedNotificationNotification;
extern const QString
    PliroUserNotificationCenterUserInfoNSUserNotificationKey;       // the desktop::UserNotification
extern const QString PliroUserNotificationCenterUserInfoAccountKey; // the PliroAccount, when named
// A true value lets the notification show while the program is frontmost.
extern const QString PliroUserNotificationCenterUserInfoImportantFlagKey;
// Keys of a delivered notification's user info.
extern const QString PliroUserNotificationUserInfoItemTypeKey;
extern const QString PliroUserNotificationUserInfoItemIDKey;
extern const QString PliroUserNotificationUserInfoCommentIDKey;
extern const QString PliroUserNotificationUserInfoItemUserIDKey;
extern const QString PliroUserNotificationUserInfoItemUserDataKey;
extern const QString PliroUserNotificationUserInfoAccountUserIDKey;

class PliroUserNotificationCenter : public foundation::Object,
                                    public desktop::UserNotificationCenterDelegate {
public:
    // The item types under PliroUserNotificationUserInfoItemTypeKey.
    enum ItemType : int {
        Status = 0,
        StatusMention = 1,
        CommentMention = 2,
        Comment = 3,
        DirectMessage = 4,
        NewFollowers = 5,
        StatusMentions = 6,
        CommentMentions = 7,
        Comments = 8,
        DirectMessages = 9,
    };

    PliroUserNotificationCenter() = default;
    ~PliroUserNotificationCenter() override;

    QString className() const override { return QStringLiteral("PliroUserNotificationCenter"); }

    // The shared centre, made on first use and made the delegate of the
    // desktop's default centre; null while the desktop offers no notifications,
    // and then nothing is scheduled.
    static std::shared_ptr<PliroUserNotificationCenter> defaultUserNotificationCenter();
    // Puts another centre in place of the shared one (a recording one in tests);
    // null makes the plain one answer again.
    static void setDefaultUserNotificationCenter(std::shared_ptr<PliroUserNotificationCenter> center);
    // Whether notifications can carry a reply: only once replies can be sent
    // (setDirectReplyAvailable), and only where the desktop takes them.
    static bool supportsDirectlyReply();
    static void setDirectReplyAvailable(bool available);

    // New home-timeline statuses on top: one silent notification per status by
    // someone who follows the account, not the account's user, quoting nothing;
    // the older first.
    virtual void scheduleNotificationForStatuses(const PliroStatusList &statuses,
                                                 const std::shared_ptr<PliroAccount> &account);
    // New status or comment mentions on top.
    virtual void scheduleNotificationForMentions(const PliroStatusList &mentions,
                                                 const std::shared_ptr<PliroAccount> &account);
    // New comments received on top.
    virtual void scheduleNotificationForComments(const PliroStatusList &comments,
                                                 const std::shared_ptr<PliroAccount> &account);
    // New received direct messages after the first load.
    virtual void
    scheduleNotificationForDirectMessages(const std::vector<std::shared_ptr<PliroDirectMessage>> &messages,
                                          const std::shared_ptr<PliroAccount> &account);
    // The follower counter grew.
    virtual void scheduleNotificationForNewFollowersCount(int64_t count,
                                                          const std::shared_ptr<PliroAccount> &account);

    // The items, in order, not written (or, for messages, not sent) by the
    // account's user; objects of other kinds are dropped.
    static std::vector<foundation::ObjectRef>
    itemsNotAuthoredByAccount(const std::shared_ptr<PliroAccount> &account,
                              const std::vector<foundation::ObjectRef> &items);

    void _scheduleUserNotification(const std::shared_ptr<desktop::UserNotification> &notification) {
        _scheduleUserNotification(notification, true);
    }
    void _scheduleUserNotification(const std::shared_ptr<desktop::UserNotification> &notification,
                                   bool playSound);

    // The desktop does not start a program from a notification: nothing to do.
    void applicationLaunchingFinishedWithNotification(const foundation::ObjectRef &notification);

    // Re-posts an activation with the account its user info names; an activation
    // naming an account that is gone is dropped.
    void userNotificationCenterDidActivateNotification(const std::shared_ptr<desktop::UserNotification> &n);
    // Only notifications flagged important show while the program is frontmost.
    bool userNotificationCenterShouldPresentNotification(
        const std::shared_ptr<desktop::UserNotification> &n) const;

    // desktop::UserNotificationCenterDelegate
    bool shouldPresent(const std::shared_ptr<desktop::UserNotification> &n) override {
        return userNotificationCenterShouldPresentNotification(n);
    }
    void didActivate(const std::shared_ptr<desktop::UserNotification> &n) override {
        userNotificationCenterDidActivateNotification(n);
    }

private:
    enum class Category { Mentions, Comments, DirectMessages };
    void scheduleItems(Category category, const std::vector<foundation::ObjectRef> &items,
                       const std::shared_ptr<PliroAccount> &account);
    static std::shared_ptr<desktop::UserNotificationCenter> systemCenter();
};
