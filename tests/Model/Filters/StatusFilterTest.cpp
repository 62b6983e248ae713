/*
 * Runs statuses through the filters that can hide or mark them, and tests the account operations
 * that keep those filters. validateStatus returns true to hide; the highlighters and the mention
 * marker return false and set a flag on the status instead, so their place in a walk decides
 * whether they get to run. The account keeps one list per kind, joins them in allFilters and posts
 * a change notification when they are edited. Tests of expiry run on a virtual clock. The find
 * bar's filter at the end has the opposite sense: true from validStatus lets the status through.
 */
#include "Clock.h"
#include "KeyedArchiver.h"
#include "Log.h"
#include "ModelTestSupport.h"
#include "NotificationCenter.h"
#include "PliroAccount.h"
#include "PliroComment.h"
#include "PliroDummyStatus.h"
#include "PliroStatus.h"
#include "PliroStatusAccountMentionFilter.h"
#include "PliroStatusAdvertisementFilter.h"
#include "PliroStatusKeywordFilter.h"
#include "PliroStatusSourceFilter.h"
#include "PliroStatusStreamFilterSimpleSearchFilter.h"
#include "PliroStatusUserHighlighter.h"
#include "PliroUser.h"

#include <gtest/gtest.h>

#include <thread>

using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;

namespace {

std::shared_ptr<PliroUser> makeUser(uint64_t id, const QString &screenName,
                                    const QString &remark = QString()) {
    auto u = std::make_shared<PliroUser>();
    u->setUserID(id);
    u->setScreenName(screenName);
    u->setRemark(remark);
    return u;
}

// Builds a status and, if one is given, the status it reposts. The repost is also flagged as
// quoted, because the text filters look into a reposted status only when it is shown that way.
std::shared_ptr<PliroStatus> makeStatus(const QString &text,
                                        const std::shared_ptr<PliroUser> &author = nullptr,
                                        const std::shared_ptr<PliroStatus> &reposted = nullptr) {
    // The counter is shared by all the tests in the process, so each status made here has its own
    // ID, the first being 1001.
    static uint64_t nextID = 1000;
    auto s = std::make_shared<PliroStatus>();
    s->setSid(++nextID);
    s->setText(text);
    s->setUser(author);
    if (reposted) {
        s->setRetweetedStatus(reposted);
        s->setTreatRetweetedStatusAsQuoted(true);
    }
    return s;
}

// The walk a stream runs: the first filter that hides decides.
bool hiddenByWalk(const PliroStatusFilterList &filters, const std::shared_ptr<PliroBaseStatus> &status) {
    // Returning early also keeps the filters further on from running, so a hidden status never
    // receives their marks.
    for (const auto &f : filters)
        if (f->validateStatus(status)) return true;
    return false;
}

std::shared_ptr<PliroAccount> makeAccount(uint64_t id = 7, const QString &name = QStringLiteral("me")) {
    auto account = std::make_shared<PliroAccount>();
    account->setUser(makeUser(id, name));
    return account;
}

// Counts the account's filter-change notifications.
struct ChangeCounter {
    // The lambda holds this, so the counter must not be copied or moved. It hears only the given
    // account, and it also checks that no notification carries any user info.
    explicit ChangeCounter(const std::shared_ptr<PliroAccount> &account)
        : token(foundation::NotificationCenter::defaultCenter().addObserver(
              PliroAccountFilterSetDidChangeNotification, account, [this](const foundation::Notification &n) {
                  ++count;
                  EXPECT_TRUE(n.userInfo.isEmpty());
              })) {}
    // Declared before the token, so it is initialized before the observer is registered and is
    // still there when the token is destroyed.
    int count = 0;
    foundation::ObserverToken token;
};

template <class T> std::shared_ptr<T> roundTrip(const std::shared_ptr<T> &filter) {
    return KeyedUnarchiver::unarchive<T>(KeyedArchiver::archivedData(filter));
}

// Fixture for tests in which creation and expiry times matter. Time moves only through advance(),
// so exact comparisons of times are possible.
class StatusFilterTimes : public ::testing::Test {
protected:
    void SetUp() override { clock = foundation::VirtualClock::installNew(); }
    // The clock is shared by the whole process, so the virtual one is taken out again after each
    // test.
    void TearDown() override { foundation::Clock::install(nullptr); }
    std::shared_ptr<foundation::VirtualClock> clock;
};

} // namespace

