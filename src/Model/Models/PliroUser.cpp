#include "PliroUser.h"

#include "ClassRegistry.h"
#include "PliroAccount.h"
#include "PliroDictionaryAdditions.h"
#include "PliroStatus.h"

PLIRO_MODEL_CLASS_IMPL(PliroUser);

using R = PliroDictionaryAdditions;

bool PliroUser::updateWithJSONDictionary(const QJsonObject &d) {
    if (!PliroModel::updateWithJSONDictionary(d)) return false;
    const QString empty(QLatin1String(""));
    userID_ = uint64_t(R::longlongForKey(d, "id", 0));
    screenName_ = R::stringForKey(d, "screen_name", empty);
    name_ = R::stringForKey(d, "name", empty);
    remark_ = R::stringForKey(d, "remark", QString());
    province_ = empty;
    city_ = empty;
    location_ = R::stringForKey(d, "location", empty);
    description_ = R::stringForKey(d, "description", empty);
    url_ = R::stringForKey(d, "url", empty);
    profileImageUrl_ = R::stringForKey(d, "profile_image_url", empty);
    profileLargeImageUrl_ = R::stringForKey(d, "avatar_large", QString());
    domain_ = R::stringForKey(d, "domain", empty);
    const QString gender = R::stringForKey(d, "gender", QString());
    gender_ = gender == u"m" ? 1 : gender == u"f" ? 2 : 0;
    followersCount_ = R::intForKey(d, "followers_count", 0);
    friendsCount_ = R::intForKey(d, "friends_count", 0);
    statusesCount_ = R::intForKey(d, "statuses_count", 0);
    favouritesCount_ = R::intForKey(d, "favourites_count", 0);
    createAt_ = R::timeForKey(d, "create_at", 0);
    following_ = R::boolForKey(d, "following", false);
    followMe_ = R::boolForKey(d, "follow_me", false);
    // Missing and null both mean "not verified": the generic reader would answer 0
    // for a missing member, which is a verified kind.
    const QJsonValue verifiedType = d.value(QLatin1StringView("verified_type"));
    verifiedType_ = verifiedType.isUndefined() ? -1 : R::longlongValue(verifiedType, -1);
    verifiedReason_ = R::stringForKey(d, "verified_reason", QString());
    const auto status = d.constFind(QLatin1StringView("status"));
    if (status != d.constEnd())
        status_ = PliroModel::objectWithJSONObject<PliroStatus>(status.value(), weakAccount());
    return true;
}

bool PliroUser::isMine() const {
    auto acc = account();
    auto mine = acc ? acc->user() : nullptr;
    return mine && mine->isEqual(this);
}

bool PliroUser::isEqual(const foundation::Object *other) const {
    if (other == this) return true;
    auto user = dynamic_cast<const PliroUser *>(other);
    return user && user->userID_ == userID_;
}

const QStringList &PliroUser::archiveKeys() {
    static const QStringList &keys = *new QStringList{
        QStringLiteral("user-id"),
        QStringLiteral("screenname"),
        QStringLiteral("remark"),
        QStringLiteral("profile-image-url"),
        QStringLiteral("profile-large-image-url"),
        QStringLiteral("name"),
        QStringLiteral("province"),
        QStringLiteral("city"),
        QStringLiteral("location"),
        QStringLiteral("description"),
        QStringLiteral("url"),
        QStringLiteral("domain"),
        QStringLiteral("gender"),
        QStringLiteral("followers-count"),
        QStringLiteral("friends-count"),
        QStringLiteral("statuses-count"),
        QStringLiteral("favourites-count"),
        QStringLiteral("create-at"),
        QStringLiteral("following"),
        QStringLiteral("follow-me"),
        QStringLiteral("verified-type"),
        QStringLiteral("verified-reason"),
    };
    return keys;
}

void PliroUser::encodeWithCoder(foundation::KeyedArchiver &c) const {
    c.encodeUInt64(userID_, QStringLiteral("user-id"));
    c.encodeString(screenName_, QStringLiteral("screenname"));
    c.encodeString(remark_, QStringLiteral("remark"));
    c.encodeString(profileImageUrl_, QStringLiteral("profile-image-url"));
    c.encodeString(profileLargeImageUrl_, QStringLiteral("profile-large-image-url"));
    if (simplifiedCoding_) return;
    c.encodeString(name_, QStringLiteral("name"));
    c.encodeString(province_, QStringLiteral("province"));
    c.encodeString(city_, QStringLiteral("city"));
    c.encodeString(location_, QStringLiteral("location"));
    c.encodeString(description_, QStringLiteral("description"));
    c.encodeString(url_, QStringLiteral("url"));
    c.encodeString(domain_, QStringLiteral("domain"));
    c.encodeInt64(gender_, QStringLiteral("gender"));
    c.encodeInt32(followersCount_, QStringLiteral("followers-count"));
    c.encodeInt32(friendsCount_, QStringLiteral("friends-count"));
    c.encodeInt32(statusesCount_, QStringLiteral("statuses-count"));
    c.encodeInt32(favouritesCount_, QStringLiteral("favourites-count"));
    // The archive keeps the low 32 bits of the creation time.
    c.encodeInt32(int32_t(uint32_t(uint64_t(createAt_))), QStringLiteral("create-at"));
    c.encodeBool(following_, QStringLiteral("following"));
    c.encodeBool(followMe_, QStringLiteral("follow-me"));
    c.encodeInt64(verifiedType_, QStringLiteral("verified-type"));
    c.encodeString(verifiedReason_, QStringLiteral("verified-reason"));
}

foundation::ObjectRef PliroUser::initWithCoder(foundation::KeyedUnarchiver &c, foundation::ObjectRef self) {
    userID_ = c.decodeUInt64(QStringLiteral("user-id"));
    screenName_ = c.decodeString(QStringLiteral("screenname"));
    remark_ = c.decodeString(QStringLiteral("remark"));
    profileImageUrl_ = c.decodeString(QStringLiteral("profile-image-url"));
    profileLargeImageUrl_ = c.decodeString(QStringLiteral("profile-large-image-url"));
    name_ = c.decodeString(QStringLiteral("name"));
    province_ = c.decodeString(QStringLiteral("province"));
    city_ = c.decodeString(QStringLiteral("city"));
    location_ = c.decodeString(QStringLiteral("location"));
    description_ = c.decodeString(QStringLiteral("description"));
    url_ = c.decodeString(QStringLiteral("url"));
    domain_ = c.decodeString(QStringLiteral("domain"));
    gender_ = int32_t(std::clamp<int64_t>(c.decodeInt64(QStringLiteral("gender")), INT32_MIN, INT32_MAX));
    followersCount_ = c.decodeInt32(QStringLiteral("followers-count"));
    friendsCount_ = c.decodeInt32(QStringLiteral("friends-count"));
    statusesCount_ = c.decodeInt32(QStringLiteral("statuses-count"));
    favouritesCount_ = c.decodeInt32(QStringLiteral("favourites-count"));
    createAt_ = int64_t(c.decodeInt32(QStringLiteral("create-at")));
    following_ = c.decodeBool(QStringLiteral("following"));
    followMe_ = c.decodeBool(QStringLiteral("follow-me"));
    // A reduced archive has no verification kind: the user stays "not verified".
    if (c.containsKey(QStringLiteral("verified-type")))
        verifiedType_ = c.decodeInt64(QStringLiteral("verified-type"));
    verifiedReason_ = c.decodeString(QStringLiteral("verified-reason"));
    return self;
}
