/*
 * Covers PliroStatus and its relatives: comments, favourites, likes, gap placeholders, pictures
 * and layout caches. Most tests parse a short JSON text without an account and check what the
 * getters make of missing, null or wrongly typed members. Others follow what is derived from those
 * members, such as the client name and link, the web address, the quoted status and the plain text
 * to display. Client names are shared between statuses and the service settings are global, so a
 * test that overrides the settings must reset them.
 */
#include "PliroStatus.h"
#include "ModelTestSupport.h"
#include "PliroAccount.h"
#include "PliroComment.h"
#include "PliroDummyGapStatus.h"
#include "PliroFavoriteStatus.h"
#include "PliroLayoutCache.h"
#include "PliroLikeStatus.h"
#include "PliroPicture.h"
#include "PliroUser.h"
#include "ServiceSettings.h"

#include <gtest/gtest.h>

using modeltest::json;

namespace {

// Returns null when the text has no usable ID. Many callers dereference the result at once, so
// their texts must contain one.
std::shared_ptr<PliroStatus> status(const char *text) {
    return PliroModel::objectWithJSONObject<PliroStatus>(json(text), {});
}

} // namespace

TEST(PliroStatus, MembersAndDefaults) {
    auto s = status(R"({"id": 3621236853946829, "created_at": "Tue May 31 17:46:55 +0800 2011", "text": "hi",
                        "favorited": true, "truncated": "false", "in_reply_to_status_id": "12",
                        "in_reply_to_user_id": null, "in_reply_to_screen_name": "bob",
                        "user": {"id": 9, "screen_name": "someone"}})");
    ASSERT_TRUE(s);
    // The ID is below 2^53, so it stays exact even where a JSON number is held as a double.
    EXPECT_EQ(s->sid(), 3621236853946829u);
    // 17:46:55 at +0800 is 09:46:55 UTC, given in seconds since 1970.
    EXPECT_EQ(s->createdAt(), 1306835215);
    EXPECT_EQ(s->text(), QStringLiteral("hi"));
    EXPECT_TRUE(s->favorited());
    EXPECT_FALSE(s->liked());
    // The string "false" is read by its meaning; being a non-empty string does not make it true.
    EXPECT_FALSE(s->truncated());
    EXPECT_EQ(s->inReplyToStatusID(), 12u);
    // Null and missing differ: a missing member gives 0, as the status with just an ID shows
    // below.
    EXPECT_EQ(s->inReplyToUserID(), UINT64_MAX); // JSON null: all bits set
    EXPECT_EQ(s->inReplyToScreenname(), QStringLiteral("bob"));
    EXPECT_TRUE(s->treatRetweetedStatusAsQuoted());
    EXPECT_EQ(s->user()->screenName(), QStringLiteral("someone"));
    EXPECT_FALSE(s->quoted());

    auto empty = status(R"({"id": 1})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->inReplyToStatusID(), 0u);
    EXPECT_EQ(empty->text(), QLatin1String(""));
    EXPECT_FALSE(empty->text().isNull());
    EXPECT_FALSE(empty->user());
    // A missing source stays null, while a missing text is empty but not null.
    EXPECT_TRUE(empty->source().isNull());
    EXPECT_TRUE(empty->pics().empty());

    // Without a readable ID there is no status (0 or all bits set would stop a stream's paging).
    EXPECT_FALSE(status("{}"));
    EXPECT_FALSE(status(R"({"id": null})"));
    // Nested members of the wrong kind give null nested objects.
    auto wrong = status(R"({"id": 1, "user": "x", "retweeted_status": 4, "pic_urls": "y"})");
    EXPECT_FALSE(wrong->user());
    EXPECT_FALSE(wrong->retweetedStatus());
    EXPECT_TRUE(wrong->pics().empty());
}

