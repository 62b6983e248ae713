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

    bool updateWithJSONDictionary(const PliroJSONObject &dictionary) override;
    static QString defaultJSONArrayRootKey() { return QStringLiteral("users"); }
    static QString defaultJSONObjectRootKey() { return QStringLiteral("user"); }

    // The account's own user is equal to this one.
    bool isMine() const override;
    // The same object, or a PliroUser (or subclass) with the same user ID.
    bool isEqual(const foundation::Object *other) const override;
    // Shows the same as `other` wherever a row shows a user: every field but the
    // counts and the bookkeeping (the latest status included), in the same account.
    bool showsSameAs(const PliroUser &other) const;

    bool verified() const {
        return shown_.verifiedType == 0 || shown_.verifiedType == 2 || shown_.verifiedType == 3;
    }
    bool isDaren() const { return shown_.verifiedType == 220 || shown_.verifiedType == 10; }

    // Own coder: the keys "user-id" ... "verified-reason". With simplifiedCoding
    // only the first five are written.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;
    // The keys in writing order (the first five form the simplified archive).
    static const QStringList &archiveKeys();

    uint64_t userID() const { return shown_.userID; }
    void setUserID(uint64_t v) { shown_.userID = v; }
    const QString &screenName() const { return shown_.screenName; }
    void setScreenName(const QString &v) { shown_.screenName = v; }
    const QString &name() const { return shown_.name; }
    void setName(const QString &v) { shown_.name = v; }
    const QString &remark() const { return shown_.remark; }
    void setRemark(const QString &v) { shown_.remark = v; }
    const QString &province() const { return shown_.province; }
    void setProvince(const QString &v) { shown_.province = v; }
    const QString &city() const { return shown_.city; }
    void setCity(const QString &v) { shown_.city = v; }
    const QString &location() const { return shown_.location; }
    void setLocation(const QString &v) { shown_.location = v; }
    // The user's self-description (the "description" member); it stands in for the
    // object's textual description too.
    QString description() const override { return shown_.description; }
    void setDescription(const QString &v) { shown_.description = v; }
    const QString &url() const { return shown_.url; }
    void setUrl(const QString &v) { shown_.url = v; }
    const QString &profileImageUrl() const { return shown_.profileImageUrl; }
    void setProfileImageUrl(const QString &v) { shown_.profileImageUrl = v; }
    const QString &profileLargeImageUrl() const { return shown_.profileLargeImageUrl; }
    void setProfileLargeImageUrl(const QString &v) { shown_.profileLargeImageUrl = v; }
    const QString &domain() const { return shown_.domain; }
    void setDomain(const QString &v) { shown_.domain = v; }
    // 0 not given, 1 male, 2 female.
    int32_t gender() const { return shown_.gender; }
    void setGender(int32_t v) { shown_.gender = v; }
    int32_t followersCount() const { return unshown_.followersCount; }
    void setFollowersCount(int32_t v) { unshown_.followersCount = v; }
    int32_t friendsCount() const { return unshown_.friendsCount; }
    void setFriendsCount(int32_t v) { unshown_.friendsCount = v; }
    int32_t statusesCount() const { return unshown_.statusesCount; }
    void setStatusesCount(int32_t v) { unshown_.statusesCount = v; }
    int32_t favouritesCount() const { return unshown_.favouritesCount; }
    void setFavouritesCount(int32_t v) { unshown_.favouritesCount = v; }
    // Seconds since 1970.
    int64_t createAt() const { return shown_.createAt; }
    void setCreateAt(int64_t v) { shown_.createAt = v; }
    bool following() const { return shown_.following; }
    void setFollowing(bool v) { shown_.following = v; }
    bool followMe() const { return shown_.followMe; }
    void setFollowMe(bool v) { shown_.followMe = v; }
    // -1 when not given (not verified), also for a new or reduced-archive user.
    int64_t verifiedType() const { return shown_.verifiedType; }
    void setVerifiedType(int64_t v) { shown_.verifiedType = v; }
    const QString &verifiedReason() const { return shown_.verifiedReason; }
    void setVerifiedReason(const QString &v) { shown_.verifiedReason = v; }
    // The user's latest status; not archived.
    std::shared_ptr<PliroStatus> status() const { return unshown_.status; }
    void setStatus(const std::shared_ptr<PliroStatus> &v) { unshown_.status = v; }
    // Seconds since the reference date, stamped by the account's user cache.
    double cacheTime() const { return unshown_.cacheTime; }
    void setCacheTime(double v) { unshown_.cacheTime = v; }
    bool simplifiedCoding() const { return unshown_.simplifiedCoding; }
    void setSimplifiedCoding(bool v) { unshown_.simplifiedCoding = v; }

private:
    // What rows show of a user, compared whole by showsSameAs: a field added here is
    // compared too. PliroUser keeps no field outside these two groups (checked in
    // showsSameAs).
    struct Shown {
        uint64_t userID = 0;
        QString screenName;
        QString name;
        QString remark;
        QString province;
        QString city;
        QString location;
        QString description;
        QString url;
        QString profileImageUrl;
        QString profileLargeImageUrl;
        QString domain;
        QString verifiedReason;
        int64_t createAt = 0;
        int64_t verifiedType = -1;
        int32_t gender = 0;
        bool following = false;
        bool followMe = false;
        bool operator==(const Shown &) const = default;
    };
    // What no row shows: the counts, which every new status of the user changes, the
    // latest status and bookkeeping.
    struct Unshown {
        std::shared_ptr<PliroStatus> status;
        double cacheTime = 0;
        int32_t followersCount = 0;
        int32_t friendsCount = 0;
        int32_t statusesCount = 0;
        int32_t favouritesCount = 0;
        bool simplifiedCoding = false;
    };
    Shown shown_;
    Unshown unshown_;
};
