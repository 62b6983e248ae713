/*
 * Builds the requests for reading and writing statuses, comments, favorites, likes and lists, and
 * handles their answers. Timeline-like reads meet in statusesRequest, which adds the paging
 * values; the callback given to it decides which model type the answer is parsed into. Posts check
 * their input first and report a refusal as a request error without sending anything; once
 * answered, they pass through updated, which refreshes the account before telling the caller.
 * Account and callback come from the call object, and trends and lists are taken apart on a
 * background queue but delivered on the main thread.
 */
#include "PliroAPI+StatusMethods.h"

#include "Dispatch.h"
#include "Log.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroComment.h"
#include "PliroComposition.h"
#include "PliroDictionaryAdditions.h"
#include "PliroFavoriteStatus.h"
#include "PliroLikeStatus.h"
#include "PliroList.h"
#include "PliroRequestError.h"
#include "PliroStatus.h"
#include "PliroUploadImage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QVariantMap>

using foundation::ObjectRef;
using foundation::ParameterList;

namespace {

// A marker that listStatuses compares against before it builds a request, so it is not sent as a
// list_id.
const QString kFriendCircleListID = QStringLiteral("__friend_circle__");

// Coordinates and search times as the plain decimal rendering of the double.
QString decimal(double value) {
    // The 'f' format avoids exponents and the shortest precision gives just enough digits to read
    // back the same double: 0.00001 becomes "0.00001", not "1e-05", and 1400000000.5 keeps its
    // half.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// The pair 0, 0 means "no location". Latitude 0 with longitude 6.5 sends "0" and "6.5".
void appendLocation(ParameterList &p, double latitude, double longitude) {
    // Both or neither: a point on the equator or the prime meridian still sends both.
    if (latitude != 0 || longitude != 0) {
        p.append(QStringLiteral("lat"), decimal(latitude));
        p.append(QStringLiteral("long"), decimal(longitude));
    }
}

// Boxed so that the number can travel as a step's info object. updated casts it back to exactly
// this box type; any other type fails the cast there and counts as 0.
ObjectRef boxedType(int64_t type) {
    return foundation::Box<int64_t>::make(type);
}

// Read back by rootKeyOf, so the key text and the box type must match in both functions.
ObjectRef rootKeyInfo(const QString &rootKey) {
    return foundation::Box<QVariantMap>::make(QVariantMap{{QStringLiteral("rootKey"), rootKey}});
}

// The info member "rootKey"; null (the class default) when there is none.
QString rootKeyOf(const ObjectRef &info) {
    // The cast gives null both for a missing info and for a box of another type, so steps created
    // with nullptr come out with a null key as well. A key that is present but not a string is
    // treated the same way.
    if (auto map = std::dynamic_pointer_cast<foundation::Box<QVariantMap>>(info)) {
        const QVariant key = map->value().value(QStringLiteral("rootKey"));
        if (key.typeId() == QMetaType::QString) return key.toString();
    }
    return QString();
}

} // namespace

// op must be a method of this class taking a result and an info object. The info is fixed when the
// request is made and reaches the step along with the answer, which is how one step can serve
// several requests.
#define PLIRO_STEP(op, info) api().responseStep(&PliroAPIStatusMethods::op, QStringLiteral(#op), (info))
// A macro and not a function, so that __FILE__ and __LINE__ name the method that was called.
#define PLIRO_UNIMPLEMENTED()                                                                                \
    foundation::log(QStringLiteral("[Warning - Pliro SDK] A Unimplemented Method Has Been Called. In "       \
                                   "File:%1 , Line:%2.")                                                     \
                        .arg(QString::fromUtf8(__FILE__))                                                    \
                        .arg(__LINE__))

PliroAPI &PliroAPIStatusMethods::api() {
    // Valid only because objects of this class exist as the base part of a PliroAPI; nothing
    // checks it at run time.
    return static_cast<PliroAPI &>(*this);
}

void PliroAPIStatusMethods::refusePost(const QString &reason) {
    // The caller learns of a refusal the way it learns of a failed request, so post methods can
    // return right after this call.
    api().deliverRequestError(std::make_shared<PliroRequestError>(PliroRequestError::kDomain, 0, reason));
}

// --- the statuses core ------------------------------------------------------------------

void PliroAPIStatusMethods::statusesRequest(const QString &path, const ParameterList &parameters,
                                            uint64_t sinceID, uint64_t maxID, int64_t page, int64_t count,
                                            PliroCallbackRef callback) {
    // Copied because the caller's list is const; its own parameters stay in front and the paging
    // values follow. since_id and max_id are handed on even when 0, with no test as in the
    // direct-message calls.
    ParameterList p = parameters;
    p.appendUnsigned(QStringLiteral("since_id"), sinceID);
    p.appendUnsigned(QStringLiteral("max_id"), maxID);
    p.append(QStringLiteral("count"), count);
    p.append(QStringLiteral("page"), page);
    api().GET(path, p, std::move(callback));
}

void PliroAPIStatusMethods::statusesRequest(const QString &path, const ParameterList &parameters,
                                            uint64_t sinceID, uint64_t maxID, int64_t count,
                                            PliroCallbackRef callback) {
    // Callers of this form move through a timeline by ID bounds, so the page stays at 1.
    statusesRequest(path, parameters, sinceID, maxID, 1, count, std::move(callback));
}

void PliroAPIStatusMethods::statusesRequest(const QString &path, const ParameterList &parameters,
                                            uint64_t sinceID, uint64_t maxID, int64_t count) {
    // The shortest form also picks the step: the answer is parsed as statuses, with no root key
    // named.
    statusesRequest(path, parameters, sinceID, maxID, 1, count, statusesResponseCallback());
}

PliroCallbackRef PliroAPIStatusMethods::statusesResponseCallback() {
    return PLIRO_STEP(statusesResponse, nullptr);
}

PliroCallbackRef PliroAPIStatusMethods::statusResponseCallback() {
    // This step hands the answer on unparsed, unlike statusesResponse, which builds PliroStatus
    // objects.
    return PLIRO_STEP(statuseResponse, nullptr);
}

PliroCallbackRef PliroAPIStatusMethods::commentResponseCallback() {
    return PLIRO_STEP(commentResponse, nullptr);
}

// --- reading ------------------------------------------------------------------------------

void PliroAPIStatusMethods::friendsTimelineSinceID(uint64_t sinceID, uint64_t maxID, int64_t count) {
    // Names the root key itself instead of leaving it to the class default, which applies when
    // rootKeyOf returns null.
    statusesRequest(QStringLiteral("statuses/friends_timeline.json"), {}, sinceID, maxID, count,
                    PLIRO_STEP(statusesResponse, rootKeyInfo(QStringLiteral("statuses"))));
}

void PliroAPIStatusMethods::mentionsSinceID(uint64_t sinceID, uint64_t maxID, int64_t page, int64_t count) {
    statusesRequest(QStringLiteral("statuses/mentions.json"), {}, sinceID, maxID, page, count,
                    statusesResponseCallback());
}

void PliroAPIStatusMethods::commentMentionsSinceID(uint64_t sinceID, uint64_t maxID, int64_t page,
                                                   int64_t count) {
    // The paging core knows nothing of the answer's type. This step is what makes the result
    // comments and not statuses.
    statusesRequest(QStringLiteral("comments/mentions.json"), {}, sinceID, maxID, page, count,
                    PLIRO_STEP(commentsResponse, nullptr));
}

void PliroAPIStatusMethods::commentsTimelineSinceID(uint64_t sinceID, uint64_t maxID, int64_t page,
                                                    int64_t count) {
    statusesRequest(QStringLiteral("comments/timeline.json"), {}, sinceID, maxID, page, count,
                    PLIRO_STEP(commentsResponse, nullptr));
}

void PliroAPIStatusMethods::commentsToMeSinceID(uint64_t sinceID, uint64_t maxID, int64_t page,
                                                int64_t count) {
    statusesRequest(QStringLiteral("comments/to_me.json"), {}, sinceID, maxID, page, count,
                    PLIRO_STEP(commentsResponse, nullptr));
}

void PliroAPIStatusMethods::commentsByMeSinceID(uint64_t sinceID, uint64_t maxID, int64_t page,
                                                int64_t count) {
    statusesRequest(QStringLiteral("comments/by_me.json"), {}, sinceID, maxID, page, count,
                    PLIRO_STEP(commentsResponse, nullptr));
}

void PliroAPIStatusMethods::userTimelineForUsername(const QString &screenName, uint64_t sinceID,
                                                    uint64_t maxID, int64_t count) {
    // A null name ends the call with no request and no callback, whereas the post methods report a
    // refusal. An empty name that is not null goes on.
    if (screenName.isNull()) return;
    statusesRequest(QStringLiteral("statuses/user_timeline.json"),
                    ParameterList{{QStringLiteral("screen_name"), screenName}}, sinceID, maxID, count);
}

void PliroAPIStatusMethods::userTimelineForUserID(uint64_t userID, uint64_t sinceID, uint64_t maxID,
                                                  int64_t count) {
    ParameterList p;
    // Same path as the lookup by name; only the parameter that identifies the user differs.
    p.appendUnsigned(QStringLiteral("user_id"), userID);
    statusesRequest(QStringLiteral("statuses/user_timeline.json"), p, sinceID, maxID, count);
}

void PliroAPIStatusMethods::repliesForStatusID(uint64_t statusID, uint64_t sinceID, uint64_t maxID,
                                               int64_t count) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("id"), statusID);
    statusesRequest(QStringLiteral("comments/show.json"), p, sinceID, maxID, count,
                    PLIRO_STEP(commentsResponse, nullptr));
}

