#include "PliroAPI+UserMethods.h"

#include "Log.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroAccountRemoval.h"
#include "PliroExpandedURL.h"
#include "PliroHTTPRequest.h"
#include "PliroRequestError.h"
#include "PliroUnread.h"
#include "PliroUser.h"
#include "ServiceSettings.h"

#include <QJsonObject>
#include <QSet>
#include <QVariantMap>

#include <algorithm>

using foundation::ObjectRef;
using foundation::ParameterList;

#define PLIRO_STEP(op, info) api().responseStep(&PliroAPIUserMethods::op, QStringLiteral(#op), (info))
#define PLIRO_UNIMPLEMENTED()                                                                                \
    foundation::log(QStringLiteral("[Warning - Pliro SDK] A Unimplemented Method Has Been Called. In "       \
                                   "File:%1 , Line:%2.")                                                     \
                        .arg(QString::fromUtf8(__FILE__))                                                    \
                        .arg(__LINE__))

namespace {

const QString kUnreadCountPath = QStringLiteral("2/remind/unread_count.json");
const QString kSetCountPath = QStringLiteral("2/remind/set_count.json");

uint64_t accountUserID(const std::shared_ptr<PliroAccount> &account) {
    return account && account->user() ? account->user()->userID() : 0;
}

QString resetTypeName(uint64_t type) {
    switch (type) {
    case 1:
        return QStringLiteral("cmt");
    case 2:
        return QStringLiteral("mention_status");
    case 3:
        return QStringLiteral("dm");
    case 4:
        return QStringLiteral("follower");
    case 5:
        return QStringLiteral("mention_cmt");
    default:
        return QString();
    }
}

} // namespace

PliroAPI &PliroAPIUserMethods::api() {
    return static_cast<PliroAPI &>(*this);
}

// --- users and friendships -----------------------------------------------------------------

void PliroAPIUserMethods::verifyCredentials() {
    api().GET(QStringLiteral("account/get_uid.json"), {}, PLIRO_STEP(myUserIDResponse, nullptr));
}

void PliroAPIUserMethods::myUserIDResponse(const ObjectRef &result, const ObjectRef &) {
    if (auto account = api().authenticateWithAccount()) account->setTokenExpired(false);
    const QJsonValue uid = PliroAPI::jsonValue(result).toObject().value(QStringLiteral("uid"));
    QString uidText;
    if (uid.isDouble()) {
        const qint64 number = uid.toInteger();
        if (number > 0) uidText = QString::number(number);
    } else if (uid.isString() && !uid.toString().isEmpty()) {
        bool ok = false;
        const uint64_t number = uid.toString().toULongLong(&ok);
        if (ok && number > 0) uidText = QString::number(number);
    }
    if (uidText.isEmpty()) {
        api().deliverRequestError(std::make_shared<PliroRequestError>(
            PliroRequestError::kDomain, 0,
            QStringLiteral("The service did not say which user the account belongs to.")));
        return;
    }
    api().GET(QStringLiteral("users/show.json"), ParameterList{{QStringLiteral("uid"), uidText}},
              PLIRO_STEP(verifyCredentialsResponse, nullptr));
}

void PliroAPIUserMethods::verifyCredentialsResponse(const ObjectRef &result, const ObjectRef &) {
    PliroModel::parseObjectWithJSONDocument<PliroUser>(
        PliroAPI::jsonDocument(result), api().authenticateWithAccount(), QString(), api().responseCallback());
}

void PliroAPIUserMethods::userWithID(uint64_t userID) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("user_id"), userID);
    api().GET(QStringLiteral("users/show.json"), p, PLIRO_STEP(userResponse, nullptr));
}

void PliroAPIUserMethods::userWithUsername(const QString &screenName) {
    api().GET(QStringLiteral("users/show.json"), ParameterList{{QStringLiteral("screen_name"), screenName}},
              PLIRO_STEP(userResponse, nullptr));
}

void PliroAPIUserMethods::updateRemark(const QString &remark, uint64_t forUserID) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("uid"), forUserID);
    p.append(QStringLiteral("remark"), remark.isNull() ? QStringLiteral("") : remark);
    api().POST(QStringLiteral("friendships/remark/update.json"), p, PLIRO_STEP(userResponse, nullptr));
}

void PliroAPIUserMethods::followUserID(uint64_t userID) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("uid"), userID);
    api().POST(QStringLiteral("friendships/create.json"), p, PLIRO_STEP(userResponse, nullptr));
}

void PliroAPIUserMethods::unfollowUserID(uint64_t userID) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("uid"), userID);
    api().POST(QStringLiteral("friendships/destroy.json"), p, PLIRO_STEP(userResponse, nullptr));
}

void PliroAPIUserMethods::followUsername(const QString &screenName) {
    api().POST(QStringLiteral("friendships/create.json"),
               ParameterList{{QStringLiteral("screen_name"), screenName}}, PLIRO_STEP(userResponse, nullptr));
}

