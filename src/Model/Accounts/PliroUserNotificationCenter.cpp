/*
 * Builds desktop notifications from service items and passes their activations on inside the
 * program. The scheduling methods test one bit of the account's options, fill in a title and a
 * user info map, and deliver through the desktop's centre. Mentions, comments and direct messages
 * share scheduleItems, which makes one notification for a whole batch, while statuses get one
 * each. The account travels as a user ID in the user info, and the activation handler looks it up
 * again from there. Activations arrive only while this object is the desktop centre's delegate,
 * which defaultUserNotificationCenter renews on each call that reaches the desktop.
 */
#include "PliroUserNotificationCenter.h"

#include "KeyedArchiver.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroBaseStatus.h"
#include "PliroComment.h"
#include "PliroDirectMessage.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "TextUtils.h"
#include "UserNotification.h"
#include "UserNotificationCenter.h"

const QString PliroUserNotificationCenterActivatedNotificationNotification =
    QStringLiteral("PliroUserNotificationCenterActivatedNotificationNotification");
const QString PliroUserNotificationCenterUserInfoNSUserNotificationKey =
    QStringLiteral("PliroUserNotificationCenterUserInfoNSUserNotificationKey");
const QString PliroUserNotificationCenterUserInfoAccountKey =
    QStringLiteral("PliroUserNotificationCenterUserInfoAccountKey");
const QString PliroUserNotificationCenterUserInfoImportantFlagKey =
    QStringLiteral("PliroUserNotificationCenterUserInfoImportantFlagKey");
const QString PliroUserNotificationUserInfoItemTypeKey =
    QStringLiteral("PliroUserNotificationUserInfoItemTypeKey");
const QString PliroUserNotificationUserInfoItemIDKey =
    QStringLiteral("PliroUserNotificationUserInfoItemIDKey");
const QString PliroUserNotificationUserInfoCommentIDKey =
    QStringLiteral("PliroUserNotificationUserInfoCommentIDKey");
const QString PliroUserNotificationUserInfoItemUserIDKey =
    QStringLiteral("PliroUserNotificationUserInfoItemUserIDKey");
const QString PliroUserNotificationUserInfoItemUserDataKey =
    QStringLiteral("PliroUserNotificationUserInfoItemUserDataKey");
const QString PliroUserNotificationUserInfoAccountUserIDKey =
    QStringLiteral("PliroUserNotificationUserInfoAccountUserIDKey");

namespace {

// Single bits, three positions apart (2, 5, 8, 11, 14), tested against notificationOptions(); they
// must agree with the layout of that value.
constexpr int64_t kStatusesBit = 0x4;
constexpr int64_t kMentionsBit = 0x20;
constexpr int64_t kCommentsBit = 0x100;
constexpr int64_t kDirectMessagesBit = 0x800;
constexpr int64_t kFollowersBit = 0x4000;

// Fills "%@", "%d" and "%zd" of a localized pattern in order.
QString fill(const QString &pattern, const QStringList &args) {
    // With "3" and "ann", "%zd new mentions from @%@ and others" becomes "3 new mentions from @ann
    // and others". Inserted text is not scanned again, so a "%d" inside an argument stays as it
    // is.
    QString out;
    int next = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size()) {
            int len = 0;
            if (pattern[i + 1] == u'@' || pattern[i + 1] == u'd')
                len = 1;
            else if (pattern.mid(i + 1, 2) == u"zd")
                len = 2;
            if (len) {
                // A placeholder with no argument left becomes empty, and surplus arguments are
                // ignored.
                out += next < args.size() ? args[next] : QString();
                ++next;
                // Skips the letters after the percent sign; the loop's own step then passes the
                // sign itself.
                i += len;
                continue;
            }
        }
        // A percent sign that starts no known placeholder is copied, so "%%" stays two characters.
        out += pattern[i];
    }
    return out;
}

// As a title quotes it: bounded, so that the title keeps its own words.
QString screenNameOf(const std::shared_ptr<PliroUser> &user) {
    return user ? foundation::boundedLine(user->screenName(), foundation::kMaximumQuotedLength) : QString();
}

// 0 means that no user is known; the activation handler reads it as naming no account.
uint64_t accountUserID(const std::shared_ptr<PliroAccount> &account) {
    return account && account->user() ? account->user()->userID() : 0;
}