// The name is the text between the end of the opening tag and "</a>", the link is what stands
// between the quotation marks. Each can be missing without the other: the "broken" case has no
// closing tag, so it keeps its link and has a null name.
TEST(PliroStatus, ClientSourceAnchor) {
    struct Case {
        const char *source; // JSON text of the member, nullptr: missing
        QString name;
        QString link;
    };
    const Case cases[] = {
        {R"("plain client")", QStringLiteral("plain client"), QString()},
        {R"("<a href=\"http://app.example/x\" rel=\"nofollow\">Pliro for Linux</a>")",
         QStringLiteral("Pliro for Linux"), QStringLiteral("http://app.example/x")},
        // "<a href" is looked for as written; without it the text is the name.
        {R"("<A HREF=\"x\">Up</A>")", QStringLiteral("<A HREF=\"x\">Up</A>"), QString()},
        {R"("<a href='x'>Name</a>")", QString(), QString()}, // no quotation marks: neither part
        {R"("<a href=\"http://a.example\">broken")", QString(), QStringLiteral("http://a.example")},
        {R"("<a href</a>\">x")", QString(), QString()}, // closing tag before the tag's end
        {nullptr, QString(), QString()},
    };
    for (const auto &c : cases) {
        // The member is pasted in as raw JSON, so each case must bring its own outer quotation
        // marks and escapes. nullptr leaves the member out altogether.
        const QByteArray text =
            c.source ? QByteArray("{\"id\":1,\"source\":") + c.source + "}" : QByteArray("{\"id\":1}");
        auto s = status(text.constData());
        EXPECT_EQ(s->source(), c.name) << text.constData();
        // Nullness is compared separately because a null QString equals an empty one.
        EXPECT_EQ(s->source().isNull(), c.name.isNull()) << text.constData();
        EXPECT_EQ(s->sourceUrl(), c.link) << text.constData();
        EXPECT_EQ(s->sourceUrl().isNull(), c.link.isNull()) << text.constData();
    }
}

// Thousands of kept statuses name a handful of clients: they share one copy of
// each name and link, and a status read later still gets its own client.
TEST(PliroStatus, StatusesOfOneClientShareItsNameAndLink) {
    const char *text = R"({"id": 1, "source": "<a href=\"http://app.example\">App</a>"})";
    auto a = status(text);
    auto b = status(text);
    // Compares the addresses of the character data, not the characters: equal pointers prove that
    // both strings use one buffer.
    EXPECT_EQ(a->source().constData(), b->source().constData());
    EXPECT_EQ(a->sourceUrl().constData(), b->sourceUrl().constData());
    auto other = status(R"({"id": 2, "source": "<a href=\"http://other.example\">Other</a>"})");
    EXPECT_EQ(other->source(), QStringLiteral("Other"));
    EXPECT_EQ(other->sourceUrl(), QStringLiteral("http://other.example"));
    // Reading another client's status must not change the name that earlier statuses share.
    EXPECT_EQ(a->source(), QStringLiteral("App"));
    EXPECT_TRUE(status(R"({"id": 3, "source": ""})")->sourceUrl().isNull());
}

