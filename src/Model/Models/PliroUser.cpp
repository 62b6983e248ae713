#include "PliroUser.h"

#include "ClassRegistry.h"
#include "PliroAccount.h"
#include "PliroDictionaryAdditions.h"
#include "PliroStatus.h"

PLIRO_MODEL_CLASS_IMPL(PliroUser);

using R = PliroDictionaryAdditions;

bool PliroUser::updateWithJSONDictionary(const PliroJSONObject &d) {
    if (!PliroModel::updateWithJSONDictionary(d)) return false;
    const QString empty(QLatin1String(""));
    // An ID that reads as nothing is 0, never all bits set; lists leave such users out.
    shown_.userID = R::identifierForKey(d, "id").value_or(0);
    shown_.screenName = R::stringForKey(d, "screen_name", empty);
    shown_.name = R::stringForKey(d, "name", empty);
    shown_.remark = R::stringForKey(d, "remark", QString());
    shown_.province = empty;
    shown_.city = empty;
    shown_.location = R::stringForKey(d, "location", empty);
    shown_.description = R::stringForKey(d, "description", empty);
    shown_.url = R::stringForKey(d, "url", empty);
    shown_.profileImageUrl = R::stringForKey(d, "profile_image_url", empty);
    shown_.profileLargeImageUrl = R::stringForKey(d, "avatar_large", QString());
    shown_.domain = R::stringForKey(d, "domain", empty);
    const QString gender = R::stringForKey(d, "gender", QString());
    shown_.gender = gender == u"m" ? 1 : gender == u"f" ? 2 : 0;
    unshown_.followersCount = R::intForKey(d, "followers_count", 0);
    unshown_.friendsCount = R::intForKey(d, "friends_count", 0);
    unshown_.statusesCount = R::intForKey(d, "statuses_count", 0);
    unshown_.favouritesCount = R::intForKey(d, "favourites_count", 0);
    shown_.createAt = R::timeForKey(d, "create_at", 0);
    shown_.following = R::boolForKey(d, "following", false);
    shown_.followMe = R::boolForKey(d, "follow_me", false);
    // Missing and null both mean "not verified": the generic reader would answer 0
    // for a missing member, which is a verified kind.
    const PliroJSONValue verifiedType = d.value("verified_type");
    shown_.verifiedType = verifiedType.isUndefined() ? -1 : R::longlongValue(verifiedType, -1);
    shown_.verifiedReason = R::stringForKey(d, "verified_reason", QString());
    const PliroJSONValue status = d.value("status");
    if (!status.isUndefined())
        unshown_.status = PliroModel::objectWithJSONObject<PliroStatus>(status, weakAccount());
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
    return user && user->shown_.userID == shown_.userID;
}

bool PliroUser::showsSameAs(const PliroUser &other) const {
    // A field declared beside the two groups would be left out of the comparison:
    // put it in Shown or Unshown instead.
    static_assert(sizeof(PliroUser) == sizeof(PliroModel) + sizeof(Shown) + sizeof(Unshown),
                  "every field of PliroUser belongs in Shown or Unshown");
    return shown_ == other.shown_ && weakAccount().lock() == other.weakAccount().lock();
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
    c.encodeUInt64(shown_.userID, QStringLiteral("user-id"));
    c.encodeString(shown_.screenName, QStringLiteral("screenname"));
    c.encodeString(shown_.remark, QStringLiteral("remark"));
    c.encodeString(shown_.profileImageUrl, QStringLiteral("profile-image-url"));
    c.encodeString(shown_.profileLargeImageUrl, QStringLiteral("profile-large-image-url"));
    if (unshown_.simplifiedCoding) return;
    c.encodeString(shown_.name, QStringLiteral("name"));
    c.encodeString(shown_.province, QStringLiteral("province"));
    c.encodeString(shown_.city, QStringLiteral("city"));
    c.encodeString(shown_.location, QStringLiteral("location"));
    c.encodeString(shown_.description, QStringLiteral("description"));
    c.encodeString(shown_.url, QStringLiteral("url"));
    c.encodeString(shown_.domain, QStringLiteral("domain"));
    c.encodeInt64(shown_.gender, QStringLiteral("gender"));
    c.encodeInt32(unshown_.followersCount, QStringLiteral("followers-count"));
    c.encodeInt32(unshown_.friendsCount, QStringLiteral("friends-count"));
    c.encodeInt32(unshown_.statusesCount, QStringLiteral("statuses-count"));
    c.encodeInt32(unshown_.favouritesCount, QStringLiteral("favourites-count"));
    // The archive keeps the low 32 bits of the creation time.
    c.encodeInt32(int32_t(uint32_t(uint64_t(shown_.createAt))), QStringLiteral("create-at"));
    c.encodeBool(shown_.following, QStringLiteral("following"));
    c.encodeBool(shown_.followMe, QStringLiteral("follow-me"));
    c.encodeInt64(shown_.verifiedType, QStringLiteral("verified-type"));
    c.encodeString(shown_.verifiedReason, QStringLiteral("verified-reason"));
}

foundation::ObjectRef PliroUser::initWithCoder(foundation::KeyedUnarchiver &c, foundation::ObjectRef self) {
    shown_.userID = c.decodeUInt64(QStringLiteral("user-id"));
    shown_.screenName = c.decodeString(QStringLiteral("screenname"));
    shown_.remark = c.decodeString(QStringLiteral("remark"));
    shown_.profileImageUrl = c.decodeString(QStringLiteral("profile-image-url"));
    shown_.profileLargeImageUrl = c.decodeString(QStringLiteral("profile-large-image-url"));
    shown_.name = c.decodeString(QStringLiteral("name"));
    shown_.province = c.decodeString(QStringLiteral("province"));
    shown_.city = c.decodeString(QStringLiteral("city"));
    shown_.location = c.decodeString(QStringLiteral("location"));
    shown_.description = c.decodeString(QStringLiteral("description"));
    shown_.url = c.decodeString(QStringLiteral("url"));
    shown_.domain = c.decodeString(QStringLiteral("domain"));
    shown_.gender =
        int32_t(std::clamp<int64_t>(c.decodeInt64(QStringLiteral("gender")), INT32_MIN, INT32_MAX));
    unshown_.followersCount = c.decodeInt32(QStringLiteral("followers-count"));
    unshown_.friendsCount = c.decodeInt32(QStringLiteral("friends-count"));
    unshown_.statusesCount = c.decodeInt32(QStringLiteral("statuses-count"));
    unshown_.favouritesCount = c.decodeInt32(QStringLiteral("favourites-count"));
    shown_.createAt = int64_t(c.decodeInt32(QStringLiteral("create-at")));
    shown_.following = c.decodeBool(QStringLiteral("following"));
    shown_.followMe = c.decodeBool(QStringLiteral("follow-me"));
    // A reduced archive has no verification kind: the user stays "not verified".
    if (c.containsKey(QStringLiteral("verified-type")))
        shown_.verifiedType = c.decodeInt64(QStringLiteral("verified-type"));
    shown_.verifiedReason = c.decodeString(QStringLiteral("verified-reason"));
    return self;
}