// --- truth table -----------------------------------------------------------------

TEST(StatusFilter, KeywordTruthTable) {
    const auto someone = makeUser(1, QStringLiteral("someone"));
    struct Case {
        const char *name;
        QString keyword;
        std::shared_ptr<PliroBaseStatus> status;
        bool hidden;
    };
    auto plainRepost = makeStatus(QStringLiteral("look"), someone, makeStatus(QStringLiteral("cheap spam")));
    plainRepost->setTreatRetweetedStatusAsQuoted(false); // the reposted status is not shown quoted
    // The match is a case-sensitive substring test that follows quoted statuses down through every
    // level. An empty keyword would be contained in any text, so it has to be handled on its own
    // and hide nothing.
    const Case cases[] = {
        {"inside a longer word", QStringLiteral("spam"), makeStatus(QStringLiteral("antispamming")), true},
        {"other letter case", QStringLiteral("spam"), makeStatus(QStringLiteral("SPAM here")), false},
        {"absent", QStringLiteral("spam"), makeStatus(QStringLiteral("ham")), false},
        {"only in the quoted status", QStringLiteral("spam"),
         makeStatus(QStringLiteral("look"), someone, makeStatus(QStringLiteral("cheap spam"))), true},
        {"two levels down", QStringLiteral("spam"),
         makeStatus(QStringLiteral("a"), someone,
                    makeStatus(QStringLiteral("b"), someone, makeStatus(QStringLiteral("spam")))),
         true},
        {"reposted but not quoted", QStringLiteral("spam"), plainRepost, false},
        {"empty keyword", QStringLiteral(""), makeStatus(QStringLiteral("anything")), false},
        {"null keyword", QString(), makeStatus(QStringLiteral("anything")), false},
        {"a comment", QStringLiteral("spam"),
         [] {
             // A comment is not a PliroStatus, so this row shows that the filter needs only what
             // the common base class offers. The lambda runs on the spot because the row needs a
             // finished object.
             auto c = std::make_shared<PliroComment>();
             c->setText(QStringLiteral("spam comment"));
             return std::static_pointer_cast<PliroBaseStatus>(c);
         }(),
         true},
    };
    for (const auto &c : cases) {
        // A new filter for each row, so that no keyword is carried over from the row before.
        PliroStatusKeywordFilter filter;
        filter.setKeyword(c.keyword);
        EXPECT_EQ(filter.validateStatus(c.status), c.hidden) << c.name;
    }
    PliroStatusKeywordFilter filter;
    EXPECT_TRUE(filter.filterQuotedStatus()); // set when made
    filter.setKeyword(QStringLiteral("spam"));
    EXPECT_EQ(filter.title(), QStringLiteral("spam"));
    // A null status is left alone rather than hidden, and must not crash the filter.
    EXPECT_FALSE(filter.validateStatus(nullptr));
}