void PliroAPIUserMethods::unfollowUsername(const QString &screenName) {
    api().POST(QStringLiteral("friendships/destroy.json"),
               ParameterList{{QStringLiteral("screen_name"), screenName}}, PLIRO_STEP(userResponse, nullptr));
}

void PliroAPIUserMethods::lookupRelationships(uint64_t userID) {
    this->userID(accountUserID(api().authenticateWithAccount()), userID);
}

void PliroAPIUserMethods::userID(uint64_t sourceUserID, uint64_t followsUserID) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("source_id"), sourceUserID);
    p.appendUnsigned(QStringLiteral("target_id"), followsUserID);
    api().GET(QStringLiteral("friendships/show.json"), p, PLIRO_STEP(friendshipExists, nullptr));
}

void PliroAPIUserMethods::followersForUserID(uint64_t userID, uint64_t cursor) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("uid"), userID);
    p.appendUnsigned(QStringLiteral("cursor"), cursor);
    p.append(QStringLiteral("count"), QStringLiteral("200"));
    api().GET(QStringLiteral("friendships/followers.json"), p, userlistCallbackWithCursor(cursor));
}

void PliroAPIUserMethods::friendsForUserID(uint64_t userID, uint64_t cursor) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("uid"), userID);
    p.appendUnsigned(QStringLiteral("cursor"), cursor);
    p.append(QStringLiteral("count"), QStringLiteral("200"));
    api().GET(QStringLiteral("friendships/friends.json"), p, userlistCallbackWithCursor(cursor));
}

void PliroAPIUserMethods::followersForUsername(const QString &screenName, uint64_t cursor) {
    ParameterList p{{QStringLiteral("screen_name"), screenName}};
    p.appendUnsigned(QStringLiteral("cursor"), cursor);
    p.append(QStringLiteral("count"), QStringLiteral("200"));
    api().GET(QStringLiteral("friendships/followers.json"), p, userlistCallbackWithCursor(cursor));
}

void PliroAPIUserMethods::friendsForUsername(const QString &screenName, uint64_t cursor) {
    ParameterList p{{QStringLiteral("screen_name"), screenName}};
    p.appendUnsigned(QStringLiteral("cursor"), cursor);
    p.append(QStringLiteral("count"), QStringLiteral("200"));
    api().GET(QStringLiteral("friendships/friends.json"), p, userlistCallbackWithCursor(cursor));
}

void PliroAPIUserMethods::bilateralFriendsForUserID(uint64_t userID, int64_t count, int64_t page) {
    ParameterList p;
    p.appendUnsigned(QStringLiteral("uid"), userID);
    p.append(QStringLiteral("count"), std::clamp<int64_t>(count, 0, 200));
    p.append(QStringLiteral("page"), page <= 0 ? int64_t(1) : page);
    api().GET(QStringLiteral("friendships/friends/bilateral.json"), p, userlistResponseCallback());
}

void PliroAPIUserMethods::usersWithKeyword(const QString &keyword, int64_t page) {
    ParameterList p{{QStringLiteral("q"), keyword}};
    p.append(QStringLiteral("page"), page);
    p.append(QStringLiteral("count"), int64_t(20));
    api().GET(QStringLiteral("search/users.json"), p, userlistResponseCallback());
}

void PliroAPIUserMethods::userMentionSuggestionsWithKeyword(const QString &keyword) {
    const QString asked = keyword.isNull() ? QStringLiteral("") : keyword;
    ParameterList p{{QStringLiteral("q"), asked}, {QStringLiteral("type"), QStringLiteral("0")}};
    api().GET(QStringLiteral("search/suggestions/at_users.json"), p,
              PLIRO_STEP(userMentionSuggestionsResponse, foundation::Box<QVariantMap>::make(QVariantMap{
                                                             {QStringLiteral("keyword"), asked}})));
}

void PliroAPIUserMethods::friendshipForSourceUserID(uint64_t, uint64_t) {
    PLIRO_UNIMPLEMENTED();
}

void PliroAPIUserMethods::friendshipForSourceUsername(const QString &, const QString &) {
    PLIRO_UNIMPLEMENTED();
}

void PliroAPIUserMethods::friendshipInfo(const ObjectRef &, const ObjectRef &) {
    PLIRO_UNIMPLEMENTED();
}

PliroCallbackRef PliroAPIUserMethods::friendshipInfoCallback() {
    return PLIRO_STEP(friendshipInfo, nullptr);
}

// --- unread counters ---------------------------------------------------------------------------