// A null on either side never matches, so an item without an author is not taken for the account's
// own.
bool sameUser(const std::shared_ptr<PliroUser> &a, const std::shared_ptr<PliroUser> &b) {
    return a && b && a->isEqual(b.get());
}

// The status a comment belongs to; the status itself otherwise.
uint64_t statusIDOf(const std::shared_ptr<PliroBaseStatus> &item) {
    // Answers 0 for a comment that has no status. The comment's own ID is stored separately by
    // scheduleItems.
    if (auto comment = std::dynamic_pointer_cast<PliroComment>(item))
        return comment->replyToStatus() ? comment->replyToStatus()->sid() : 0;
    return item->sid();
}

} // namespace

PliroUserNotificationCenter::~PliroUserNotificationCenter() = default;

std::shared_ptr<desktop::UserNotificationCenter> PliroUserNotificationCenter::systemCenter() {
    return desktop::UserNotificationCenter::defaultCenter();
}

namespace {
std::shared_ptr<PliroUserNotificationCenter> &replacementCenter() {
    // Allocated once and never freed, so it is not destroyed at exit while other static objects
    // may still use it.
    static auto &center = *new std::shared_ptr<PliroUserNotificationCenter>;
    return center;
}
} // namespace

std::shared_ptr<PliroUserNotificationCenter> PliroUserNotificationCenter::defaultUserNotificationCenter() {
    // A replacement is answered even when the desktop offers no notifications, and its delegate
    // role is not renewed here.
    if (const auto &replacement = replacementCenter()) return replacement;
    // Made before the desktop is checked, so a call that answers null and a later one that
    // succeeds concern the same object.
    static const auto &shared =
        *new std::shared_ptr<PliroUserNotificationCenter>(std::make_shared<PliroUserNotificationCenter>());
    const auto system = systemCenter();
    if (!system || !system->isAvailable()) return nullptr;
    // The desktop's centre may have been replaced (tests do); stay its delegate.
    if (system->delegate().get() != shared.get()) system->setDelegate(shared);
    return shared;
}

void PliroUserNotificationCenter::setDefaultUserNotificationCenter(
    std::shared_ptr<PliroUserNotificationCenter> center) {
    // Null leaves the desktop's delegate as it is; the next defaultUserNotificationCenter call
    // puts the shared centre back once the desktop is available.
    if (center) {
        if (const auto system = systemCenter()) system->setDelegate(center);
    }
    replacementCenter() = std::move(center);
}

namespace {
bool gDirectReplyAvailable = false;
}

void PliroUserNotificationCenter::setDirectReplyAvailable(bool available) {
    gDirectReplyAvailable = available;
}

bool PliroUserNotificationCenter::supportsDirectlyReply() {
    if (!gDirectReplyAvailable) return false;
    const auto system = systemCenter();
    return system && system->isAvailable() && system->supportsReply();
}

std::vector<foundation::ObjectRef>
PliroUserNotificationCenter::itemsNotAuthoredByAccount(const std::shared_ptr<PliroAccount> &account,
                                                       const std::vector<foundation::ObjectRef> &items) {
    // Without an account user nothing matches, and all statuses and messages are kept.
    const auto me = account ? account->user() : nullptr;
    std::vector<foundation::ObjectRef> kept;
    for (const auto &item : items) {
        // A null entry fails both casts and is dropped. What is kept is therefore either a status
        // or a message, and scheduleItems relies on that when it reads the author.
        if (auto status = std::dynamic_pointer_cast<PliroBaseStatus>(item)) {
            if (!sameUser(status->user(), me)) kept.push_back(item);
        } else if (auto message = std::dynamic_pointer_cast<PliroDirectMessage>(item)) {
            if (!sameUser(message->sender(), me)) kept.push_back(item);
        }
    }
    return kept;
}

void PliroUserNotificationCenter::scheduleNotificationForStatuses(
    const PliroStatusList &statuses, const std::shared_ptr<PliroAccount> &account) {
    if (!account) return;
    const auto me = account->user();
    std::vector<std::shared_ptr<PliroBaseStatus>> kept;
    for (const auto &s : statuses) {
        // Must come first, since the next test reads through the user.
        if (!s || !s->user()) continue;
        if (sameUser(s->user(), me) || s->quotedBaseStatus() || !s->user()->followMe()) continue;
        kept.push_back(s);
    }
    if (!(account->notificationOptions() & kStatusesBit)) return;
    // The list has the newest on top, so walking it backwards delivers 10, 20, 30 for the IDs 30,
    // 20, 10 and the newest comes last.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        auto n = std::make_shared<desktop::UserNotification>();
        n->setTitle(screenNameOf((*it)->user()));
        n->setInformativeText((*it)->text());
        n->setUserInfo({
            {PliroUserNotificationUserInfoItemTypeKey, int(Status)},
            {PliroUserNotificationUserInfoItemIDKey, quint64((*it)->sid())},
            {PliroUserNotificationUserInfoAccountUserIDKey, quint64(accountUserID(account))},
        });
        _scheduleUserNotification(n, false);
    }
}

