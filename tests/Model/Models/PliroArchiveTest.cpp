/*
 * Checks which properties each model class archives and that objects survive being archived and
 * read back. The key lists at the top are the expected contents: the first test holds them against
 * the property tables and the registry, and the round trip tests reuse some of them to check what
 * an archive really contains. The other tests build an object from JSON or by setters, turn it
 * into bytes with KeyedArchiver, read a copy with KeyedUnarchiver and compare fields. The tests
 * share only these constants, so they can run in any order.
 */
#include "KeyedArchiver.h"
#include "ModelTestSupport.h"
#include "PliroAccount.h"
#include "PliroComment.h"
#include "PliroDirectMessage.h"
#include "PliroDummyGapStatus.h"
#include "PliroEmotion.h"
#include "PliroFavoriteStatus.h"
#include "PliroLayoutCache.h"
#include "PliroLikeStatus.h"
#include "PliroPicture.h"
#include "PliroStatus.h"
#include "PliroUnread.h"
#include "PliroUser.h"

#include <gtest/gtest.h>

using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;
using modeltest::json;
using modeltest::keySet;

namespace {

// The 14 keys that all status-like classes archive. The longer lists below are made by appending
// to this one, so a property added to the base belongs here once, and this list has to stay above
// them because constants in a file are initialised from top to bottom.
const QStringList kBaseKeys = {
    "createdAt", "text", "sid",     "user",      "thumbnailPic", "middlePic",       "originalPic",
    "quoted",    "pics", "wasSeen", "isSpecial", "isTopStatus",  "isAdvertisement", "mentionedMe"};
// The 14 base keys plus 11 more, 25 in all. PliroFavoriteStatus is expected to archive exactly the
// same set, so a key added here is demanded of both classes.
const QStringList kStatusKeys = kBaseKeys + QStringList{"truncated",
                                                        "retweetedStatus",
                                                        "inReplyToStatusID",
                                                        "geo",
                                                        "favorited",
                                                        "liked",
                                                        "inReplyToUserID",
                                                        "inReplyToScreenname",
                                                        "source",
                                                        "sourceUrl",
                                                        "treatRetweetedStatusAsQuoted"};
const QStringList kCommentKeys =
    kBaseKeys + QStringList{"replyToStatus", "replyToComment", "treatReplyingStatusAsQuoted",
                            "treatReplyingCommentAsQuoted"};

// Sample answer that gives the round trip test something to find in nearly every field. It has no
// "geo" member, and the expected archive keys depend on that. The two pictures differ on purpose:
// the first gives a thumbnail alone, the second brings its own original. The inner id is a text
// holding 2^63 - 1, the largest signed 64-bit value.
const char *kFullStatus = R"({
    "id": 3621236853946829, "created_at": "Tue May 31 17:46:55 +0800 2011", "text": "hello",
    "source": "<a href=\"http://app.example\">App</a>", "favorited": true, "truncated": false,
    "in_reply_to_status_id": 5, "in_reply_to_user_id": 6, "in_reply_to_screen_name": "bob",
    "thumbnail_pic": "http://p.example/thumbnail/a.jpg", "bmiddle_pic": "http://p.example/bmiddle/a.jpg",
    "original_pic": "http://p.example/large/a.jpg",
    "pic_urls": [{"thumbnail_pic": "http://p.example/thumbnail/a.jpg"},
                 {"thumbnail_pic": "http://p.example/thumbnail/b.jpg", "original_pic": "http://o.example/b"}],
    "user": {"id": 1642909335, "screen_name": "someone", "create_at": "Tue May 31 17:46:55 +0800 2011"},
    "retweeted_status": {"id": "9223372036854775807", "text": "inner", "user": {"id": 7, "screen_name": "inner"}}
})";

} // namespace