TEST(StatusFilter, UserAndSourceTruthTable) {
    const auto u42 = makeUser(42, QStringLiteral("renamed"));
    const auto other = makeUser(5, QStringLiteral("other"));
    // Holds ID 42 under the name "oldname", while the user with that ID is now called "renamed".
    // Only a comparison by ID can still match.
    auto byId = std::make_shared<PliroStatusUserFilter>();
    byId->setUserID(42);
    byId->setScreenname(QStringLiteral("oldname"));
    // With no ID set, the filter falls back to comparing screen names.
    auto byName = std::make_shared<PliroStatusUserFilter>();
    byName->setScreenname(QStringLiteral("other"));
    auto empty = std::make_shared<PliroStatusUserFilter>();
    auto client = std::make_shared<PliroStatusSourceFilter>();
    client->setSource(QStringLiteral("Spam App"));
    auto emptyClient = std::make_shared<PliroStatusSourceFilter>();
    emptyClient->setSource(QStringLiteral(""));

    auto fromSpamApp = makeStatus(QStringLiteral("x"), other);
    fromSpamApp->setSource(QStringLiteral("Spam App"));
    auto fromSpamAppPlus = makeStatus(QStringLiteral("x"), other);
    // The client name contains the filter's text and goes on after it, so this status tells an
    // exact comparison from a substring test.
    fromSpamAppPlus->setSource(QStringLiteral("Spam App+"));
    auto comment = std::make_shared<PliroComment>();
    comment->setUser(other);
    comment->setText(QStringLiteral("x"));

    struct Case {
        const char *name;
        std::shared_ptr<PliroStatusFilter> filter;
        std::shared_ptr<PliroBaseStatus> status;
        bool hidden;
    };
    // Only the author of the outer status counts, so muting a user does not hide other people's
    // reposts of that user. In the row with neither name nor ID, filter and author agree on 0 and
    // an empty name, and that must not pass for a match.
    const Case cases[] = {
        {"ID matches after a change of name", byId, makeStatus(QStringLiteral("x"), u42), true},
        {"muted user reposting somebody else", byId,
         makeStatus(QStringLiteral("x"), u42, makeStatus(QStringLiteral("y"), other)), true},
        {"somebody else reposting the muted user", byId,
         makeStatus(QStringLiteral("x"), other, makeStatus(QStringLiteral("y"), u42)), false},
        {"no author", byId, makeStatus(QStringLiteral("x")), false},
        {"name-only filter, same name", byName, makeStatus(QStringLiteral("x"), other), true},
        {"name-only filter, other name", byName, makeStatus(QStringLiteral("x"), u42), false},
        {"no name and no ID", empty, makeStatus(QStringLiteral("x"), makeUser(0, QStringLiteral(""))), false},
        {"client matches", client, fromSpamApp, true},
        {"client differs", client, fromSpamAppPlus, false},
        {"client of a comment", client, comment, false},
        {"empty client", emptyClient, makeStatus(QStringLiteral("x"), other), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.filter->validateStatus(c.status), c.hidden) << c.name;
    // The title is the name stored in the filter, not the user's present one.
    EXPECT_EQ(byId->title(), QStringLiteral("oldname"));
    EXPECT_EQ(client->title(), QStringLiteral("Spam App"));
}

TEST(StatusFilter, HighlighterMarksAndNeverHides) {
    const auto star = makeUser(9, QStringLiteral("star"));
    PliroStatusUserHighlighter h;
    EXPECT_TRUE(h.highlightPosts());
    EXPECT_FALSE(h.highlightMentions());
    h.setUserID(9);
    h.setScreenname(QStringLiteral("star"));

    // The mark is a side effect on the status. The return value stays false, so the walk goes on
    // to the next filter.
    auto own = makeStatus(QStringLiteral("hello"), star);
    EXPECT_FALSE(h.validateStatus(own));
    EXPECT_TRUE(own->isSpecial());

    // The author is another user, so a mark can come only from the text and not from the author
    // test.
    auto mention = makeStatus(QStringLiteral("hi @star"), makeUser(1, QStringLiteral("fan")));
    EXPECT_FALSE(h.validateStatus(mention));
    EXPECT_FALSE(mention->isSpecial()); // mentions are not highlighted by default
    // The same status is checked a second time. It was still unmarked, so the mark can only come
    // from the option just switched on.
    h.setHighlightMentions(true);
    EXPECT_FALSE(h.validateStatus(mention));
    EXPECT_TRUE(mention->isSpecial());
}

TEST(StatusFilter, AccountMentionMarker) {
    auto account = makeAccount(7, QStringLiteral("me"));
    const auto me = account->user();
    const auto friendUser = makeUser(8, QStringLiteral("friend"));
    struct Case {
        const char *name;
        std::shared_ptr<PliroStatus> status;
        bool marked;
    };
    // A mention counts only if the status carrying it was written by somebody else, and this is
    // judged separately for the quoted status: "cc @me" marks the outer status when a friend wrote
    // it, and does not when the account's own user did.
    const Case cases[] = {
        {"mentioned by another", makeStatus(QStringLiteral("hi @me!"), friendUser), true},
        {"own status mentioning itself", makeStatus(QStringLiteral("I am @me"), me), false},
        {"other letter case", makeStatus(QStringLiteral("hi @ME"), friendUser), false},
        {"mentioned in the quoted status",
         makeStatus(QStringLiteral("look"), friendUser, makeStatus(QStringLiteral("cc @me"), friendUser)),
         true},
        {"repost of an own status",
         makeStatus(QStringLiteral("look"), friendUser, makeStatus(QStringLiteral("cc @me"), me)), false},
        {"a longer name after the marker", makeStatus(QStringLiteral("@meet you"), friendUser),
         true}, // a plain substring test
        {"no mention at all", makeStatus(QStringLiteral("hello"), friendUser), false},
    };
    // An account without any filters of its own still gets one entry, the mention marker, which is
    // always present.
    const auto filters = account->allFilters();
    ASSERT_EQ(filters.size(), 1u);
    for (const auto &c : cases) {
        EXPECT_FALSE(filters.back()->validateStatus(c.status)) << c.name;
        EXPECT_EQ(c.status->mentionedMe(), c.marked) << c.name;
    }

    // Without a screen name the marker has nothing to look for.
    auto unnamed = makeAccount(7, QString());
    auto status = makeStatus(QStringLiteral("@someone"), friendUser);
    EXPECT_FALSE(unnamed->allFilters().back()->validateStatus(status));
    EXPECT_FALSE(status->mentionedMe());
}

TEST(StatusFilter, AdvertisementFilter) {
    PliroStatusAdvertisementFilter filter;
    // Both statuses have the same text, so the flag alone decides and not the wording.
    auto ad = makeStatus(QStringLiteral("buy"));
    ad->setIsAdvertisement(true);
    EXPECT_TRUE(filter.validateStatus(ad));
    EXPECT_FALSE(filter.validateStatus(makeStatus(QStringLiteral("buy"))));
    EXPECT_TRUE(filter.title().isNull());
}

TEST(StatusFilter, WalkOrderDecidesWhoSeesAStatus) {
    auto account = makeAccount();
    const auto both = makeUser(42, QStringLiteral("both"));
    // The same user is muted and highlighted. Mutes come before highlighters, and both before the
    // mention marker, so the mute ends the walk first.
    account->addFilterWithUser(both, 0);
    account->addHighlighterWithUser(both, 0);
    account->addFilterWithKeyword(QStringLiteral("spoiler"), 0);

    // Muted and highlighted: hidden, and the highlighter never saw it.
    auto s = makeStatus(QStringLiteral("hello @me"), both);
    EXPECT_TRUE(hiddenByWalk(account->allFilters(), s));
    EXPECT_FALSE(s->isSpecial());
    EXPECT_FALSE(s->mentionedMe());

    // Hidden by a keyword: the mention marker never saw it either.
    auto k = makeStatus(QStringLiteral("spoiler @me"), makeUser(3, QStringLiteral("x")));
    EXPECT_TRUE(hiddenByWalk(account->allFilters(), k));
    EXPECT_FALSE(k->mentionedMe());
}

TEST(StatusFilter, Equality) {
    PliroStatusUserFilter mute;
    mute.setUserID(42);
    PliroStatusUserHighlighter highlight;
    highlight.setUserID(42);
    PliroStatusUserFilter otherUser;
    otherUser.setUserID(43);
    PliroStatusKeywordFilter k1, k2;
    k1.setKeyword(QStringLiteral("a"));
    k2.setKeyword(QStringLiteral("a"));
    PliroStatusKeywordFilter userless;

    // Filters about users are equal when their user IDs are, even between a mute and a highlight,
    // and in both directions. Removing a mute relies on this to take the highlight of the same
    // user along.
    EXPECT_TRUE(mute.isEqual(&highlight));
    EXPECT_TRUE(highlight.isEqual(&mute));
    EXPECT_FALSE(mute.isEqual(&otherUser));
    EXPECT_FALSE(mute.isEqual(&k1));
    // Keyword filters are equal only to themselves. Two with the same keyword stay distinct, so
    // one can be removed without the other.
    EXPECT_FALSE(k1.isEqual(&k2));
    EXPECT_TRUE(k1.isEqual(&k1));
}

// --- archives --------------------------------------------------------------------

TEST(StatusFilter, ArchiveKeysAndValues) {
    using modeltest::keySet;
    using modeltest::rootArchiveKeys;
    // The keys that every kind of filter writes. Each check below adds only the keys of its own
    // kind, so an extra or a missing key fails the test.
    const QStringList base = {QStringLiteral("create-time"), QStringLiteral("expire-time"),
                              QStringLiteral("filter-quoted-status")};

    auto k = std::make_shared<PliroStatusKeywordFilter>();
    k->setKeyword(QStringLiteral("spam"));
    k->setCreateTime(100.5);
    k->setExpireTime(86500.5);
    k->setFilterQuotedStatus(false); // restored as true all the same
    EXPECT_EQ(rootArchiveKeys(KeyedArchiver::archivedData(k)), keySet(base + QStringList{"keyword"}));
    auto k2 = roundTrip(k);
    ASSERT_TRUE(k2);
    EXPECT_EQ(k2->keyword(), QStringLiteral("spam"));
    EXPECT_EQ(k2->createTime(), 100.5);
    // The duration is worked out from the two stored times: 86500.5 - 100.5 = 86400 seconds.
    EXPECT_EQ(k2->duration(), 86400.0);
    EXPECT_TRUE(k2->filterQuotedStatus());

    auto s = std::make_shared<PliroStatusSourceFilter>();
    s->setSource(QStringLiteral("Spam App"));
    s->setFilterQuotedStatus(true);
    EXPECT_EQ(rootArchiveKeys(KeyedArchiver::archivedData(s)), keySet(base + QStringList{"source"}));
    auto s2 = roundTrip(s);
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->source(), QStringLiteral("Spam App"));
    EXPECT_TRUE(s2->filterQuotedStatus());

    auto u = std::make_shared<PliroStatusUserFilter>();
    // The top bit is set, giving 9223372036854775813, which is beyond the signed 64-bit range. An
    // archive that went through a signed or floating-point number could lose the value.
    u->setUserID(uint64_t(1) << 63 | 5); // full unsigned width
    u->setScreenname(QStringLiteral("muted"));
    EXPECT_EQ(rootArchiveKeys(KeyedArchiver::archivedData(u)),
              keySet(base + QStringList{"screenname", "user-id"}));
    auto u2 = roundTrip(u);
    ASSERT_TRUE(u2);
    EXPECT_EQ(u2->userID(), u->userID());
    EXPECT_EQ(u2->screenname(), QStringLiteral("muted"));

    auto h = std::make_shared<PliroStatusUserHighlighter>();
    h->setUserID(9);
    h->setScreenname(QStringLiteral("star"));
    // Both options are set against their defaults, yet neither has a key in the archive, so the
    // restored highlighter has the defaults again: posts on, mentions off.
    h->setHighlightPosts(false);
    h->setHighlightMentions(true);
    EXPECT_EQ(rootArchiveKeys(KeyedArchiver::archivedData(h)),
              keySet(base + QStringList{"screenname", "user-id"}));
    auto h2 = roundTrip(h);
    ASSERT_TRUE(h2);
    // A highlighter writes the same keys as a mute, so the class name has to bring back the right
    // kind.
    EXPECT_EQ(h2->className(), QStringLiteral("PliroStatusUserHighlighter"));
    EXPECT_EQ(h2->userID(), 9u);
    EXPECT_TRUE(h2->highlightPosts());
    EXPECT_FALSE(h2->highlightMentions());
}

