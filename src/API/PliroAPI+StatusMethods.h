#pragma once

// The call object's operations on statuses, comments, favourites, likes,
// topics, status search, hourly trends and friend groups, and the posting of a
// finished composition. Each is sent once to a fresh call object; the caller's
// callback receives the result (models, the raw JSON answer, texts or lists) or
// a PliroRequestError, once, on the main thread.
//
// The status and comment lists always send "since_id", "max_id", "count" and
// "page", also when 0; the status search sends its optional values only when
// not 0; the other operations send every parameter they define.

#include "Object.h"
#include "PliroCallback.h"
#include "TextUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class PliroAPI;
class PliroComposition;

class PliroAPIStatusMethods {
public:
    // --- the statuses core ----------------------------------------------------------
    // GET `path` with a copy of `parameters` plus "since_id", "max_id", "count" and "page".
    void statusesRequest(const QString &path, const foundation::ParameterList &parameters, uint64_t sinceID,
                         uint64_t maxID, int64_t page, int64_t count, PliroCallbackRef callback);
    // The same with page 1.
    void statusesRequest(const QString &path, const foundation::ParameterList &parameters, uint64_t sinceID,
                         uint64_t maxID, int64_t count, PliroCallbackRef callback);
    // The same with page 1, parsed as statuses.
    void statusesRequest(const QString &path, const foundation::ParameterList &parameters, uint64_t sinceID,
                         uint64_t maxID, int64_t count);
    PliroCallbackRef statusesResponseCallback();
    PliroCallbackRef statusResponseCallback();
    PliroCallbackRef commentResponseCallback();

    // --- reading (GET) ------------------------------------------------------------------
    void friendsTimelineSinceID(uint64_t sinceID, uint64_t maxID, int64_t count);
    void mentionsSinceID(uint64_t sinceID, uint64_t maxID, int64_t page, int64_t count);
    void commentMentionsSinceID(uint64_t sinceID, uint64_t maxID, int64_t page, int64_t count);
    void commentsTimelineSinceID(uint64_t sinceID, uint64_t maxID, int64_t page, int64_t count);
    void commentsToMeSinceID(uint64_t sinceID, uint64_t maxID, int64_t page, int64_t count);
    void commentsByMeSinceID(uint64_t sinceID, uint64_t maxID, int64_t page, int64_t count);
    // A null name sends nothing, and the callback never fires.
    void userTimelineForUsername(const QString &screenName, uint64_t sinceID, uint64_t maxID, int64_t count);
    void userTimelineForUserID(uint64_t userID, uint64_t sinceID, uint64_t maxID, int64_t count);
    // "comments/show.json".
    void repliesForStatusID(uint64_t statusID, uint64_t sinceID, uint64_t maxID, int64_t count);
    // "statuses/comments.json".
    void repliesForStatusID(uint64_t statusID, int64_t page, int64_t count);
    // Parsed under "reposts".
    void repostsForStatusID(uint64_t statusID, uint64_t sinceID, uint64_t maxID, int64_t count);
    void commentWithID(uint64_t commentID);
    void favoritesForPage(int64_t page, int64_t count);
    // Privileged.
    void likeListForStautsID(uint64_t statusID, int64_t page, int64_t count);
    void trendStatusesWithTrend(const QString &topic, int64_t page, int64_t count);
    // Privileged. Times are sent only when not 0, the count only when not 0.
    void statusesWithKeyword(const QString &keyword, double startTime, double endTime, int64_t count);
    // The topic texts (a boxed QStringList) in answer order.
    void trendsInHourly();
    // An ObjectArray of PliroList, not yet bound to the account.
    void lists();
    // "__friend_circle__" reads the friend circle, page 1.
    void listStatuses(const QString &listID, uint64_t sinceID, uint64_t maxID, int64_t count, int64_t page);
    void friendCircleTimelineSinceID(uint64_t sinceID, uint64_t maxID, int64_t count);

    // --- writing (POST); the raw JSON answer goes to the caller ---------------------------
    void favoriteStatusID(uint64_t statusID);
    void unfavoriteStatusID(uint64_t statusID);
    // Privileged.
    void likeStatusID(uint64_t statusID);
    void unlikeStatusID(uint64_t statusID);
    // The home timeline is refreshed after a successful repost, before the caller hears.
    void repost(const QString &text, uint64_t repostingID, bool shouldComment);
    void update(const QString &text, uint64_t inRetweetStatusID);
    // "statuses/update.json", or "statuses/upload.json" with the picture as part "pic".
    void update(const QString &text, const QByteArray &imageData, double latitude, double longitude);
    // "statuses/upload_url_text.json" with the picture IDs joined by ",".
    void update(const QString &text, const QStringList &imageIDs, double latitude, double longitude);
    // Text, pictures and location of the composition. Two or more pictures go by
    // their IDs; while one of them has none (still uploading, or failed) the post
    // is refused with an error instead of going out without it.
    void updateWithComposition(const std::shared_ptr<PliroComposition> &composition);
    // "comments/reply.json" when the comment ID is not 0, else "comments/create.json".
    void reply(const QString &text, uint64_t toStatusID, uint64_t toCommentID);
    void destoryStatus(uint64_t statusID);
    void destoryComment(uint64_t commentID);
    // Privileged; the caller's callback is the inner callback itself.
    void uploadImageWithData(const QByteArray &data);

    // Not implemented: they write a warning line and send nothing; no callback fires.
    void commentConversationWithCommentID(uint64_t commentID);
    void hotStatusesForPage(int64_t page);

    // --- response steps ---------------------------------------------------------------
    void statusesResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void commentsResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void commentArrayResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void favoritesResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void favoriteActionResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void statuseResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void commentResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    // Info: the refresh type (a boxed int64_t) handed to the account first.
    void updated(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void trendsResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void listsResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    PliroCallbackRef likeActionCallback();

protected:
    PliroAPIStatusMethods() = default;
    ~PliroAPIStatusMethods() = default;

private:
    PliroAPI &api();
    // The refusal of a post that cannot go out as asked.
    void refusePost(const QString &reason);
};