void PliroAPIStatusMethods::repliesForStatusID(uint64_t statusID, int64_t page, int64_t count) {
    // This overload has three arguments and walks by page; the one with four walks by ID bounds
    // and uses another path. With 0 for both bounds, page and count alone choose the slice: page 2
    // with a count of 20 asks for the second twenty.
    ParameterList p;
    p.appendUnsigned(QStringLiteral("id"), statusID);
    statusesRequest(QStringLiteral("statuses/comments.json"), p, 0, 0, page, count,
                    PLIRO_STEP(commentsResponse, nullptr));
}

void PliroAPIStatusMethods::repostsForStatusID(uint64_t statusID, uint64_t sinceID, uint64_t maxID,
                                               int64_t count) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("id"), statusID);
    // Reposts are statuses themselves, so the status step serves here too, with the root key set
    // to "reposts".
    statusesRequest(QStringLiteral("statuses/repost_timeline.json"), p, sinceID, maxID, count,
                    PLIRO_STEP(statusesResponse, rootKeyInfo(QStringLiteral("reposts"))));
}

void PliroAPIStatusMethods::commentWithID(uint64_t commentID) {
    ParameterList p;
    // The path takes a batch of IDs and gets a single one here; the answer still goes through the
    // array parser.
    p.appendUnsigned(QStringLiteral("cids"), commentID);
    api().GET(QStringLiteral("comments/show_batch.json"), p, PLIRO_STEP(commentArrayResponse, nullptr));
}