TEST(StatusFilter, SetFilterArrayTakesListsAndDropsWrongKinds) {
    auto account = makeAccount();
    auto k = std::make_shared<PliroStatusKeywordFilter>();
    k->setKeyword(QStringLiteral("a"));
    auto h = std::make_shared<PliroStatusUserHighlighter>();
    h->setUserID(3);
    // A mixed list, passed through an archive first, so that setFilterArray gets the kind of
    // objects it would be handed when loading.
    const auto list = KeyedUnarchiver::unarchiveArray(KeyedArchiver::archivedDataWithArray({k, h}));
    ASSERT_EQ(list.size(), 2u);
    auto array = std::make_shared<foundation::ObjectArray>(list);

    // The key chooses the list to replace, and entries of another kind are passed over: the
    // highlighter does not end up among the keyword filters, nor the keyword filter among the
    // highlighters.
    account->setFilterArray(array, QStringLiteral("keywordFilters"));
    ASSERT_EQ(account->keywordFilters().size(), 1u);
    EXPECT_EQ(account->keywordFilters()[0]->keyword(), QStringLiteral("a"));
    account->setFilterArray(array, QStringLiteral("userHighlighters"));
    EXPECT_EQ(account->userHighlighters().size(), 1u);

    // Made before the call, so that the message logged about the wrong type is caught.
    foundation::LogCapture capture;
    account->setFilterArray(k, QStringLiteral("keywordFilters")); // not a list
    // A value of the wrong type empties the list; the filters held before are not kept. A null
    // value does the same.
    EXPECT_TRUE(account->keywordFilters().empty());
    EXPECT_TRUE(capture.joined().contains(QStringLiteral("wrong!!")));
    account->setFilterArray(nullptr, QStringLiteral("userHighlighters"));
    EXPECT_TRUE(account->userHighlighters().empty());
}