TEST(PliroStatus, PicturesAndFallback) {
    auto three = status(R"({"id": 1, "pic_urls": [{"thumbnail_pic": "http://p.example/thumbnail/a.jpg"},
                                                   {"thumbnail_pic": "http://p.example/thumbnail/b.jpg"},
                                                   {"bmiddle_pic": "no thumbnail"},
                                                   {"thumbnail_pic": ""},
                                                   {"thumbnail_pic": "http://p.example/thumbnail/c.jpg"}]})");
    // Five entries give three pictures. The one without a thumbnail and the one with an empty
    // thumbnail are dropped, so c.jpg moves up to index 2.
    ASSERT_EQ(three->pics().size(), 3u);
    EXPECT_EQ(three->pics()[2]->thumbnailImage(), QStringLiteral("http://p.example/thumbnail/c.jpg"));

    auto fallback = status(R"({"id": 1, "pic_urls": [], "thumbnail_pic": "t", "bmiddle_pic": "m",
                                "original_pic": "o"})");
    // With an empty "pic_urls" the three addresses of the status itself make up one picture.
    ASSERT_EQ(fallback->pics().size(), 1u);
    EXPECT_EQ(fallback->pics()[0]->thumbnailImage(), QStringLiteral("t"));
    EXPECT_EQ(fallback->pics()[0]->middleImage(), QStringLiteral("m"));
    EXPECT_EQ(fallback->pics()[0]->originalImage(), QStringLiteral("o"));

    EXPECT_TRUE(status(R"({"id": 1})")->pics().empty());
    EXPECT_TRUE(status(R"({"id": 1})")->thumbnailPic().isNull());
    // Pictures are kept apart from the status until it has one: a status read
    // again without them loses them, and an empty address stays empty, not null.
    ASSERT_TRUE(fallback->updateWithJSONDictionary(json(R"({"id": 1, "original_pic": ""})").toObject()));
    EXPECT_TRUE(fallback->pics().empty());
    EXPECT_TRUE(fallback->thumbnailPic().isNull());
    EXPECT_TRUE(fallback->middlePic().isNull());
    EXPECT_TRUE(fallback->originalPic().isEmpty());
    EXPECT_FALSE(fallback->originalPic().isNull());
    auto late = status(R"({"id": 2})");
    // Setting one address on a status that had no pictures works, and the other addresses stay
    // null.
    late->setMiddlePic(QStringLiteral("m"));
    EXPECT_EQ(late->middlePic(), QStringLiteral("m"));
    EXPECT_TRUE(late->thumbnailPic().isNull());

    auto derived = PliroModel::objectWithJSONObject<PliroPicture>(
        json(R"({"thumbnail_pic": "http://p.example/thumbnail/abc.jpg"})"), {});
    ASSERT_TRUE(derived);
    // With just a thumbnail given, the larger addresses come from swapping the "thumbnail" part of
    // the path for "bmiddle" or "large".
    EXPECT_EQ(derived->middleImage(), QStringLiteral("http://p.example/bmiddle/abc.jpg"));
    EXPECT_EQ(derived->originalImage(), QStringLiteral("http://p.example/large/abc.jpg"));

    PliroPicture a, b, none1, none2;
    a.setThumbnailImage(QStringLiteral("x"));
    b.setThumbnailImage(QStringLiteral("x"));
    EXPECT_TRUE(a.isEqual(&b));
    // Two pictures without a thumbnail are not equal, since nothing shows they are the same
    // picture. An object still equals itself, as the next check shows.
    EXPECT_FALSE(none1.isEqual(&none2));
    EXPECT_TRUE(none1.isEqual(&none1));
}

// The decimal digits are cut into groups of seven from the right, and each group is written in
// base 62 with the digits 0-9, a-z, A-Z. 3621236853946829 splits into 36, 2123685 and 3946829,
// which become "A", "8UsZ" and "gyKx". Groups after the first are padded to four characters:
// 3500000000000001 gives "z", "0000" and "0001". The first group is not padded, so 1234567 is just
// "5ban".
TEST(PliroStatus, MidFromId) {
    struct Case {
        uint64_t id;
        const char *mid;
    };
    const Case cases[] = {
        {3621236853946829ULL, "A8UsZgyKx"},
        {3500000000000001ULL, "z00000001"},
        {1234567ULL, "5ban"},
        {0ULL, ""},
        {10000000ULL, "10000"}, // inner group of value 0 padded to four zeros
        {UINT64_MAX, "LZhiuyCE4Oj"},
        {9223372036854775808ULL, "nZDue0tk2pa"},
    };
    // The last two IDs do not fit into a signed 64-bit integer and are too precise for a double,
    // so the groups must be cut from the exact unsigned value.
    for (const auto &c : cases)
        EXPECT_EQ(PliroStatus::midFromId(c.id), QLatin1String(c.mid)) << c.id;
    EXPECT_EQ(PliroStatus::base62FromDouble(61), QStringLiteral("Z"));
    EXPECT_EQ(PliroStatus::base62FromDouble(62), QStringLiteral("10"));
    // Zero has no digits of its own here, which is why a group of value 0 depends on the padding.
    // Infinity and NaN give an empty text too.
    EXPECT_EQ(PliroStatus::base62FromDouble(0), QLatin1String(""));
    EXPECT_EQ(PliroStatus::base62FromDouble(std::numeric_limits<double>::infinity()), QLatin1String(""));
    EXPECT_EQ(PliroStatus::base62FromDouble(std::nan("")), QLatin1String(""));
}

TEST(PliroStatus, WebLink) {
    // The override is global and would reach later tests, so the last line of this test replaces
    // it with an empty object. The check between them is an EXPECT, which does not leave the test
    // on failure, so that line is still reached.
    foundation::ServiceSettings::overrideForTests(
        QJsonObject{{QStringLiteral("webHost"), QStringLiteral("web.example")}});
    auto s = status(R"({"id": 3621236853946829, "user": {"id": 1642909335}})");
    // The path is the author's ID followed by the base-62 form of the status ID.
    EXPECT_EQ(s->webLink().toString(), QStringLiteral("http://web.example/1642909335/A8UsZgyKx"));
    foundation::ServiceSettings::overrideForTests(QJsonObject());
}

TEST(PliroStatus, RepostIsQuotedAndDisplaysItsAuthor) {
    auto s = status(R"({"id": 1, "text": "top", "retweeted_status": {"id": 2, "text": "hi",
                                                                     "user": {"screen_name": "someone"}}})");
    ASSERT_TRUE(s->retweetedStatus());
    EXPECT_TRUE(s->retweetedStatus()->quoted());
    EXPECT_EQ(s->quotedBaseStatus(), s->retweetedStatus());
    // The author's name is put in front of the quoted status only; the outer one shows its bare
    // text.
    EXPECT_EQ(s->retweetedStatus()->displayPlainText(), QStringLiteral("@someone:hi"));
    EXPECT_EQ(s->displayPlainText(), QStringLiteral("top"));
    s->setTreatRetweetedStatusAsQuoted(false);
    // The quoted status depends on this flag and not just on whether a repost is present.
    EXPECT_EQ(s->quotedBaseStatus(), nullptr);
}