void PliroAPIStatusMethods::favoritesForPage(int64_t page, int64_t count) {
    // Favorites have no ID bounds, so this bypasses statusesRequest, which would add since_id and
    // max_id.
    ParameterList p;
    p.append(QStringLiteral("page"), page);
    p.append(QStringLiteral("count"), count);
    api().GET(QStringLiteral("favorites.json"), p, PLIRO_STEP(favoritesResponse, nullptr));
}

void PliroAPIStatusMethods::likeListForStautsID(uint64_t statusID, int64_t page, int64_t count) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("id"), statusID);
    p.append(QStringLiteral("count"), count);
    p.append(QStringLiteral("page"), page);
    // Account and callback are fetched now and captured by value. The block therefore does not
    // touch the call object when the answer arrives, whereas the member steps ask it for both at
    // that time.
    PliroAPI &self = api();
    auto account = self.authenticateWithAccount();
    PliroCallbackRef caller = self.responseCallback();
    self.GET(QStringLiteral("attitudes/show.json"), p,
             PliroCallbackForBlock([account, caller](const ObjectRef &result, const ObjectRef &) {
                 PliroModel::parseObjectsWithJSONDocument<PliroLikeStatus>(PliroAPI::jsonDocument(result),
                                                                           account, QString(), caller);
             }));
}