// --- account operations ------------------------------------------------------------

TEST(StatusFilter, AllFiltersOrderAndReuse) {
    auto account = makeAccount();
    account->addFilterWithKeyword(QStringLiteral("k1"), 0);
    account->addFilterWithKeyword(QStringLiteral("k2"), 0);
    account->addFilterWithUser(makeUser(1, QStringLiteral("u")), 0);
    account->addHighlighterWithUser(makeUser(2, QStringLiteral("h")), 0);
    account->addFilterWithClientName(QStringLiteral("c"), 0);

    // Two keywords, one mute, one highlighter, one client and the marker make six, grouped by
    // kind.
    const auto off = account->allFilters();
    ASSERT_EQ(off.size(), 6u);
    EXPECT_EQ(off[0], account->keywordFilters()[0]);
    EXPECT_EQ(off[1], account->keywordFilters()[1]);
    EXPECT_EQ(off[2], account->userFilters()[0]);
    EXPECT_EQ(off[3], account->userHighlighters()[0]);
    EXPECT_EQ(off[4], account->clientFilters()[0]);
    EXPECT_EQ(off[5], account->mentionHighlighter());
    EXPECT_FALSE(account->advertisementFilter());

    account->setFilterAdvertisements(true);
    const auto on = account->allFilters();
    ASSERT_EQ(on.size(), 7u);
    EXPECT_EQ(on[5], off[5]); // the marker is reused while the user is the same
    // The advertisement filter comes last, even after the marker, so an advertisement can still be
    // marked as a mention before it is hidden.
    EXPECT_EQ(on[6], account->advertisementFilter());
    account->setFilterAdvertisements(false);
    EXPECT_EQ(account->allFilters().size(), 6u);
    account->setFilterAdvertisements(true);
    // Switching the option off and on again brings back the same filter object rather than a new
    // one.
    EXPECT_EQ(account->allFilters().back(), on[6]);
}