void PliroUserNotificationCenter::scheduleNotificationForMentions(
    const PliroStatusList &items, const std::shared_ptr<PliroAccount> &account) {
    // The braces copy the typed list into a vector of base references, so that the three kinds can
    // share one method.
    scheduleItems(Category::Mentions, {items.begin(), items.end()}, account);
}

void PliroUserNotificationCenter::scheduleNotificationForComments(
    const PliroStatusList &comments, const std::shared_ptr<PliroAccount> &account) {
    scheduleItems(Category::Comments, {comments.begin(), comments.end()}, account);
}

void PliroUserNotificationCenter::scheduleNotificationForDirectMessages(
    const std::vector<std::shared_ptr<PliroDirectMessage>> &messages,
    const std::shared_ptr<PliroAccount> &account) {
    scheduleItems(Category::DirectMessages, {messages.begin(), messages.end()}, account);
}

void PliroUserNotificationCenter::scheduleItems(Category category,
                                                const std::vector<foundation::ObjectRef> &items,
                                                const std::shared_ptr<PliroAccount> &account) {
    if (!account) return;
    // Filtering comes before counting: two mentions of which one is the account's own make a
    // single notification, not a group.
    const auto kept = itemsNotAuthoredByAccount(account, items);
    const int64_t bit = category == Category::Mentions   ? kMentionsBit
                        : category == Category::Comments ? kCommentsBit
                                                         : kDirectMessagesBit;
    // The empty test also protects front() below.
    if (kept.empty() || !(account->notificationOptions() & bit)) return;

    // The first kept item stands for the whole batch: it gives the name in the title, the IDs and
    // the choice between comment and status.
    const auto first = kept.front();
    const auto status = std::dynamic_pointer_cast<PliroBaseStatus>(first);
    const auto message = std::dynamic_pointer_cast<PliroDirectMessage>(first);
    // message cannot be null when status is, because of what the filter keeps.
    const auto author = status ? status->user() : message->sender();
    const bool single = kept.size() == 1;
    const bool isComment = status && status->isComment();

    int type = 0;
    QString singleTitle, groupTitle;
    bool reply = false;
    switch (category) {
    case Category::Mentions:
        // For mentions the kind follows the first item, so three kept mentions led by a comment
        // are CommentMentions even if the others are statuses.
        type = isComment ? (single ? CommentMention : CommentMentions)
                         : (single ? StatusMention : StatusMentions);
        singleTitle = isComment ? foundation::localized("@%@ mentioned you in a comment")
                                : foundation::localized("@%@ mentioned you in a status");
        groupTitle = foundation::localized("%zd new mentions from @%@ and others");
        break;
    case Category::Comments:
        type = single ? Comment : Comments;
        singleTitle = foundation::localized("@%@ replied your status");
        groupTitle = foundation::localized("%zd new comments from @%@ and others");
        break;
    case Category::DirectMessages:
        type = single ? DirectMessage : DirectMessages;
        singleTitle = foundation::localized("@%@ send you a message");
        groupTitle = foundation::localized("%zd new messages from @%@ and others");
        break;
    }
    // Only a notification for one item has a definite target for a reply.
    reply = single && supportsDirectlyReply();

    auto n = std::make_shared<desktop::UserNotification>();
    if (single) {
        n->setTitle(fill(singleTitle, {screenNameOf(author)}));
        n->setInformativeText(status ? status->text() : message->text());
        n->setHasReplyButton(reply);
    } else {
        // Arguments are filled by position, so a translated pattern has to keep the count before
        // the name. The count includes the named author's item.
        n->setTitle(fill(groupTitle, {QString::number(kept.size()), screenNameOf(author)}));
        n->setInformativeText(foundation::localized("Click here to view it now."));
    }

    // Shared by single and group notifications; a missing author is written as 0.
    QVariantMap info{
        {PliroUserNotificationUserInfoItemTypeKey, type},
        {PliroUserNotificationUserInfoItemUserIDKey, quint64(author ? author->userID() : 0)},
        {PliroUserNotificationUserInfoAccountUserIDKey, quint64(accountUserID(account))},
    };
    if (status) {
        // A comment 70 on status 12 gives item ID 12 and comment ID 70; a plain status gives only
        // its own ID as the item ID.
        info.insert(PliroUserNotificationUserInfoItemIDKey, quint64(statusIDOf(status)));
        if (isComment) info.insert(PliroUserNotificationUserInfoCommentIDKey, quint64(status->sid()));
    } else {
        info.insert(PliroUserNotificationUserInfoItemIDKey, qint64(message->messageID()));
        if (const auto sender = message->sender()) {
            // The flag belongs to the user object itself, which others may hold too, so it is set
            // only around the archiving and then put back to its earlier value.
            const bool was = sender->simplifiedCoding();
            sender->setSimplifiedCoding(true);
            info.insert(PliroUserNotificationUserInfoItemUserDataKey,
                        foundation::KeyedArchiver::archivedData(sender));
            sender->setSimplifiedCoding(was);
        }
    }
    // Set after the branches above, once the map has its item IDs.
    n->setUserInfo(info);
    _scheduleUserNotification(n, true);
}

