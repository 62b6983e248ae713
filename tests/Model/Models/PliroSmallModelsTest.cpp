/*
 * Exercises the smaller models: lists, unread counters, saved searches, mention suggestions and
 * emotions. Objects are mostly built from JSON, checked for defaults and odd input, and several
 * are then sent through KeyedArchiver and KeyedUnarchiver to see what survives. A list archives
 * the ID of its account instead of the account and looks that ID up among the accounts of the
 * shared Pliro object. The order in which a test registers the account and unarchives the list
 * therefore decides the outcome.
 */
#include "KeyedArchiver.h"
#include "ModelTestSupport.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroEmotion.h"
#include "PliroList.h"
#include "PliroListStream.h"
#include "PliroSavedSearch.h"
#include "PliroUnread.h"
#include "PliroUser.h"
#include "PliroUserMentionSuggestion.h"

#include <gtest/gtest.h>

using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;
using modeltest::json;
using modeltest::object;

namespace {

// The user's ID is what identifies an account in a list's archive, so an account without a user
// would not do for these tests.
std::shared_ptr<PliroAccount> accountWithUserID(uint64_t id) {
    auto account = std::make_shared<PliroAccount>();
    auto user = std::make_shared<PliroUser>();
    user->setUserID(id);
    account->setUser(user);
    return account;
}

} // namespace

TEST(PliroList, FromDictionaryAndStream) {
    auto list = PliroList::listWithDictionary(
        object(R"({"idstr": "3655689037269754", "name": "friends", "mode": "private", "member_count": 12})"));
    EXPECT_EQ(list->listID(), QStringLiteral("3655689037269754"));
    EXPECT_EQ(list->memberCount(), 12);
    EXPECT_TRUE(list->isPrivate());
    EXPECT_EQ(list->description(), QLatin1String(""));

    auto bare = PliroList::listWithDictionary(QJsonObject());
    // QString treats null and empty as equal in comparisons, so a missing ID needs its own check
    // to prove it is empty and not null.
    EXPECT_FALSE(bare->listID().isNull());
    EXPECT_TRUE(bare->listID().isEmpty());
    // A missing mode counts as not private; "private" above sets it.
    EXPECT_FALSE(bare->isPrivate());

    auto account = accountWithUserID(5);
    list->setAccount(account);
    auto stream = list->stream();
    // Repeated calls return the same stream, which points back to its list and reports the list's
    // account.
    EXPECT_EQ(list->stream(), stream);
    EXPECT_EQ(stream->list(), list);
    EXPECT_EQ(stream->account(), account);
}

TEST(PliroList, ArchiveFindsItsAccountOnce) {
    auto account = accountWithUserID(42);
    auto list = PliroList::listWithDictionary(object(R"({"idstr": "7", "name": "n", "member_count": 3})"));
    list->setAccount(account);
    const QByteArray data = KeyedArchiver::archivedData(list);
    // Compares the exact set, so adding, dropping or renaming a key fails here. "mode" and
    // "description" are written even though the JSON had neither.
    EXPECT_EQ(modeltest::rootArchiveKeys(data),
              modeltest::keySet({"idstr", "name", "mode", "description", "member_count", "account_id"}));

    // While no account with that ID exists the list stays without one, for good.
    auto orphan = KeyedUnarchiver::unarchive<PliroList>(data);
    ASSERT_TRUE(orphan);
    // The ID stays readable as long as its account has not been found.
    EXPECT_EQ(orphan->decodedAccountID(), 42u);
    EXPECT_EQ(orphan->account(), nullptr);
    // Must come after the first unarchiving and before the second: the same bytes are read once
    // without and once with a matching account.
    Pliro::sharedPliro()->addAccountPostsNotification(account, false);
    EXPECT_EQ(orphan->account(), nullptr);

    auto found = KeyedUnarchiver::unarchive<PliroList>(data);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->listID(), QStringLiteral("7"));
    EXPECT_EQ(found->memberCount(), 3);
    EXPECT_EQ(found->account(), account);
    // Finding the account clears the stored ID. A list archived without an account also reports 0,
    // as below, so 0 alone does not prove that an account was found.
    EXPECT_EQ(found->decodedAccountID(), 0u);

    // Without an account the archive names account 0.
    auto loose = PliroList::listWithDictionary(QJsonObject());
    auto looseCopy = KeyedUnarchiver::unarchive<PliroList>(KeyedArchiver::archivedData(loose));
    EXPECT_EQ(looseCopy->decodedAccountID(), 0u);
    EXPECT_EQ(looseCopy->account(), nullptr);
}