// The lists are compared as sets, so order is free, but a property missing from a class and one
// added without updating the list both fail.
TEST(PliroModelArchive, PropertyTablesMatchTheKeyLists) {
    EXPECT_EQ(keySet(PliroModel::codingProperties<PliroBaseStatus>()), keySet(kBaseKeys));
    EXPECT_EQ(keySet(PliroModel::codingProperties<PliroDummyStatus>()), keySet(kBaseKeys));
    EXPECT_EQ(keySet(PliroModel::codingProperties<PliroLikeStatus>()), keySet(kBaseKeys));
    EXPECT_EQ(keySet(PliroModel::codingProperties<PliroStatus>()), keySet(kStatusKeys));
    // A set would hide a key listed twice, which is why the size of this same table is compared
    // with the list further down.
    EXPECT_EQ(keySet(PliroModel::codingProperties<PliroFavoriteStatus>()), keySet(kStatusKeys));
    EXPECT_EQ(keySet(PliroModel::codingProperties<PliroComment>()), keySet(kCommentKeys));
    // A gap adds only its loading flag to the base keys.
    EXPECT_EQ(keySet(PliroModel::codingProperties<PliroDummyGapStatus>()),
              keySet(kBaseKeys + QStringList{"loading"}));
    EXPECT_EQ(keySet(PliroModel::codingProperties<PliroPicture>()),
              keySet({"thumbnailImage", "middleImage", "originalImage"}));
    // Sender and recipient each have two keys, one for the ID and one for the user object, because
    // a message can know the ID without having the user.
    EXPECT_EQ(
        keySet(PliroModel::codingProperties<PliroDirectMessage>()),
        keySet({"messageID", "date", "text", "senderID", "recipientID", "sender", "recipient", "read"}));
    EXPECT_EQ(keySet(PliroModel::codingProperties<PliroUnread>()),
              keySet({"newStatus", "newFollowers", "newDirectMessages", "newStatusMentions",
                      "newCommentMentions", "newComments"}));
    EXPECT_EQ(keySet(PliroModel::codingProperties<PliroEmotion>()),
              keySet({"phrase", "type", "url", "hot", "common", "category"}));
    // No duplicates, and the base class archives nothing of its own.
    EXPECT_EQ(PliroModel::codingProperties<PliroFavoriteStatus>().size(), kStatusKeys.size());
    EXPECT_TRUE(PliroModel::codingProperties<PliroModel>().isEmpty());
    // The registry holds the same lists under the class names.
    EXPECT_EQ(PliroModel::registeredCodingProperties(QStringLiteral("PliroStatus")),
              PliroModel::codingProperties<PliroStatus>());
}