void PliroAPIStatusMethods::trendStatusesWithTrend(const QString &topic, int64_t page, int64_t count) {
    // Topic searches are walked by page alone, so both ID bounds are 0.
    statusesRequest(QStringLiteral("search/topics.json"), ParameterList{{QStringLiteral("q"), topic}}, 0, 0,
                    page, count, statusesResponseCallback());
}

void PliroAPIStatusMethods::statusesWithKeyword(const QString &keyword, double startTime, double endTime,
                                                int64_t count) {
    // Built without statusesRequest so that unset values stay out of the request: with both times
    // and the count at 0, only q is sent. Each time is tested on its own, so a search may be open
    // at either end.
    ParameterList p{{QStringLiteral("q"), keyword}};
    if (startTime != 0) p.append(QStringLiteral("starttime"), decimal(startTime));
    if (endTime != 0) p.append(QStringLiteral("endtime"), decimal(endTime));
    if (count != 0) p.append(QStringLiteral("count"), count);
    api().GET(QStringLiteral("search/statuses.json"), p, statusesResponseCallback());
}

void PliroAPIStatusMethods::trendsInHourly() {
    api().GET(QStringLiteral("trends/hourly.json"), {}, PLIRO_STEP(trendsResponse, nullptr));
}

void PliroAPIStatusMethods::lists() {
    api().GET(QStringLiteral("friendships/groups.json"), {}, PLIRO_STEP(listsResponse, nullptr));
}

void PliroAPIStatusMethods::listStatuses(const QString &listID, uint64_t sinceID, uint64_t maxID,
                                         int64_t count, int64_t page) {
    // The friend circle is no group of the service and has a path of its own. That call takes ID
    // bounds and a count but no page.
    if (listID == kFriendCircleListID) {
        friendCircleTimelineSinceID(sinceID, maxID, count);
        return;
    }
    statusesRequest(QStringLiteral("friendships/groups/timeline.json"),
                    ParameterList{{QStringLiteral("list_id"), listID}}, sinceID, maxID, page, count,
                    statusesResponseCallback());
}

void PliroAPIStatusMethods::friendCircleTimelineSinceID(uint64_t sinceID, uint64_t maxID, int64_t count) {
    statusesRequest(QStringLiteral("statuses/bilateral_timeline.json"),
                    ParameterList{{QStringLiteral("feature"), QStringLiteral("1")}}, sinceID, maxID, count);
}

// --- writing --------------------------------------------------------------------------------

void PliroAPIStatusMethods::favoriteStatusID(uint64_t statusID) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("id"), statusID);
    // Creating and destroying a favorite share one step, which passes the raw answer to the
    // caller; no timeline is refreshed.
    api().POST(QStringLiteral("favorites/create.json"), p, PLIRO_STEP(favoriteActionResponse, nullptr));
}

void PliroAPIStatusMethods::unfavoriteStatusID(uint64_t statusID) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("id"), statusID);
    api().POST(QStringLiteral("favorites/destroy.json"), p, PLIRO_STEP(favoriteActionResponse, nullptr));
}

void PliroAPIStatusMethods::likeStatusID(uint64_t statusID) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("id"), statusID);
    p.append(QStringLiteral("attitude"), QStringLiteral("heart"));
    api().POST(QStringLiteral("attitudes/create.json"), p, likeActionCallback());
}

void PliroAPIStatusMethods::unlikeStatusID(uint64_t statusID) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("id"), statusID);
    p.append(QStringLiteral("attitude"), QStringLiteral("heart"));
    api().POST(QStringLiteral("attitudes/destroy.json"), p, likeActionCallback());
}

PliroCallbackRef PliroAPIStatusMethods::likeActionCallback() {
    // Taken out of the call object first, so the block holds the callback alone and depends on
    // nothing else. It may be null, hence the test before invoking.
    PliroCallbackRef caller = api().responseCallback();
    return PliroCallbackForBlock([caller](const ObjectRef &result, const ObjectRef &) {
        if (caller) caller->invoke(result);
    });
}