void PliroAPIUserMethods::sendToRemindHost(const QString &path, const QString &method, const QString &key,
                                           const QString &value, PliroCallbackRef callback) {
    const QUrl url = foundation::ServiceSettings::current()->remindRoot().resolved(QUrl(path));
    PliroHTTPRequestRef request = PliroHTTPRequest::requestWithURL(url);
    request->setMethod(method);
    request->setParameters(ParameterList{{key, value}});
    // The remind host takes the ordinary token, even from a privileged call object.
    const auto account = api().authenticateWithAccount();
    request->setOAuth2Token(account ? account->oAuth2Token() : QString());
    request->setResponseCallback(std::move(callback));
    PliroAccountRemoval::send(account.get(), request);
}

void PliroAPIUserMethods::unreadCountSinceID(uint64_t) {
    sendToRemindHost(kUnreadCountPath, QStringLiteral("GET"), QStringLiteral("uid"),
                     QString::number(accountUserID(api().authenticateWithAccount())),
                     // Routed like any call: logged, tested for expiry, errors to the caller.
                     api().errorlessCallbackWithCallback(PLIRO_STEP(unreadCountResponse, nullptr)));
}

void PliroAPIUserMethods::unreadCount() {
    unreadCountSinceID(0);
}

void PliroAPIUserMethods::resetUnreadWithType(uint64_t type) {
    const QString name = resetTypeName(type);
    if (name.isNull()) return;
    // Straight to the reset step, success or failure alike: never logged, never an expiry.
    sendToRemindHost(kSetCountPath, QStringLiteral("POST"), QStringLiteral("type"), name,
                     PLIRO_STEP(resetUnreadResponse, nullptr));
}

void PliroAPIUserMethods::unreadCountResponse(const ObjectRef &result, const ObjectRef &) {
    PliroModel::parseObjectWithJSONDocument<PliroUnread>(
        PliroAPI::jsonDocument(result), api().authenticateWithAccount(), QString(), api().responseCallback());
}

void PliroAPIUserMethods::resetUnreadResponse(const ObjectRef &, const ObjectRef &) {
    // The caller's callback is dropped without firing.
    if (auto caller = api().responseCallback()) caller->dissociateTarget();
}

// --- short links -----------------------------------------------------------------------------

void PliroAPIUserMethods::expandShortURLs(const QStringList &shortURLs) {
    ParameterList p;
    QSet<QString> seen;
    for (const QString &link : shortURLs) {
        if (seen.contains(link)) continue;
        seen.insert(link);
        p.append(QStringLiteral("url_short"), link);
    }
    if (p.isEmpty()) return;
    const auto account = api().authenticateWithAccount();
    PliroCallbackRef caller = api().responseCallback();
    api().GET(QStringLiteral("short_url/expand.json"), p,
              PliroCallbackForBlock([account, caller](const ObjectRef &result, const ObjectRef &) {
                  PliroModel::parseObjectsWithJSONDocument<PliroExpandedURL>(PliroAPI::jsonDocument(result),
                                                                             account, QString(), caller);
              }));
}

// --- response steps --------------------------------------------------------------------------

void PliroAPIUserMethods::userResponse(const ObjectRef &result, const ObjectRef &) {
    PliroModel::parseObjectWithJSONDocument<PliroUser>(
        PliroAPI::jsonDocument(result), api().authenticateWithAccount(), QString(), api().responseCallback());
}

void PliroAPIUserMethods::userlistResponse(const ObjectRef &result, const ObjectRef &) {
    PliroModel::parseObjectsWithJSONDocument<PliroUser>(
        PliroAPI::jsonDocument(result), api().authenticateWithAccount(), QString(), api().responseCallback());
}

PliroCallbackRef PliroAPIUserMethods::userlistResponseCallback() {
    return PLIRO_STEP(userlistResponse, nullptr);
}

PliroCallbackRef PliroAPIUserMethods::userlistCallbackWithCursor(uint64_t) {
    return userlistResponseCallback();
}

void PliroAPIUserMethods::friendshipExists(const ObjectRef &result, const ObjectRef &) {
    const QJsonValue target = PliroAPI::jsonValue(result).toObject().value(QStringLiteral("target"));
    if (auto caller = api().responseCallback())
        caller->invoke(foundation::Box<QJsonValue>::make(target.isUndefined() ? QJsonValue() : target));
}

void PliroAPIUserMethods::userMentionSuggestionsResponse(const ObjectRef &result, const ObjectRef &info) {
    QJsonObject answer;
    QString keyword;
    if (auto map = std::dynamic_pointer_cast<foundation::Box<QVariantMap>>(info))
        keyword = map->value().value(QStringLiteral("keyword")).toString();
    answer.insert(QStringLiteral("keyword"), keyword);
    const QJsonValue response = PliroAPI::jsonValue(result);
    if (!response.isNull() && !response.isUndefined()) answer.insert(QStringLiteral("response"), response);
    if (auto caller = api().responseCallback()) caller->invoke(foundation::Box<QJsonValue>::make(answer));
}