// Goes from JSON to an object, to bytes and to a copy, then checks the copy against literal values
// where they are known and against the original elsewhere.
TEST(PliroModelArchive, StatusRoundTripWithNestedObjects) {
    auto account = std::make_shared<PliroAccount>();
    auto original = PliroModel::objectWithJSONObject<PliroStatus>(json(kFullStatus), account);
    ASSERT_TRUE(original);
    // These two flags are not in the JSON. Setting them to true shows that the copy got them from
    // the archive and not from a default.
    original->setWasSeen(true);
    original->setMentionedMe(true);
    // Gives the original a layout cache, as the account was given above, so that finding neither
    // in the copy proves they stay out of the archive.
    original->layoutCacheWithIdentifier(QStringLiteral("column"))->setHeight(120);

    const QByteArray data = KeyedArchiver::archivedData(original);
    // Every key but "geo" (never filled) is written; nothing else is.
    EXPECT_EQ(modeltest::rootArchiveKeys(data), keySet(kStatusKeys) - QSet<QString>{QStringLiteral("geo")});

    auto copy = KeyedUnarchiver::unarchive<PliroStatus>(data);
    ASSERT_TRUE(copy);
    // The account and the layout caches are not archived, so whoever loads a status must attach
    // the account again.
    EXPECT_EQ(copy->account(), nullptr);
    EXPECT_TRUE(copy->layoutCaches().empty());
    EXPECT_EQ(copy->sid(), original->sid());
    // 17:46:55 at +0800 is 09:46:55 UTC, which is 1306835215 seconds after the start of 1970.
    EXPECT_EQ(copy->createdAt(), 1306835215);
    EXPECT_EQ(copy->text(), QStringLiteral("hello"));
    // The JSON has one "source" member holding a link element; its text and its target end up in
    // two separate properties.
    EXPECT_EQ(copy->source(), QStringLiteral("App"));
    EXPECT_EQ(copy->sourceUrl(), QStringLiteral("http://app.example"));
    EXPECT_TRUE(copy->favorited());
    EXPECT_EQ(copy->inReplyToStatusID(), 5u);
    EXPECT_EQ(copy->inReplyToUserID(), 6u);
    EXPECT_EQ(copy->inReplyToScreenname(), QStringLiteral("bob"));
    EXPECT_EQ(copy->thumbnailPic(), original->thumbnailPic());
    EXPECT_TRUE(copy->wasSeen());
    EXPECT_TRUE(copy->mentionedMe());
    // Neither the JSON nor this test sets this directly. It comes from parsing a status that
    // carries a reposted one; a status made without JSON has it false, as the last test shows.
    EXPECT_TRUE(copy->treatRetweetedStatusAsQuoted());
    EXPECT_FALSE(copy->quoted());

    ASSERT_TRUE(copy->user());
    EXPECT_EQ(copy->user()->userID(), 1642909335u);
    EXPECT_EQ(copy->user()->screenName(), QStringLiteral("someone"));
    EXPECT_EQ(copy->user()->createAt(), 1306835215);

    ASSERT_TRUE(copy->retweetedStatus());
    EXPECT_EQ(copy->retweetedStatus()->sid(), original->retweetedStatus()->sid());
    // The quoted mark belongs to the inner status only; the outer one was checked to be unquoted
    // above.
    EXPECT_TRUE(copy->retweetedStatus()->quoted());
    EXPECT_EQ(copy->retweetedStatus()->user()->screenName(), QStringLiteral("inner"));

    ASSERT_EQ(copy->pics().size(), 2u);
    // The JSON gives this picture no middle size. The address comes from the thumbnail's, with
    // "thumbnail" in the path turned into "bmiddle".
    EXPECT_EQ(copy->pics()[0]->middleImage(), QStringLiteral("http://p.example/bmiddle/a.jpg"));
    // An original given by the service is kept, not replaced by one derived from the thumbnail.
    EXPECT_EQ(copy->pics()[1]->originalImage(), QStringLiteral("http://o.example/b"));
}

// Only the thumbnail is set, yet all three addresses must be in the archive, so
// ".../thumbnail/abc.jpg" comes back with ".../large/abc.jpg" as its original.
TEST(PliroModelArchive, PictureArchivesItsDerivedURLs) {
    PliroPicture picture;
    picture.setThumbnailImage(QStringLiteral("http://p.example/thumbnail/abc.jpg"));
    auto ref = std::make_shared<PliroPicture>(picture);
    const QByteArray data = KeyedArchiver::archivedData(ref);
    EXPECT_EQ(modeltest::rootArchiveKeys(data), keySet({"thumbnailImage", "middleImage", "originalImage"}));
    auto copy = KeyedUnarchiver::unarchive<PliroPicture>(data);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->originalImage(), QStringLiteral("http://p.example/large/abc.jpg"));
}