// A comment can quote two things, and the comment it replies to goes before the status. Switching
// the flags off one by one leads from comment 4 to status 1 and then to null.
TEST(PliroStatus, CommentQuoting) {
    auto c = PliroModel::objectWithJSONObject<PliroComment>(
        json(R"({"comment": {"id": 5, "status": {"id": 1}, "reply_comment": {"id": 4}}})"), {});
    ASSERT_TRUE(c && c->replyToStatus() && c->replyToComment());
    EXPECT_TRUE(c->replyToStatus()->quoted());
    EXPECT_TRUE(c->replyToComment()->quoted());
    EXPECT_TRUE(c->isComment());
    EXPECT_TRUE(c->canHaveConversation());
    EXPECT_EQ(c->quotedBaseStatus(), c->replyToComment());
    c->setTreatReplyingCommentAsQuoted(false);
    EXPECT_EQ(c->quotedBaseStatus(), c->replyToStatus());
    c->setTreatReplyingStatusAsQuoted(false);
    EXPECT_EQ(c->quotedBaseStatus(), nullptr);
}

TEST(PliroStatus, EqualityAndOrder) {
    auto s = status(R"({"id": 77})");
    auto c = PliroModel::objectWithJSONObject<PliroComment>(json(R"({"id": 77})"), {});
    // Equality goes by ID across the two classes and must hold in both directions.
    EXPECT_TRUE(s->isEqual(c));
    EXPECT_TRUE(c->isEqual(s));
    EXPECT_FALSE(s->isEqual(status(R"({"id": 78})")));
    PliroUser user;
    // A user is never equal to a status, since the two IDs name different kinds of things.
    EXPECT_FALSE(s->isEqual(&user));

    PliroStatus one, big;
    one.setSid(1);
    // This is 2^63. Compared as signed numbers it would be negative and sort before 1.
    big.setSid(9223372036854775808ULL);
    EXPECT_EQ(one.compare(big), -1);
    EXPECT_EQ(big.compare(one), 1);
    EXPECT_EQ(one.compare(one), 0);
}