void PliroAPIStatusMethods::repost(const QString &text, uint64_t repostingID, bool shouldComment) {
    // Only a null text is refused. An empty one that is not null passes and is sent as an empty
    // status.
    if (text.isNull()) return refusePost(QStringLiteral("Nothing to post: the repost has no text."));
    ParameterList p{{QStringLiteral("status"), text}};
    p.appendUnsigned(QStringLiteral("id"), repostingID);
    p.append(QStringLiteral("is_comment"), int64_t(shouldComment ? 1 : 0));
    // The boxed 0 is the timeline type that updated hands to refreshTimelineForType; comments pass
    // 1 instead.
    api().POST(QStringLiteral("statuses/repost.json"), p, PLIRO_STEP(updated, boxedType(0)));
}

void PliroAPIStatusMethods::update(const QString &text, uint64_t inRetweetStatusID) {
    // inRetweetStatusID is the status being reposted. A null text is refused inside repost.
    repost(text, inRetweetStatusID, false);
}

void PliroAPIStatusMethods::update(const QString &text, const QByteArray &imageData, double latitude,
                                   double longitude) {
    if (text.isNull()) return refusePost(QStringLiteral("Nothing to post: the status has no text."));
    ParameterList p{{QStringLiteral("status"), text}};
    appendLocation(p, latitude, longitude);
    // Tests for null, not for empty: picture data of zero length that is not null still takes the
    // upload path. The bytes go in a separate argument from the text parameters.
    if (imageData.isNull()) {
        api().POST(QStringLiteral("statuses/update.json"), p, PLIRO_STEP(updated, boxedType(0)));
    } else {
        api().POST(QStringLiteral("statuses/upload.json"), p, {{QStringLiteral("pic"), imageData}},
                   PLIRO_STEP(updated, boxedType(0)));
    }
}

void PliroAPIStatusMethods::update(const QString &text, const QStringList &imageIDs, double latitude,
                                   double longitude) {
    if (text.isNull()) return refusePost(QStringLiteral("Nothing to post: the status has no text."));
    // The null QByteArray selects the picture overload and its path without a picture. The text
    // was checked first, so that overload does not refuse it again.
    if (imageIDs.isEmpty()) return update(text, QByteArray(), latitude, longitude);
    ParameterList p{{QStringLiteral("status"), text}};
    appendLocation(p, latitude, longitude);
    // The IDs go in one parameter in list order: "a1" and "b2" become "a1,b2".
    p.append(QStringLiteral("pic_id"), imageIDs.join(QLatin1Char(',')));
    api().POST(QStringLiteral("statuses/upload_url_text.json"), p, PLIRO_STEP(updated, boxedType(0)));
}

void PliroAPIStatusMethods::updateWithComposition(const std::shared_ptr<PliroComposition> &composition) {
    if (!composition) return refusePost(QStringLiteral("Nothing to post."));
    const auto images = composition->uploadImages();
    // With no picture or one, the bytes travel in the post itself, so the upload state does not
    // matter. From two on, pictures are referred to by ID and must have been uploaded before.
    if (images.size() < 2) {
        const QByteArray data =
            images.empty() || !images.front() ? QByteArray() : images.front()->imageData();
        update(composition->text(), data, composition->latitude(), composition->longitude());
        return;
    }
    QStringList ids;
    for (const auto &image : images) {
        // Posting does not wait for uploads: a picture without its ID would be
        // dropped from the post without a word, so the post is refused instead.
        if (!image || !image->uploaded()) {
            // The first picture that is not ready decides the message. An empty slot counts as one
            // that could not be uploaded, since there is nothing to wait for.
            const bool uploading = image && image->uploading();
            return refusePost(uploading ? QStringLiteral("A picture is still uploading. Send again once "
                                                         "all pictures have uploaded.")
                                        : QStringLiteral("A picture could not be uploaded. Remove it or try "
                                                         "its upload again."));
        }
        ids.append(image->pictureID());
    }
    // Reached only when each picture has uploaded, so the IDs match the composition's pictures in
    // number and order.
    update(composition->text(), ids, composition->latitude(), composition->longitude());
}