TEST(PliroModelArchive, CommentGapAndMessageRoundTrips) {
    auto comment = PliroModel::objectWithJSONObject<PliroComment>(
        json(R"({"id": 5, "text": "c", "status": {"id": 1}, "reply_comment": {"id": 4, "text": "r"}})"), {});
    auto commentCopy = KeyedUnarchiver::unarchive<PliroComment>(KeyedArchiver::archivedData(comment));
    ASSERT_TRUE(commentCopy && commentCopy->replyToStatus() && commentCopy->replyToComment());
    EXPECT_EQ(commentCopy->replyToComment()->text(), QStringLiteral("r"));
    EXPECT_TRUE(commentCopy->treatReplyingCommentAsQuoted());
    // Compares pointers, so the quoted status must be the very object held as the replied comment.
    // The comment also has a status it replies to, and the replied comment goes first.
    EXPECT_EQ(commentCopy->quotedBaseStatus(), commentCopy->replyToComment());

    auto gap = std::make_shared<PliroDummyGapStatus>();
    gap->setLoading(true);
    gap->setSid(3);
    auto gapCopy = KeyedUnarchiver::unarchive<PliroDummyGapStatus>(KeyedArchiver::archivedData(gap));
    ASSERT_TRUE(gapCopy);
    EXPECT_TRUE(gapCopy->loading());
    EXPECT_EQ(gapCopy->sid(), 3u);

    auto like = std::make_shared<PliroLikeStatus>();
    auto likeCopy = KeyedUnarchiver::unarchive<PliroLikeStatus>(KeyedArchiver::archivedData(like));
    ASSERT_TRUE(likeCopy);
    // The text was never set here; a new like already has it, and it must still be there after the
    // round trip.
    EXPECT_EQ(likeCopy->text(), QStringLiteral("Like!"));

    // The id is 2^63 - 1, which a double cannot hold exactly, so the comparison with INT64_MAX
    // fails if the id passes through floating point anywhere on its way. The JSON names a
    // recipient_id but no recipient object.
    auto message = PliroModel::objectWithJSONObject<PliroDirectMessage>(
        json(
            R"({"id": 9223372036854775807, "text": "dm", "sender_id": 1, "recipient_id": 2, "sender": {"id": 1}})"),
        {});
    ASSERT_TRUE(message);
    message->setRead(true);
    const QByteArray data = KeyedArchiver::archivedData(message);
    // "recipient" is absent because a null object is not written, while "recipientID" stays.
    // "date" is written although the JSON has no creation time.
    EXPECT_EQ(modeltest::rootArchiveKeys(data),
              keySet({"messageID", "date", "text", "senderID", "recipientID", "sender", "read"}));
    auto messageCopy = KeyedUnarchiver::unarchive<PliroDirectMessage>(data);
    ASSERT_TRUE(messageCopy);
    EXPECT_EQ(messageCopy->messageID(), INT64_MAX);
    EXPECT_TRUE(messageCopy->read());
    EXPECT_EQ(messageCopy->sender()->userID(), 1u);
    EXPECT_FALSE(messageCopy->recipient());
}

TEST(PliroModelArchive, FewerOrForeignKeysStillLoad) {
    // Keys the archive lacks leave the fields at their defaults.
    auto bare = std::make_shared<PliroStatus>();
    auto copy = KeyedUnarchiver::unarchive<PliroStatus>(KeyedArchiver::archivedData(bare));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), QLatin1String(""));
    // The text check above would accept a null string too, as Qt treats null and empty as equal;
    // the source must really be null.
    EXPECT_TRUE(copy->source().isNull());
    EXPECT_FALSE(copy->treatRetweetedStatusAsQuoted());

    // Truncated archives give null, never a crash.
    auto full = PliroModel::objectWithJSONObject<PliroStatus>(json(kFullStatus), {});
    const QByteArray data = KeyedArchiver::archivedData(full);
    // Tries prefixes of the archive in steps of 7 bytes, starting with no bytes at all. The cut
    // stays below the full size, so each prefix lacks at least the last byte.
    for (qsizetype cut = 0; cut < data.size(); cut += 7)
        EXPECT_EQ(KeyedUnarchiver::unarchiveObject(data.left(cut)), nullptr) << "cut at " << cut;
    // Without this, the loop above would also pass for an archive that could not be read in the
    // first place.
    EXPECT_TRUE(KeyedUnarchiver::unarchive<PliroStatus>(data)) << "the whole archive reads";
}