TEST(StatusFilter, AWalkKeepsItsOwnSetWhileTheAccountChanges) {
    auto account = makeAccount(7, QStringLiteral("me"));
    account->addFilterWithKeyword(QStringLiteral("spam"), 0);
    // The walk gets a list of its own. The shared pointers in it keep each filter alive even after
    // the account has let go of it.
    const auto walkSet = account->allFilters();
    // The marker carries its own copy of the screen name, so a walk never has to read the
    // account's user while the main thread changes it.
    const auto marker = std::dynamic_pointer_cast<const PliroStatusAccountMentionFilter>(walkSet.back());
    ASSERT_TRUE(marker);

    // The main thread changes the lists and the account's name while the walk runs.
    auto status = makeStatus(QStringLiteral("spam for @me"), makeUser(3, QStringLiteral("x")));
    auto quoted = makeStatus(QStringLiteral("hi @me"), makeUser(3, QStringLiteral("x")));
    // Plain variables are enough here: the thread writes them, and the main thread reads them only
    // after join(), which puts the writes before the reads.
    bool hidden = false, marked = false;
    // The thread uses only the list, the marker and the two statuses. It must not touch the
    // account, which is being changed at the same time.
    std::thread walk([&] {
        hidden = hiddenByWalk(walkSet, status);
        marker->validateStatus(quoted);
        marked = quoted->mentionedMe();
    });
    account->removeFilter(account->keywordFilters()[0]);
    account->user()->setScreenName(QStringLiteral("renamed"));
    // Asking again after the rename builds a new marker, because the name in the old one no longer
    // fits. The old one is not updated, since a walk may still be using it.
    const auto next = account->allFilters();
    walk.join();

    // The keyword filter may already be gone from the account, but it still belongs to the walk's
    // list and hides the status.
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(marked);
    EXPECT_EQ(walkSet.size(), 2u);
    EXPECT_EQ(marker->screenName(), QStringLiteral("me"));
    // Only the marker is left, as the keyword filter was removed before this list was built.
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next.back(), walkSet.back()); // a new marker, the old one untouched
    auto renamedMention = makeStatus(QStringLiteral("hi @renamed"), makeUser(3, QStringLiteral("x")));
    next.back()->validateStatus(renamedMention);
    EXPECT_TRUE(renamedMention->mentionedMe());
}