void PliroAPIStatusMethods::reply(const QString &text, uint64_t toStatusID, uint64_t toCommentID) {
    // Checked before anything is built; the refusal reaches the caller as a request error.
    if (text.isNull()) return refusePost(QStringLiteral("Nothing to post: the comment has no text."));
    ParameterList p{{QStringLiteral("comment"), text}};
    p.appendUnsigned(QStringLiteral("id"), toStatusID);
    p.appendUnsigned(QStringLiteral("cid"), toCommentID);
    p.append(QStringLiteral("without_mention"), QStringLiteral("1"));
    // The comment ID picks the path: status 50 with comment 0 goes to create.json, status 50 with
    // comment 9 to reply.json. Both carry id and cid, so cid is 0 in the first case. The boxed 1
    // tells updated which timeline to refresh.
    api().POST(toCommentID != 0 ? QStringLiteral("comments/reply.json")
                                : QStringLiteral("comments/create.json"),
               p, PLIRO_STEP(updated, boxedType(1)));
}

void PliroAPIStatusMethods::destoryStatus(uint64_t statusID) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("id"), statusID);
    // The caller gets the raw answer. No refresh follows, as this does not go through updated.
    api().POST(QStringLiteral("statuses/destroy.json"), p, statusResponseCallback());
}

void PliroAPIStatusMethods::destoryComment(uint64_t commentID) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("cid"), commentID);
    api().POST(QStringLiteral("comments/destroy.json"), p, commentResponseCallback());
}

void PliroAPIStatusMethods::uploadImageWithData(const QByteArray &data) {
    // The caller's own callback is handed over with no step between, so the upload's answer
    // reaches it unparsed and no timeline is refreshed.
    api().POST(QStringLiteral("statuses/upload_pic.json"), {}, {{QStringLiteral("pic"), data}},
               api().responseCallback());
}

void PliroAPIStatusMethods::commentConversationWithCommentID(uint64_t) {
    PLIRO_UNIMPLEMENTED();
}

void PliroAPIStatusMethods::hotStatusesForPage(int64_t) {
    PLIRO_UNIMPLEMENTED();
}

// --- response steps ---------------------------------------------------------------------------

void PliroAPIStatusMethods::statusesResponse(const ObjectRef &result, const ObjectRef &info) {
    // The root key comes from the info set when the request was made: "statuses" for the friends
    // timeline, "reposts" for reposts, null for requests that named none. Account and callback are
    // read from the call object when this step runs.
    PliroModel::parseObjectsWithJSONDocument<PliroStatus>(PliroAPI::jsonDocument(result),
                                                          api().authenticateWithAccount(), rootKeyOf(info),
                                                          api().responseCallback());
}

void PliroAPIStatusMethods::commentsResponse(const ObjectRef &result, const ObjectRef &) {
    // Ignores its info and names no root key, so a rootKeyInfo passed to this step would have no
    // effect.
    PliroModel::parseObjectsWithJSONDocument<PliroComment>(
        PliroAPI::jsonDocument(result), api().authenticateWithAccount(), QString(), api().responseCallback());
}

void PliroAPIStatusMethods::commentArrayResponse(const ObjectRef &result, const ObjectRef &info) {
    // Unlike commentsResponse this one honours a root key in its info. commentWithID passes
    // nullptr, so there the key is null.
    PliroModel::parseObjectsWithJSONDocument<PliroComment>(PliroAPI::jsonDocument(result),
                                                           api().authenticateWithAccount(), rootKeyOf(info),
                                                           api().responseCallback());
}

void PliroAPIStatusMethods::favoritesResponse(const ObjectRef &result, const ObjectRef &) {
    PliroModel::parseObjectsWithJSONDocument<PliroFavoriteStatus>(
        PliroAPI::jsonDocument(result), api().authenticateWithAccount(), QString(), api().responseCallback());
}

void PliroAPIStatusMethods::favoriteActionResponse(const ObjectRef &result, const ObjectRef &) {
    // An operation may have been started without a callback, so it is tested before use.
    if (auto caller = api().responseCallback()) caller->invoke(result);
}

