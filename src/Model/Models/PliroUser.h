#pragma once

// One user of the service: author, correspondent, list entry or the account's
// own user. Archived with explicit keys of its own; equal by user ID.

#include "PliroModel.h"

#include <cstdint>

class PliroStatus;

class PliroUser : public PliroModel {
    PLIRO_MODEL_CLASS(PliroUser, PliroModel)
public:
    PliroUser() = default;

    bool updateWithJSONDictionary(const QJsonObject &dictionary) override;
    static QString defaultJSONArrayRootKey() { return QStringLiteral("users"); }
    static QString defaultJSONObjectRootKey() { return QStringLiteral("user"); }

    // The account's own user is equal to this one.
    bool isMine() const override;
    // The same object, or a PliroUser (or subclass) with the same user ID.
    bool isEqual(const foundation::Object *other) const override;

    bool verified() const { return verifiedType_ == 0 || verifiedType_ == 2 || verifiedType_ == 3; }
    bool isDaren() const { return verifiedType_ == 220 || verifiedType_ == 10; }

    // Own coder: the keys "user-id" ... "verified-reason". With simplifiedCoding
    // only the first five are written.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;
    // The keys in writing order (the first five form the simplified archive).
    static const QStringList &archiveKeys();

    uint64_t userID() const { return userID_; }
    void setUserID(uint64_t v) { userID_ = v; }
    const QString &screenName() const { return screenName_; }
    void setScreenName(const QString &v) { screenName_ = v; }
    const QString &name() const { return name_; }
    void setName(const QString &v) { name_ = v; }
    const QString &remark() const { return remark_; }
    void setRemark(const QString &v) { remark_ = v; }
    const QString &province() const { return province_; }
    void setProvince(const QString &v) { province_ = v; }
    const QString &city() const { return city_; }
    void setCity(const QString &v) { city_ = v; }
    const QString &location() const { return location_; }
    void setLocation(const QString &v) { location_ = v; }
    // The user's self-description (the "description" member); it stands in for the
    // object's textual description too.
    QString description() const override { return description_; }
    void setDescription(const QString &v) { description_ = v; }
    const QString &url() const { return url_; }
    void setUrl(const QString &v) { url_ = v; }
    const QString &profileImageUrl() const { return profileImageUrl_; }
    void setProfileImageUrl(const QString &v) { profileImageUrl_ = v; }
    const QString &profileLargeImageUrl() const { return profileLargeImageUrl_; }
    void setProfileLargeImageUrl(const QString &v) { profileLargeImageUrl_ = v; }
    const QString &domain() const { return domain_; }
    void setDomain(const QString &v) { domain_ = v; }
    // 0 not given, 1 male, 2 female.
    int32_t gender() const { return gender_; }
    void setGender(int32_t v) { gender_ = v; }
    int32_t followersCount() const { return followersCount_; }
    void setFollowersCount(int32_t v) { followersCount_ = v; }
    int32_t friendsCount() const { return friendsCount_; }
    void setFriendsCount(int32_t v) { friendsCount_ = v; }
    int32_t statusesCount() const { return statusesCount_; }
    void setStatusesCount(int32_t v) { statusesCount_ = v; }
    int32_t favouritesCount() const { return favouritesCount_; }
    void setFavouritesCount(int32_t v) { favouritesCount_ = v; }
    // Seconds since 1970.
    int64_t createAt() const { return createAt_; }
    void setCreateAt(int64_t v) { createAt_ = v; }
    bool following() const { return following_; }
    void setFollowing(bool v) { following_ = v; }
    bool followMe() const { return followMe_; }
    void setFollowMe(bool v) { followMe_ = v; }
    // -1 when not given (not verified), also for a new or reduced-archive user.
    int64_t verifiedType() const { return verifiedType_; }
    void setVerifiedType(int64_t v) { verifiedType_ = v; }
    const QString &verifiedReason() const { return verifiedReason_; }
    void setVerifiedReason(const QString &v) { verifiedReason_ = v; }
    // The user's latest status; not archived.
    std::shared_ptr<PliroStatus> status() const { return status_; }
    void setStatus(const std::shared_ptr<PliroStatus> &v) { status_ = v; }
    // Seconds since the reference date, stamped by the account's user cache.
    double cacheTime() const { return cacheTime_; }
    void setCacheTime(double v) { cacheTime_ = v; }
    bool simplifiedCoding() const { return simplifiedCoding_; }
    void setSimplifiedCoding(bool v) { simplifiedCoding_ = v; }

private:
    uint64_t userID_ = 0;
    QString screenName_;
    QString name_;
    QString remark_;
    QString province_;
    QString city_;
    QString location_;
    QString description_;
    QString url_;
    QString profileImageUrl_;
    QString profileLargeImageUrl_;
    QString domain_;
    int32_t gender_ = 0;
    int32_t followersCount_ = 0;
    int32_t friendsCount_ = 0;
    int32_t statusesCount_ = 0;
    int32_t favouritesCount_ = 0;
    int64_t createAt_ = 0;
    bool following_ = false;
    bool followMe_ = false;
    int64_t verifiedType_ = -1;
    QString verifiedReason_;
    std::shared_ptr<PliroStatus> status_;
    double cacheTime_ = 0;
    bool simplifiedCoding_ = false;
};
