/*
 * Checks the user model from four sides: parsing from JSON, equality, the comparison of what two
 * copies show, and keyed archiving. All tests but the one on creation times build their users by
 * parsing a JSON literal through one helper, then read the result through getters. The archive
 * tests go on to encode a user to bytes, compare the keys written with the model's own key list,
 * and read the bytes back into a second user. No state passes between tests, so they can run in
 * any order.
 */
#include "PliroUser.h"
#include "KeyedArchiver.h"
#include "ModelTestSupport.h"
#include "PliroAccount.h"
#include "PliroStatus.h"

#include <functional>

#include <gtest/gtest.h>

using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;
using modeltest::json;

namespace {

// Returns the factory's result unchecked. A test that dereferences it at once relies on the text
// being a JSON object, as even "{}" is.
std::shared_ptr<PliroUser> user(const char *text) {
    return PliroModel::objectWithJSONObject<PliroUser>(json(text), {});
}

} // namespace

TEST(PliroUser, MembersAndDefaults) {
    // The literal mixes value forms on purpose: friends_count is a string while followers_count is
    // a number, and follow_me is 1 while following is true. Both forms have to arrive as the same
    // C++ type.
    auto u = user(R"({"id": 1642909335, "screen_name": "s", "name": "n", "remark": "r", "province": "11",
                      "city": "5", "location": "l", "description": "d", "url": "u", "profile_image_url": "p",
                      "avatar_large": "a", "domain": "dm", "gender": "f", "followers_count": 10,
                      "friends_count": "20", "statuses_count": 30, "favourites_count": 40,
                      "create_at": "Tue May 31 17:46:55 +0800 2011", "following": true, "follow_me": 1,
                      "verified_type": 220, "verified_reason": "why"})");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->userID(), 1642909335u);
    EXPECT_EQ(u->remark(), QStringLiteral("r"));
    EXPECT_EQ(u->province(), QLatin1String("")); // never read
    EXPECT_EQ(u->city(), QLatin1String(""));
    EXPECT_EQ(u->description(), QStringLiteral("d"));
    EXPECT_EQ(u->profileLargeImageUrl(), QStringLiteral("a"));
    EXPECT_EQ(u->gender(), 2);
    EXPECT_EQ(u->friendsCount(), 20);
    // 17:46:55 at +0800 is 09:46:55 UTC, so the zone offset has to be subtracted: 1306800000 for
    // the start of 31 May 2011 plus 35215 seconds.
    EXPECT_EQ(u->createAt(), 1306835215);
    EXPECT_TRUE(u->following());
    EXPECT_TRUE(u->followMe());
    EXPECT_TRUE(u->isDaren());
    EXPECT_FALSE(u->verified());

    auto empty = user("{}");
    EXPECT_EQ(empty->userID(), 0u);
    EXPECT_EQ(empty->screenName(), QLatin1String(""));
    // Qt compares a null string equal to an empty one, so the line above would pass for either.
    // The difference matters: screenName defaults to empty, while remark, the large avatar and the
    // verified reason default to null, and a null string is left out of the archive.
    EXPECT_FALSE(empty->screenName().isNull());
    EXPECT_TRUE(empty->remark().isNull());
    EXPECT_TRUE(empty->profileLargeImageUrl().isNull());
    EXPECT_TRUE(empty->verifiedReason().isNull());
}

TEST(PliroUser, GenderAndVerification) {
    // Just the strings "m" and "f" give 1 and 2. The numeric row shows that a JSON 1 is not taken
    // for the stored code 1: it falls to 0 like another letter, null or a missing member.
    const std::pair<const char *, int> genders[] = {
        {R"({"gender": "m"})", 1},
        {R"({"gender": "f"})", 2},
        {R"({"gender": "n"})", 0},
        {R"({"gender": 1})", 0},
        {R"({})", 0},
        {R"({"gender": null})", 0},
    };
    for (const auto &[text, gender] : genders)
        EXPECT_EQ(user(text)->gender(), gender) << text;

    struct Case {
        const char *text;
        int64_t type;
        bool verified;
        bool daren;
    };
    // Missing and null both give -1, which leaves 0 free to be a real type, and one that counts as
    // verified. Type 1 lies between the verified types 0 and 2 and sets neither flag, so the check
    // cannot be turned into a plain range test. The last row also covers a type sent as a string.
    const Case cases[] = {
        {"{}", -1, false, false},
        {R"({"verified_type": null})", -1, false, false},
        {R"({"verified_type": 0})", 0, true, false},
        {R"({"verified_type": 2})", 2, true, false},
        {R"({"verified_type": 3})", 3, true, false},
        {R"({"verified_type": 1})", 1, false, false},
        {R"({"verified_type": 10})", 10, false, true},
        {R"({"verified_type": "220"})", 220, false, true},
    };
    for (const auto &c : cases) {
        auto u = user(c.text);
        EXPECT_EQ(u->verifiedType(), c.type) << c.text;
        EXPECT_EQ(u->verified(), c.verified) << c.text;
        EXPECT_EQ(u->isDaren(), c.daren) << c.text;
    }
}