void PliroUserNotificationCenter::scheduleNotificationForNewFollowersCount(
    int64_t count, const std::shared_ptr<PliroAccount> &account) {
    // The count is used as given, even zero or less, so the caller decides whether there is news.
    if (!account || !(account->notificationOptions() & kFollowersBit)) return;
    auto n = std::make_shared<desktop::UserNotification>();
    n->setTitle(fill(foundation::localized("You have %d new followers"), {QString::number(count)}));
    n->setInformativeText(foundation::localized("Click here to view it now."));
    // Carries no item ID, since no single follower is meant.
    n->setUserInfo({
        {PliroUserNotificationUserInfoItemTypeKey, int(NewFollowers)},
        {PliroUserNotificationUserInfoAccountUserIDKey, quint64(accountUserID(account))},
    });
    _scheduleUserNotification(n, true);
}

void PliroUserNotificationCenter::_scheduleUserNotification(
    const std::shared_ptr<desktop::UserNotification> &notification, bool playSound) {
    if (!notification) return;
    // The sound has to be set before delivery; without it the notification keeps whatever sound it
    // came with.
    if (playSound) notification->setSoundName(desktop::UserNotification::defaultSoundName());
    // With no desktop centre the notification is dropped without a log entry.
    if (const auto system = systemCenter()) system->deliver(notification);
}

void PliroUserNotificationCenter::applicationLaunchingFinishedWithNotification(
    const foundation::ObjectRef &) {}

void PliroUserNotificationCenter::userNotificationCenterDidActivateNotification(
    const std::shared_ptr<desktop::UserNotification> &n) {
    if (!n) return;
    QVariantMap info;
    bool ok = false;
    // A missing or non-numeric value leaves ok false, and the activation is then posted without an
    // account.
    const uint64_t id = n->userInfo().value(PliroUserNotificationUserInfoAccountUserIDKey).toULongLong(&ok);
    if (ok && id != 0) {
        // Looked up at activation time, since the account may have been removed after the
        // notification was delivered.
        const auto account = Pliro::sharedPliro()->accountWithUserID(id);
        if (!account) return;
        info.insert(PliroUserNotificationCenterUserInfoAccountKey, foundation::toVariant(account));
    }
    // The notification itself goes along, so that the receiver can read the item type and IDs from
    // its user info.
    info.insert(PliroUserNotificationCenterUserInfoNSUserNotificationKey, foundation::toVariant(n));
    foundation::NotificationCenter::defaultCenter().post(
        PliroUserNotificationCenterActivatedNotificationNotification, shared_from_this(), info);
}

bool PliroUserNotificationCenter::userNotificationCenterShouldPresentNotification(
    const std::shared_ptr<desktop::UserNotification> &n) const {
    // A missing flag converts to false. The scheduling methods here do not set it, so their
    // notifications do not show while the program is frontmost.
    return n && n->userInfo().value(PliroUserNotificationCenterUserInfoImportantFlagKey).toBool();
}