void PliroAPIStatusMethods::statuseResponse(const ObjectRef &result, const ObjectRef &) {
    if (auto caller = api().responseCallback()) caller->invoke(result);
}

void PliroAPIStatusMethods::commentResponse(const ObjectRef &result, const ObjectRef &) {
    if (auto caller = api().responseCallback()) caller->invoke(result);
}

void PliroAPIStatusMethods::updated(const ObjectRef &result, const ObjectRef &info) {
    // The refresh starts before the caller hears of the post.
    if (auto account = api().authenticateWithAccount()) {
        // An info that is missing or of another box type refreshes type 0, the value used for
        // posts and reposts.
        const auto type = std::dynamic_pointer_cast<foundation::Box<int64_t>>(info);
        account->refreshTimelineForType(type ? type->value() : 0);
    }
    // Outside the account test, so the caller hears of the post even when there is no account to
    // refresh.
    if (auto caller = api().responseCallback()) caller->invoke(result);
}

void PliroAPIStatusMethods::trendsResponse(const ObjectRef &result, const ObjectRef &) {
    // JSON value and callback are copied into locals here, so the background work does not reach
    // back to the call object.
    const QJsonValue answer = PliroAPI::jsonValue(result);
    PliroCallbackRef caller = api().responseCallback();
    // mutable lets the callback be moved out of this block further down; in a plain lambda the
    // captured copy is const and the move would only copy it.
    foundation::dispatch::globalAsync([answer, caller]() mutable {
        QStringList topics;
        // Qt's conversions give an empty object or array for a wrong type, so a malformed answer
        // ends as an empty topic list, not as a failure.
        const QJsonObject trends = answer.toObject().value(QStringLiteral("trends")).toObject();
        // The first key: an hourly answer holds one.
        if (!trends.isEmpty()) {
            for (const QJsonValue &entry : trends.begin().value().toArray()) {
                // Entries without a string query are passed over: [{"query":"a"},{"name":"b"}]
                // gives one topic, "a".
                const QJsonValue query = entry.toObject().value(QStringLiteral("query"));
                if (query.isString()) topics.append(query.toString());
            }
        }
        // Boxed before the hop to the main thread, because a callback takes an object reference
        // and not a bare string list.
        auto box = foundation::Box<QStringList>::make(std::move(topics));
        // The caller may hold the last reference to its target: it goes on the main thread.
        foundation::dispatch::mainAsync([box = std::move(box), caller = std::move(caller)] {
            if (caller) caller->invoke(box);
        });
    });
}

void PliroAPIStatusMethods::listsResponse(const ObjectRef &result, const ObjectRef &) {
    const QJsonValue answer = PliroAPI::jsonValue(result);
    PliroCallbackRef caller = api().responseCallback();
    foundation::dispatch::globalAsync([answer, caller]() mutable {
        // Created before the answer is looked at, so the caller gets an empty array and not null
        // when "lists" is absent or no array.
        auto lists = std::make_shared<foundation::ObjectArray>();
        const QJsonValue members = answer.toObject().value(QStringLiteral("lists"));
        if (members.isArray()) {
            for (const QJsonValue &element : members.toArray()) {
                // An element that is no object becomes an empty dictionary, has no idstr and is
                // dropped by the check that follows.
                const QJsonObject dictionary = element.toObject();
                // Its id goes back to the service as list_id: one that names no list is no list.
                if (!PliroDictionaryAdditions::identifierValue(dictionary.value(QStringLiteral("idstr")))) {
                    foundation::log(QStringLiteral("A list without a readable ID was left out."));
                    continue;
                }
                // listWithDictionary may return null; such an entry is dropped too and the rest
                // are still read.
                if (auto list = PliroList::listWithDictionary(dictionary)) lists->append(list);
            }
        }
        // Array and callback are both moved, so the background block keeps no reference and the
        // callback is released on the main thread, as in trendsResponse.
        foundation::dispatch::mainAsync([lists = std::move(lists), caller = std::move(caller)] {
            if (caller) caller->invoke(lists);
        });
    });
}