TEST(PliroUser, EqualityByUserID) {
    auto a = user(R"({"id": 5, "name": "a"})");
    auto b = user(R"({"id": 5, "name": "b"})");
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(user(R"({"id": 6})")));
    // The status gets the same number as the user's ID, so a comparison of bare IDs would wrongly
    // match. Equality has to look at the kind of object too.
    PliroStatus status;
    status.setSid(5);
    EXPECT_FALSE(a->isEqual(&status));
    EXPECT_FALSE(a->isEqual(foundation::ObjectRef()));
}

// Every setter once: the shown ones make a user show differently, the counts and
// bookkeeping do not.
TEST(PliroUser, ShowsTheSameAsAnotherCopyButForCountsAndBookkeeping) {
    // The field name merely labels a failure. apply makes one change to a fresh copy, and shown
    // says whether the comparison must then report a difference.
    struct Change {
        const char *field;
        std::function<void(PliroUser &)> apply;
        bool shown;
    };
    const QString x = QStringLiteral("x");
    const auto account = std::make_shared<PliroAccount>();
    // A row's value has to differ from what the base user holds, or a row marked false would pass
    // without testing anything. That is why verifiedType is set to 0: a user parsed without the
    // member has -1. A new setter needs a row here.
    const Change changes[] = {
        {"userID", [](PliroUser &u) { u.setUserID(2); }, true},
        {"screenName", [&](PliroUser &u) { u.setScreenName(x); }, true},
        {"name", [&](PliroUser &u) { u.setName(x); }, true},
        {"remark", [&](PliroUser &u) { u.setRemark(x); }, true},
        {"province", [&](PliroUser &u) { u.setProvince(x); }, true},
        {"city", [&](PliroUser &u) { u.setCity(x); }, true},
        {"location", [&](PliroUser &u) { u.setLocation(x); }, true},
        {"description", [&](PliroUser &u) { u.setDescription(x); }, true},
        {"url", [&](PliroUser &u) { u.setUrl(x); }, true},
        {"profileImageUrl", [&](PliroUser &u) { u.setProfileImageUrl(x); }, true},
        {"profileLargeImageUrl", [&](PliroUser &u) { u.setProfileLargeImageUrl(x); }, true},
        {"domain", [&](PliroUser &u) { u.setDomain(x); }, true},
        {"gender", [](PliroUser &u) { u.setGender(1); }, true},
        {"createAt", [](PliroUser &u) { u.setCreateAt(7); }, true},
        {"following", [](PliroUser &u) { u.setFollowing(true); }, true},
        {"followMe", [](PliroUser &u) { u.setFollowMe(true); }, true},
        {"verifiedType", [](PliroUser &u) { u.setVerifiedType(0); }, true},
        {"verifiedReason", [&](PliroUser &u) { u.setVerifiedReason(x); }, true},
        {"account", [&](PliroUser &u) { u.setAccount(account); }, true},
        {"followersCount", [](PliroUser &u) { u.setFollowersCount(9); }, false},
        {"friendsCount", [](PliroUser &u) { u.setFriendsCount(9); }, false},
        {"statusesCount", [](PliroUser &u) { u.setStatusesCount(9); }, false},
        {"favouritesCount", [](PliroUser &u) { u.setFavouritesCount(9); }, false},
        {"status", [](PliroUser &u) { u.setStatus(std::make_shared<PliroStatus>()); }, false},
        {"cacheTime", [](PliroUser &u) { u.setCacheTime(9); }, false},
        {"simplifiedCoding", [](PliroUser &u) { u.setSimplifiedCoding(true); }, false},
    };
    const auto base = user(R"({"id": 1, "screen_name": "s", "name": "n"})");
    // Two separate objects parsed from the same text: the comparison goes by values, not by
    // identity.
    EXPECT_TRUE(base->showsSameAs(*user(R"({"id": 1, "screen_name": "s", "name": "n"})")));
    for (const auto &c : changes) {
        SCOPED_TRACE(c.field);
        // Parsed anew for each row, so that changes do not add up from one row to the next.
        auto changed = user(R"({"id": 1, "screen_name": "s", "name": "n"})");
        c.apply(*changed);
        EXPECT_EQ(changed->showsSameAs(*base), !c.shown);
        // Asked in both directions, since an answer that depended on which copy is the receiver
        // would make the result unreliable for callers.
        EXPECT_EQ(base->showsSameAs(*changed), !c.shown);
    }
}