TEST_F(StatusFilterTimes, AddOperationsAndTheirConditions) {
    auto account = makeAccount();
    ChangeCounter changes(account);
    // Virtual time stands still during the test, so the creation times below can be compared for
    // exact equality.
    const double now = clock->sinceReferenceDate();

    // None of these calls adds a filter or posts a notification: a keyword needs text, a user
    // needs both an ID and a screen name, and a client name must not be null.
    account->addFilterWithKeyword(QString(), 0);
    account->addFilterWithKeyword(QStringLiteral(""), 0);
    account->addFilterWithUser(makeUser(0, QStringLiteral("noid")), 0);
    account->addFilterWithUser(makeUser(5, QString()), 0);
    account->addFilterWithUser(nullptr, 0);
    account->addHighlighterWithUser(makeUser(0, QStringLiteral("noid")), 0);
    account->addFilterWithClientName(QString(), 0);
    EXPECT_EQ(changes.count, 0);
    EXPECT_TRUE(account->keywordFilters().empty());
    EXPECT_TRUE(account->userFilters().empty());
    EXPECT_TRUE(account->userHighlighters().empty());
    EXPECT_TRUE(account->clientFilters().empty());

    account->addFilterWithClientName(QStringLiteral(""), 0); // an empty client name is accepted
    EXPECT_EQ(account->clientFilters().size(), 1u);
    account->addFilterWithKeyword(QStringLiteral("spam"), 86400);
    const auto &k = account->keywordFilters().at(0);
    EXPECT_EQ(k->createTime(), now);
    // The last argument is a lifetime in seconds counted from now. An argument of 0 means that the
    // filter does not expire.
    EXPECT_EQ(k->expireTime(), now + 86400);
    EXPECT_EQ(k->duration(), 86400);

    // Muting twice keeps two filters; the first is found.
    const auto user = makeUser(42, QStringLiteral("muted"));
    account->addFilterWithUser(user, 0);
    account->addFilterWithUser(user, 604800);
    ASSERT_EQ(account->userFilters().size(), 2u);
    EXPECT_EQ(account->filterForUser(user), account->userFilters()[0]);
    EXPECT_EQ(account->userFilters()[0]->screenname(), QStringLiteral("muted"));
    EXPECT_TRUE(account->containsFilterForUser(user));
    EXPECT_FALSE(account->containsHighlighterForUser(user));
    // The lookup goes by ID, so another user with the same screen name is not taken for the muted
    // one.
    EXPECT_FALSE(account->containsFilterForUser(makeUser(43, QStringLiteral("muted"))));
    account->addHighlighterWithUser(user, 0);
    EXPECT_TRUE(account->containsHighlighterForUser(user));
    // One client, one keyword, two mutes and one highlighter: five notifications, one for each
    // filter added.
    EXPECT_EQ(changes.count, 5);
}

TEST(StatusFilter, RemoveFilter) {
    auto account = makeAccount();
    ChangeCounter changes(account);
    const auto user = makeUser(42, QStringLiteral("both"));
    account->addFilterWithUser(user, 0);
    account->addHighlighterWithUser(user, 0);
    account->addHighlighterWithUser(makeUser(43, QStringLiteral("other")), 0);
    account->addFilterWithKeyword(QStringLiteral("a"), 0);
    account->addFilterWithKeyword(QStringLiteral("a"), 0);
    // The five additions above have been counted as well. Starting again from 0 leaves only the
    // removals.
    changes.count = 0;

    // The mute goes, and the same user's highlight with it.
    account->removeFilter(account->filterForUser(user));
    EXPECT_TRUE(account->userFilters().empty());
    ASSERT_EQ(account->userHighlighters().size(), 1u);
    EXPECT_EQ(account->userHighlighters()[0]->userID(), 43u);

    // Keyword filters go only as the very object.
    const auto second = account->keywordFilters()[1];
    account->removeFilter(second);
    ASSERT_EQ(account->keywordFilters().size(), 1u);
    EXPECT_NE(account->keywordFilters()[0], second);
    // Each call posts once, even the first, which removed both a mute and a highlight.
    EXPECT_EQ(changes.count, 2);

    account->removeFilter(second); // nothing matches: still announced
    EXPECT_EQ(changes.count, 3);
    // With a null filter the call ends early, without the notification that a filter matching
    // nothing still gets.
    account->removeFilter(nullptr);
    EXPECT_EQ(changes.count, 3);
}