TEST(PliroStatus, FavouriteLikeAndPlaceholders) {
    auto favs = PliroModel::objectsWithJSONObject<PliroFavoriteStatus>(
        json(
            R"({"favorites": [{"status": {"id": 3, "text": "a", "favorited": false}, "extra": []}, {"extra": []}],
                 "total_number": 2})"),
        {});
    ASSERT_TRUE(favs);
    const auto list = favs->as<PliroFavoriteStatus>();
    ASSERT_EQ(list.size(), 1u); // no "status": no favourite to show
    EXPECT_EQ(list[0]->sid(), 3u);
    // The answer says "favorited": false, but a status from the favourites list counts as
    // favourite all the same.
    EXPECT_TRUE(list[0]->favorited());

    auto like = PliroModel::objectWithJSONObject<PliroLikeStatus>(
        json(R"({"id": 12, "text": "anything", "created_at": "Tue, 31 May 2011 17:46:55 +0800",
                 "user": {"id": 4}})"),
        {});
    ASSERT_TRUE(like);
    // A like shows a fixed text and ignores the one in the JSON.
    EXPECT_EQ(like->text(), QStringLiteral("Like!"));
    EXPECT_EQ(like->sid(), 12u);
    // The date is written in another form than in MembersAndDefaults, weekday with comma and zone
    // last, yet names the same second.
    EXPECT_EQ(like->createdAt(), 1306835215);
    EXPECT_EQ(like->user()->userID(), 4u);
    EXPECT_FALSE(like->canReply());
    EXPECT_FALSE(like->canHaveConversation());

    PliroDummyGapStatus gap;
    EXPECT_TRUE(gap.isDummy());
    EXPECT_TRUE(gap.isGap());
    EXPECT_FALSE(PliroStatus().isDummy());
}

// The author and the account's user are separate objects here, so only their IDs can match.
TEST(PliroStatus, IsMineComparesAuthors) {
    // The statuses hold the account weakly, so this variable must live until the last check.
    auto account = std::make_shared<PliroAccount>();
    auto me = std::make_shared<PliroUser>();
    me->setUserID(9);
    account->setUser(me);
    auto mine =
        PliroModel::objectWithJSONObject<PliroStatus>(json(R"({"id": 1, "user": {"id": 9}})"), account);
    auto theirs =
        PliroModel::objectWithJSONObject<PliroStatus>(json(R"({"id": 2, "user": {"id": 8}})"), account);
    EXPECT_TRUE(mine->isMine());
    EXPECT_TRUE(mine->user()->isMine());
    EXPECT_FALSE(theirs->isMine());
    // The author is 9 again, but with no account there is nobody to compare with.
    EXPECT_FALSE(status(R"({"id": 1, "user": {"id": 9}})")->isMine()); // no account
}

TEST(PliroLayoutCache, OnePerColumn) {
    PliroStatus s;
    // Asking for an unknown identifier creates a cache with zero sizes; asking again returns the
    // stored one.
    auto wide = s.layoutCacheWithIdentifier(QStringLiteral("column-1"));
    auto narrow = s.layoutCacheWithIdentifier(QStringLiteral("column-2"));
    ASSERT_TRUE(wide && narrow);
    EXPECT_NE(wide, narrow);
    EXPECT_EQ(wide->width(), 0);
    EXPECT_EQ(wide->fontSize(), 0);
    EXPECT_FALSE(wide->showThumb());
    EXPECT_EQ(wide->textFrame(), foundation::Rect());
    wide->setWidth(400);
    wide->setHeight(80);
    narrow->setWidth(200);
    narrow->setHeight(140);
    // Fetched by name again, to show that the sizes were kept in the status and that the columns
    // do not overwrite each other.
    EXPECT_EQ(s.layoutCacheWithIdentifier(QStringLiteral("column-1"))->height(), 80);
    EXPECT_EQ(s.layoutCacheWithIdentifier(QStringLiteral("column-2"))->height(), 140);
    // A null identifier creates nothing, and removing with one is accepted without effect.
    EXPECT_EQ(s.layoutCacheWithIdentifier(QString()), nullptr);
    s.removeLayoutCacheWithIdentifier(QString());
    s.removeLayoutCacheWithIdentifier(QStringLiteral("column-1"));
    // After removal the lookup creates a new cache, so the height is 0 again and not 80.
    EXPECT_EQ(s.layoutCacheWithIdentifier(QStringLiteral("column-1"))->height(), 0); // a fresh one
}