TEST(PliroUser, LatestStatusIsKeptWithoutTheMember) {
    auto u = user(R"({"id": 1, "status": {"id": 99, "text": "latest"}})");
    ASSERT_TRUE(u->status());
    EXPECT_EQ(u->status()->sid(), 99u);
    auto previous = u->status();
    EXPECT_TRUE(u->updateWithJSONDictionary(modeltest::object(R"({"id": 1, "province": "x"})")));
    // Compares pointers: the second dictionary has no status member, so the very same status
    // object must still be there, not an equal one.
    EXPECT_EQ(u->status(), previous);
}

TEST(PliroUser, FullArchiveRoundTrip) {
    // The ID is 2^63 - 1, sent as a string. A detour through a double, which is exact just up to
    // 2^53, would round it and fail the ID check below.
    auto u = user(R"({"id": "9223372036854775807", "screen_name": "s", "name": "n", "gender": "m",
                      "followers_count": 10, "following": true, "verified_type": 3, "verified_reason": "why",
                      "status": {"id": 1}})");
    u->setCreateAt(1400000000);
    // Set to a value other than 0, so that the 0 read back at the end proves the cache time was
    // left out of the archive.
    u->setCacheTime(55);
    const QByteArray data = KeyedArchiver::archivedData(u);
    // remark and the large avatar are null and therefore not written.
    auto expected = modeltest::keySet(PliroUser::archiveKeys());
    expected.remove(QStringLiteral("remark"));
    expected.remove(QStringLiteral("profile-large-image-url"));
    // The whole sets are compared, so a key written in excess fails just as a missing one does.
    EXPECT_EQ(modeltest::rootArchiveKeys(data), expected);
    auto copy = KeyedUnarchiver::unarchive<PliroUser>(data);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->userID(), u->userID());
    EXPECT_EQ(copy->name(), QStringLiteral("n"));
    EXPECT_EQ(copy->gender(), 1);
    EXPECT_EQ(copy->followersCount(), 10);
    EXPECT_EQ(copy->createAt(), 1400000000);
    EXPECT_TRUE(copy->following());
    EXPECT_EQ(copy->verifiedType(), 3);
    EXPECT_EQ(copy->verifiedReason(), QStringLiteral("why"));
    EXPECT_FALSE(copy->status()); // never archived
    EXPECT_EQ(copy->cacheTime(), 0);
}

TEST(PliroUser, CreationTimeKeepsItsLow32Bits) {
    auto u = std::make_shared<PliroUser>();
    // The shift binds tighter than the OR, so this is 4294967296 + 5; cutting it to 32 bits leaves
    // 5.
    u->setCreateAt(int64_t(1) << 32 | 5);
    auto copy = KeyedUnarchiver::unarchive<PliroUser>(KeyedArchiver::archivedData(u));
    EXPECT_EQ(copy->createAt(), 5);
    u->setCreateAt(3000000000); // past 2038: the low 32 bits read back signed
    copy = KeyedUnarchiver::unarchive<PliroUser>(KeyedArchiver::archivedData(u));
    // 3000000000 - 4294967296 = -1294967296 is the value expected here.
    EXPECT_EQ(copy->createAt(), int64_t(int32_t(uint32_t(3000000000u))));
}

TEST(PliroUser, SimplifiedArchiveWritesFiveKeys) {
    // The members the short form is meant to keep are all given, because a null one would not be
    // written. The name, the count and the verification are given as well, so that their absence
    // from the copy means something.
    auto u =
        user(R"({"id": 7, "screen_name": "s", "remark": "r", "profile_image_url": "p", "avatar_large": "a",
                      "name": "n", "followers_count": 3, "verified_type": 0, "verified_reason": "v"})");
    u->setSimplifiedCoding(true);
    const QByteArray data = KeyedArchiver::archivedData(u);
    // Takes the first five entries of archiveKeys(), so the order of that list is part of the
    // contract: moving a key across this boundary changes the short form.
    EXPECT_EQ(modeltest::rootArchiveKeys(data), modeltest::keySet(PliroUser::archiveKeys().mid(0, 5)));
    auto copy = KeyedUnarchiver::unarchive<PliroUser>(data);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->userID(), 7u);
    EXPECT_EQ(copy->screenName(), QStringLiteral("s"));
    EXPECT_EQ(copy->profileLargeImageUrl(), QStringLiteral("a"));
    EXPECT_TRUE(copy->name().isNull());
    EXPECT_TRUE(copy->description().isNull());
    EXPECT_TRUE(copy->verifiedReason().isNull());
    EXPECT_EQ(copy->followersCount(), 0);
    EXPECT_FALSE(copy->following());
    EXPECT_FALSE(copy->verified()); // a reduced copy is not shown as verified
    // The flag itself is not carried over, so the copy would archive in full again.
    EXPECT_FALSE(copy->simplifiedCoding());
}