TEST_F(StatusFilterTimes, PruneByExpiry) {
    auto account = makeAccount();
    account->addFilterWithKeyword(QStringLiteral("day"), 86400);
    account->addFilterWithKeyword(QStringLiteral("forever"), 0);
    account->addFilterWithUser(makeUser(1, QStringLiteral("week")), 604800);
    account->addHighlighterWithUser(makeUser(2, QStringLiteral("day")), 86400);
    account->addFilterWithClientName(QStringLiteral("month"), 2592000);
    // Made after the filters were added, so that only pruning is counted.
    ChangeCounter changes(account);

    struct Step {
        double advance;
        size_t keywords, users, highlighters, clients;
        int notifications;
    };
    // Each advance adds to the ones before, so the checks fall at 86400, 86400.5, 691200.5 and
    // 3283200.5 seconds after the start, and then 100 days later. The notification counts are
    // running totals too.
    const Step steps[] = {
        {86400, 2, 1, 1, 1, 0},      // exactly one day: not later than the expiry yet
        {0.5, 1, 1, 0, 1, 1},        // just past one day: the day filters go together, one notice
        {604800, 1, 0, 0, 1, 2},     // past a week
        {2592000, 1, 0, 0, 0, 3},    // past a month
        {100 * 86400, 1, 0, 0, 0, 3} // the filter for ever stays, nothing posted
    };
    for (const auto &step : steps) {
        clock->advance(step.advance);
        account->pruneFilters();
        EXPECT_EQ(account->keywordFilters().size(), step.keywords) << step.advance;
        EXPECT_EQ(account->userFilters().size(), step.users) << step.advance;
        EXPECT_EQ(account->userHighlighters().size(), step.highlighters) << step.advance;
        EXPECT_EQ(account->clientFilters().size(), step.clients) << step.advance;
        // However many filters expire together, one prune posts at most one notification, and none
        // at all if nothing was removed.
        EXPECT_EQ(changes.count, step.notifications) << step.advance;
    }
    EXPECT_EQ(account->keywordFilters()[0]->keyword(), QStringLiteral("forever"));
}

// --- find bar ------------------------------------------------------------------------

TEST(StatusStreamFilter, SimpleSearch) {
    const auto filter =
        PliroStatusStreamFilter::defaultStatusStreamFilter<PliroStatusStreamFilterSimpleSearchFilter>();
    // Each filter type has one shared default instance, so asking twice must give the same object.
    EXPECT_EQ(
        filter,
        PliroStatusStreamFilter::defaultStatusStreamFilter<PliroStatusStreamFilterSimpleSearchFilter>());
    // The plain default filter lets a status through without any query.
    EXPECT_TRUE(
        PliroStatusStreamFilter::defaultStatusStreamFilter()->validStatus(makeStatus(QStringLiteral("x"))));

    const auto friendUser = makeUser(1, QStringLiteral("friend"), QStringLiteral("Old Classmate"));
    // The placeholder's text contains the query, so its rejection comes from its kind and not from
    // a failed search.
    auto dummy = std::make_shared<PliroDummyStatus>();
    dummy->setText(QStringLiteral("classmate"));
    struct Case {
        const char *name;
        std::shared_ptr<PliroBaseStatus> status;
        bool passes;
    };
    // Letter case is ignored, unlike in the keyword filter. The search covers the text, the
    // author's screen name and remark, and the same fields of a quoted status.
    const Case cases[] = {
        {"text, other case", makeStatus(QStringLiteral("A CLASSMATE party")), true},
        {"author's remark, other case", makeStatus(QStringLiteral("hello"), friendUser), true},
        {"author's screen name",
         makeStatus(QStringLiteral("hello"), makeUser(2, QStringLiteral("myclassmate"))), true},
        {"quoted status's remark",
         makeStatus(QStringLiteral("look"), makeUser(3, QStringLiteral("x")),
                    makeStatus(QStringLiteral("y"), friendUser)),
         true},
        {"nowhere", makeStatus(QStringLiteral("hello"), makeUser(3, QStringLiteral("x"))), false},
        {"placeholder", dummy, false},
    };
    filter->setQuery(QStringLiteral("classmate"));
    for (const auto &c : cases)
        EXPECT_EQ(filter->validStatus(c.status), c.passes) << c.name;
    // The query is kept in the shared instance, so fetching the filter anew finds it still set.
    // Code that wants an unfiltered list has to set the query again.
    EXPECT_EQ(PliroStatusStreamFilter::defaultStatusStreamFilter<PliroStatusStreamFilterSimpleSearchFilter>()
                  ->query(),
              QStringLiteral("classmate"));
}
