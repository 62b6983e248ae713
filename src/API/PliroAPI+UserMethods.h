#pragma once

// The call object's operations on users and friendships, the unread counters of
// the remind host and the expansion of short links. Each is sent once to a
// fresh call object; the caller's callback receives the result or a
// PliroRequestError, once, on the main thread (the counter resets excepted:
// their callback never fires).

#include "Object.h"
#include "PliroCallback.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class PliroAPI;

class PliroAPIUserMethods {
public:
    // --- users and friendships --------------------------------------------------------
    // "account/get_uid.json", then "users/show.json" for that uid on this call
    // object: one PliroUser. The first success clears the account's tokenExpired.
    void verifyCredentials();
    void userWithID(uint64_t userID);
    // The name is required.
    void userWithUsername(const QString &screenName);
    // A null remark is sent as empty text.
    void updateRemark(const QString &remark, uint64_t forUserID);
    void followUserID(uint64_t userID);
    void unfollowUserID(uint64_t userID);
    void followUsername(const QString &screenName);
    void unfollowUsername(const QString &screenName);
    // The answer's "target" (a boxed QJsonValue) between the account's user and `userID`.
    void lookupRelationships(uint64_t userID);
    void userID(uint64_t sourceUserID, uint64_t followsUserID);
    // 200 a page; the result's server metadata carries "next_cursor" and "total_number".
    void followersForUserID(uint64_t userID, uint64_t cursor);
    void friendsForUserID(uint64_t userID, uint64_t cursor);
    void followersForUsername(const QString &screenName, uint64_t cursor);
    void friendsForUsername(const QString &screenName, uint64_t cursor);
    // Count clamped to 0..200; a page of 0 or less asks for page 1.
    void bilateralFriendsForUserID(uint64_t userID, int64_t count, int64_t page);
    // Privileged. The keyword is required; 20 a page.
    void usersWithKeyword(const QString &keyword, int64_t page);
    // {"keyword": the keyword asked for, "response": the raw answer} as a boxed QJsonValue.
    void userMentionSuggestionsWithKeyword(const QString &keyword);

    // Not implemented: they write a warning line and send nothing; no callback fires.
    void friendshipForSourceUserID(uint64_t sourceUserID, uint64_t targetUserID);
    void friendshipForSourceUsername(const QString &sourceUsername, const QString &targetUsername);
    void friendshipInfo(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    PliroCallbackRef friendshipInfoCallback();

    // --- unread counters (absolute URLs on the remind host, always the ordinary token) ----
    // One PliroUnread for the account's user; the since ID is not sent.
    void unreadCountSinceID(uint64_t sinceID);
    void unreadCount();
    // 1 "cmt", 2 "mention_status", 3 "dm", 4 "follower", 5 "mention_cmt"; other
    // types send nothing. The callback never fires; failures are not logged.
    void resetUnreadWithType(uint64_t type);

    // --- short links ------------------------------------------------------------------
    // One "url_short" per distinct link; an empty set sends nothing (no callback).
    void expandShortURLs(const QStringList &shortURLs);

    // --- response steps -----------------------------------------------------------------
    void userResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void verifyCredentialsResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void userlistResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    PliroCallbackRef userlistResponseCallback();
    PliroCallbackRef userlistCallbackWithCursor(uint64_t cursor);
    void friendshipExists(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void myUserIDResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void userMentionSuggestionsResponse(const foundation::ObjectRef &result,
                                        const foundation::ObjectRef &info);
    void unreadCountResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void resetUnreadResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);

protected:
    PliroAPIUserMethods() = default;
    ~PliroAPIUserMethods() = default;

private:
    PliroAPI &api();
    void sendToRemindHost(const QString &path, const QString &method, const QString &key,
                          const QString &value, PliroCallbackRef callback);
};