TEST(PliroUnread, CountersAndDescription) {
    auto unread =
        PliroModel::objectWithJSONObject<PliroUnread>(json(R"({"status": 3, "dm": 1, "cmt": -4})"), {});
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->newStatus(), 3u);
    EXPECT_EQ(unread->newDirectMessages(), 1u);
    // The counters are unsigned; a plain conversion of -4 would wrap to a huge number. Counters
    // missing from the JSON are 0 as well.
    EXPECT_EQ(unread->newComments(), 0u); // below 0 counts as 0
    EXPECT_EQ(unread->newStatusMentions(), 0u);
    EXPECT_EQ(unread->newCommentMentions(), 0u);
    EXPECT_EQ(unread->newFollowers(), 0u);
    // The text is compared exactly, including the leading line break and the space after the final
    // full stop.
    EXPECT_EQ(
        unread->description(),
        QStringLiteral("\nnew status:3, \nnew status mentions:0, \nnew comment mentions:0, \nnew comments:0, "
                       "\nnew dms:1, \nnew followers:0. "));
}

TEST(PliroSavedSearch, EqualityAndArchive) {
    PliroSavedSearch a, b;
    a.setKeyword(QStringLiteral("k"));
    b.setKeyword(QStringLiteral("k"));
    a.setType(1);
    b.setType(2);
    // The keyword alone is not enough: with "k" in both, types 1 and 2 still differ.
    EXPECT_FALSE(a.isEqual(&b));
    b.setType(1);
    EXPECT_TRUE(a.isEqual(&b));
    // Archiving takes a shared object, so the local one is copied first.
    auto copy = KeyedUnarchiver::unarchive<PliroSavedSearch>(
        KeyedArchiver::archivedData(std::make_shared<PliroSavedSearch>(a)));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(&a));
}

TEST(PliroUserMentionSuggestion, DropsRecordsWithoutUserID) {
    const auto suggestions = PliroUserMentionSuggestion::suggestionsWithJSONArray(
        json(R"([{"uid": 5, "nickname": "a", "remark": "r"}, {"nickname": "b"}, {"uid": 0}, 3,
                 {"uid": "6", "nickname": "c"}])")
            .toArray());
    // Of five entries two are left: the one without "uid", the one with 0 and the bare 3 are
    // dropped. A "uid" given as the string "6" is read as a number, which puts that record at
    // index 1.
    ASSERT_EQ(suggestions.size(), 2u);
    EXPECT_EQ(suggestions[0]->screenName(), QStringLiteral("a"));
    EXPECT_EQ(suggestions[0]->remark(), QStringLiteral("r"));
    EXPECT_EQ(suggestions[1]->userID(), 6u);
    EXPECT_EQ(suggestions[1]->remark(), QLatin1String(""));
}

TEST(PliroEmotion, MembersFileNameAndArchive) {
    auto e = PliroModel::objectWithJSONObject<PliroEmotion>(
        json(R"({"phrase": "[smile]", "type": "face", "url": "http://img.example/face/smile.gif", "hot": true,
                 "common": false, "category": ""})"),
        {});
    ASSERT_TRUE(e);
    // The file name is the part of the address after the last slash.
    EXPECT_EQ(e->fileName(), QStringLiteral("smile.gif"));
    EXPECT_EQ(e->description(), QStringLiteral("phrase:[smile]"));
    EXPECT_TRUE(e->hot());
    auto copy = KeyedUnarchiver::unarchive<PliroEmotion>(KeyedArchiver::archivedData(e));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->url(), e->url());
    EXPECT_EQ(copy->category(), QLatin1String(""));
    // False would be the likely value of a flag lost in the archive, so the true one is checked.
    EXPECT_TRUE(copy->hot());
}
