// The stream core without the network: adding by type, duplicates, flags, the
// cap, stored errors, newest and oldest, the hidden list, unread tracking and
// the observed notifications.

#include "Dispatch.h"
#include "KeyedArchiver.h"
#include "NotificationCenter.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroAccountStream.h"
#include "PliroComment.h"
#include "PliroConcreteStatusesStream.h"
#include "PliroRequestError.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "ServiceSettings.h"
#include "UserDefaults.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using foundation::NotificationCenter;
using foundation::ObjectArray;

namespace {

// A negative time stands for "use the ID", which makes the order by ID and the order by age agree.
// Tests that need the two apart, or a pinned status, pass the time themselves.
std::shared_ptr<PliroStatus> st(uint64_t id, int64_t createdAt = -1, bool pinned = false) {
    auto s = std::make_shared<PliroStatus>();
    s->setSid(id);
    s->setCreatedAt(createdAt < 0 ? int64_t(id) : createdAt);
    s->setIsTopStatus(pinned);
    return s;
}

PliroStatusList ids(std::initializer_list<uint64_t> list) {
    PliroStatusList out;
    for (auto id : list)
        out.push_back(st(id));
    return out;
}

std::vector<uint64_t> idsOf(const PliroStatusList &list) {
    std::vector<uint64_t> out;
    for (const auto &s : list)
        out.push_back(s->sid());
    return out;
}

// Wraps a list in the object form that a parsed answer has, as the response operations expect.
std::shared_ptr<ObjectArray> page(const PliroStatusList &list) {
    auto a = std::make_shared<ObjectArray>();
    a->items().assign(list.begin(), list.end());
    return a;
}

// A stream whose loads only count; answers arrive through the response operations.
class CountingStream : public PliroConcreteStatusesStream {
public:
    // The result tells the caller whether a request is under way. With true the loading flag stays
    // up until a response is handed in; with false the load ends at once.
    bool _loadNewer() override {
        ++newerSent;
        return sends;
    }
    bool _loadOlder() override {
        ++olderSent;
        return sends;
    }
    int newerSent = 0, olderSent = 0;
    bool sends = true;
};

// Every stream notification of one sender, in order.
struct Recorder {
    // The null name lets several notification names through for this sender, and the prefix test
    // then keeps those of the streams. The callback holds this, so a recorder must stay where it
    // was built and not be copied or moved.
    explicit Recorder(const foundation::ObjectRef &sender) {
        token = NotificationCenter::defaultCenter().addObserver(
            QString(), sender, [this](const foundation::Notification &n) {
                if (n.name.startsWith(QLatin1String("PliroStatusStream")) ||
                    n.name.startsWith(QLatin1String("PliroStream")))
                    all.push_back(n);
            });
    }
    std::vector<foundation::Notification> named(const QString &name) const {
        std::vector<foundation::Notification> out;
        for (const auto &n : all)
            if (n.name == name) out.push_back(n);
        return out;
    }
    // Kept in order of arrival across all names, which lets a test check that one notification
    // came after another.
    std::vector<foundation::Notification> all;
    foundation::ObserverToken token;
};

// A notification without the key reads as 0, which is also the number of the newer type.
int64_t addingType(const foundation::Notification &n) {
    return n.userInfo.value(PliroStatusStreamNotificationAddingTypeKey).toLongLong();
}
std::vector<uint64_t> addedIDs(const foundation::Notification &n) {
    auto a = foundation::fromVariantAs<ObjectArray>(
        n.userInfo.value(PliroStatusStreamNotificationStatusesArrayKey));
    // The odd number stands for "no list attached". Several tests expect an empty list, and
    // returning an empty vector here would hide a missing one.
    return a ? idsOf(a->as<PliroBaseStatus>()) : std::vector<uint64_t>{999999};
}

// The default name matters to the filter test, where the text "@me" has to count as a mention of
// this account.
std::shared_ptr<PliroAccount> accountOf(uint64_t userID, const QString &name = QStringLiteral("me")) {
    auto account = std::make_shared<PliroAccount>();
    auto user = std::make_shared<PliroUser>();
    user->setUserID(userID);
    user->setScreenName(name);
    account->setUser(user);
    return account;
}

} // namespace

TEST(StreamAdding, TypesDuplicatesAndEndMarkTable) {
    // Type 0 is a newer page, 1 an older one and 2 a gap. The asked and the announced type are
    // kept apart because they can differ: a newer page into an empty list is announced as 1.
    struct Case {
        const char *what;
        std::vector<uint64_t> before;
        std::vector<uint64_t> page;
        int64_t askedType;
        std::vector<uint64_t> after;
        int64_t announcedType;
        std::vector<uint64_t> announced;
        bool atEnd;
    };
    // In the third row the page 8, 5, 7, 4, 6 meets the list 5, 4: the two known IDs drop out and
    // 8, 7, 6 go in front in page order. The end mark depends on direction: a page handled as
    // older that adds nothing sets it, a newer page of duplicates does not. The gap row announces
    // its page although the list stays as it was.
    const std::vector<Case> cases = {
        {"first newer page is appended as older", {}, {5, 4}, 0, {5, 4}, 1, {5, 4}, false},
        {"empty first page marks the end", {}, {}, 0, {}, 1, {}, true},
        {"newer page keeps only new ones in page order",
         {5, 4},
         {8, 5, 7, 4, 6},
         0,
         {8, 7, 6, 5, 4},
         0,
         {8, 7, 6},
         false},
        {"newer page of duplicates only", {5, 4}, {5, 4}, 0, {5, 4}, 0, {}, false},
        {"a page's own repeats are added once", {5, 4}, {8, 8, 7, 5, 7}, 0, {8, 7, 5, 4}, 0, {8, 7}, false},
        {"older page appended", {5, 4}, {3, 2}, 1, {5, 4, 3, 2}, 1, {3, 2}, false},
        {"older page of duplicates marks the end", {5, 4}, {4, 5}, 1, {5, 4}, 1, {}, true},
        {"gap type changes nothing", {5, 4}, {9}, 2, {5, 4}, 2, {9}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = std::make_shared<CountingStream>();
        // The starting list is written straight into the stream instead of being added, so the
        // set-up sends no notification and touches no end mark.
        PliroStatusList before;
        for (auto id : c.before)
            before.push_back(st(id));
        *stream->statuses() = before;
        Recorder rec(stream);
        PliroStatusList p;
        for (auto id : c.page)
            p.push_back(st(id));
        auto listObject = stream->statuses();
        stream->addStatuses(p, c.askedType);
        EXPECT_EQ(stream->statuses(), listObject); // screens keep this very list
        EXPECT_EQ(idsOf(*stream->statuses()), c.after);
        auto news = rec.named(PliroStatusStreamDidReceiveNewStatusesNotificationKey);
        // One notification is due even when nothing was added, so observers learn that the load is
        // over.
        ASSERT_EQ(news.size(), 1u);
        EXPECT_EQ(addingType(news[0]), c.announcedType);
        EXPECT_EQ(addedIDs(news[0]), c.announced);
        EXPECT_EQ(rec.named(PliroStreamStatusChangedNotification).size(), 1u);
        // the new-statuses notification comes first
        EXPECT_EQ(rec.all.back().name, PliroStreamStatusChangedNotification);
        EXPECT_EQ(stream->isStreamEnded(), c.atEnd);
    }
}

TEST(StreamAdding, TopStatusesCountAndNewestWithPinnedStatus) {
    auto stream = std::make_shared<CountingStream>();
    // pinned 10 (old) on top, then ordinary 50 and 40
    stream->addStatuses({st(10, 100, true), st(50, 500), st(40, 400)}, 1);
    EXPECT_EQ(stream->topStatusesCount(), 1);
    // The pinned status has the lowest ID and the lowest time and stands first, yet it is neither
    // newest nor oldest here. Both searches pass over it; otherwise paging would start from 10.
    EXPECT_EQ(stream->newestStatusID(), 50u);
    EXPECT_EQ(stream->oldestStatusID(), 40u);
    // An empty list gives null, so callers have to check before reading an ID.
    EXPECT_EQ(PliroConcreteStatusesStream::newestStatusFromArray({}), nullptr);
    EXPECT_EQ(PliroConcreteStatusesStream::oldestStatusFromArray({}), nullptr);
}

TEST(StreamAdding, StatusesOfAnAuthorThatShowsTheSameShareItsNewestCopy) {
    // The statuses count is a value that does not affect how a user shows, so it tells two copies
    // of one author apart without making them count as different.
    auto author = [](uint64_t id, const QString &name, int32_t statuses) {
        auto u = std::make_shared<PliroUser>();
        u->setUserID(id);
        u->setScreenName(name);
        u->setStatusesCount(statuses);
        return u;
    };
    auto by = [](uint64_t id, const std::shared_ptr<PliroUser> &user) {
        // The time equals the ID here, so the IDs below also say which status is newer.
        auto s = st(id);
        s->setUser(user);
        return s;
    };
    auto stream = std::make_shared<CountingStream>();
    const auto old = by(10, author(7, "amy", 1));
    stream->addStatuses({old}, 1);

    // Newer: amy with one more status (a count no row shows), amy renamed, bob twice
    // and bob quoting amy.
    const auto newer = by(14, author(7, "amy", 2));
    const auto renamed = by(13, author(7, "amy_new", 2));
    const auto bob1 = by(12, author(8, "bob", 5)), bob2 = by(11, author(8, "bob", 4));
    auto quoting = by(15, author(8, "bob", 5));
    auto quoted = by(9, author(7, "amy", 1));
    // The quoted status reaches the stream just through the one that quotes it, so sharing authors
    // has to go down into quoted statuses too.
    quoting->setRetweetedStatus(quoted);
    quoting->setTreatRetweetedStatusAsQuoted(true);
    stream->addStatuses({quoting, newer, renamed, bob1, bob2}, 0);

    // The newest copy of amy as she shows (the first met in the newer page) serves all.
    EXPECT_EQ(old->user(), newer->user());
    EXPECT_EQ(quoted->user(), newer->user());
    // The quoting status comes first in the page and carries an amy with count 1 inside it, but
    // the copy from the newer status 14, with count 2, has to win.
    EXPECT_EQ(newer->user()->statusesCount(), 2);
    // A changed author keeps its own copy: the row shows what its status carried.
    EXPECT_NE(renamed->user(), newer->user());
    EXPECT_EQ(renamed->user()->screenName(), "amy_new");
    EXPECT_EQ(bob1->user(), quoting->user());
    // bob2 arrived with a count of 4 and now reads the copy with 5, since both copies show the
    // same.
    EXPECT_EQ(bob2->user(), quoting->user());

    // An older page does not replace the listed, newer copy.
    const auto oldest = by(5, author(8, "bob", 1));
    stream->addStatuses({oldest}, 1);
    // The rule works in both directions of paging: here the incoming status takes over the listed
    // copy, where the newer page above made the listed status take over the incoming one.
    EXPECT_EQ(oldest->user(), quoting->user());
    EXPECT_EQ(oldest->user()->statusesCount(), 5);
}

TEST(StreamAdding, StatusesWithIDZeroAndWrongKindsDoNotCrash) {
    auto stream = std::make_shared<CountingStream>();
    // Four entries, of which one survives: the user and the null are skipped, and the second
    // status with ID 0 is a repeat of the first. ID 0 must therefore be treated as an ordinary ID
    // in the search for duplicates, not as "none".
    auto mixed = std::make_shared<ObjectArray>();
    mixed->append(st(0));
    mixed->append(std::make_shared<PliroUser>()); // not a status: skipped
    mixed->append(nullptr);
    mixed->append(st(0));
    stream->loadOlder();
    stream->loadOlderResponse(mixed, nullptr);
    // A page's repeats go as those of earlier pages do.
    EXPECT_EQ(idsOf(*stream->statuses()), (std::vector<uint64_t>{0}));
    stream->loadNewer();
    // The 0 is already listed, so just 3 is new and goes in front.
    stream->loadNewerResponse(page({st(0), st(3)}), nullptr);
    EXPECT_EQ(idsOf(*stream->statuses()), (std::vector<uint64_t>{3, 0}));
    // an answer that is no list at all counts as an empty page
    stream->loadOlder();
    stream->loadOlderResponse(std::make_shared<PliroUser>(), nullptr);
    EXPECT_TRUE(stream->isStreamEnded());
    // The wrong kind of answer adds nothing and removes nothing; it only sets the end mark, as an
    // empty older page does.
    EXPECT_EQ(stream->statuses()->size(), 2u);
}

TEST(StreamLoading, FlagInterplay) {
    // The two directions are not symmetric: a running newer load blocks an older one, but not the
    // other way round. The stream never answers by itself, so each flag stays up until the test
    // hands in a response.
    auto stream = std::make_shared<CountingStream>();
    stream->loadNewer();
    EXPECT_TRUE(stream->isLoadingNewer());
    stream->loadNewer(); // already running
    stream->loadOlder(); // refused while a newer load runs
    EXPECT_EQ(stream->newerSent, 1);
    EXPECT_EQ(stream->olderSent, 0);
    stream->loadNewerResponse(page(ids({9, 8})), nullptr);
    EXPECT_FALSE(stream->isLoadingNewer());

    stream->loadOlder();
    EXPECT_TRUE(stream->isLoadingOlder());
    stream->loadNewer(); // allowed while an older load runs
    EXPECT_EQ(stream->newerSent, 2);
    EXPECT_EQ(stream->olderSent, 1);
}

TEST(StreamLoading, KindThatSendsNothingStaysIdle) {
    auto stream = std::make_shared<CountingStream>();
    stream->sends = false;
    stream->loadNewer();
    EXPECT_FALSE(stream->isLoadingNewer());
    stream->loadOlder();
    EXPECT_FALSE(stream->isLoadingOlder());
    stream->sends = true;
    stream->loadOlder(); // not blocked by a flag left behind
    // The count includes the attempt made while sends was false, because the stream was asked then
    // too. A flag left up by that attempt would have kept the number at 1.
    EXPECT_EQ(stream->olderSent, 2);
}

TEST(StreamLoading, CapAt500And501) {
    for (size_t count : {500u, 501u}) {
        SCOPED_TRACE(count);
        auto stream = std::make_shared<CountingStream>();
        PliroStatusList list;
        // IDs run downwards from 10000 without repeats, so no status is dropped as a duplicate and
        // the list gets exactly the intended length.
        for (size_t i = 0; i < count; ++i)
            list.push_back(st(10000 - i));
        stream->addStatuses(list, 1);
        stream->loadOlder();
        // The limit is passed at 501, not reached at 500: with 500 statuses one more request goes
        // out, with 501 the load sends nothing and sets the end mark instead.
        EXPECT_EQ(stream->olderSent, count == 500 ? 1 : 0);
        EXPECT_EQ(stream->isStreamEnded(), count == 501);
        if (count == 501) {
            stream->retryLoadOlder();
            EXPECT_TRUE(stream->isStreamEnded()); // set again at once
            EXPECT_EQ(stream->olderSent, 0);
        }
    }
}

TEST(StreamLoading, ErrorsStoredPerDirection) {
    auto stream = std::make_shared<CountingStream>();
    Recorder rec(stream);
    // Two separate error objects, so that the pointer comparisons below show which direction
    // stored which.
    auto olderError = PliroRequestError::errorWithCode(1);
    auto newerError = PliroRequestError::errorWithCode(2);
    stream->loadOlder();
    stream->loadOlderResponse(olderError, nullptr);
    EXPECT_FALSE(stream->isLoadingOlder());
    EXPECT_EQ(stream->loadOlderError(), olderError);
    // A failed load is not counted. Page numbers depend on this count in kinds that ask by page,
    // so counting it would skip a page.
    EXPECT_EQ(stream->loadOlderSuccessTimes(), 0);

    stream->loadNewer();
    stream->loadNewerResponse(newerError, nullptr);
    EXPECT_EQ(stream->loadNewerError(), newerError);
    EXPECT_EQ(stream->loadOlderError(), olderError); // untouched
    auto errors = rec.named(PliroStatusStreamDidReceiveRequestErrorNotificationKey);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(foundation::fromVariant(errors[1].userInfo.value(PliroStatusStreamNotificationRequestErrorKey)),
              newerError);
    // An error leaves the list and the end mark alone, whereas an answer that is no list and no
    // error counts as an empty page and would end the stream.
    EXPECT_TRUE(stream->statuses()->empty());
    EXPECT_FALSE(stream->isStreamEnded());

    // A success clears the error of its own direction and no other: the older error survives until
    // an older page arrives.
    stream->loadNewer();
    stream->loadNewerResponse(page(ids({3})), nullptr);
    EXPECT_EQ(stream->loadNewerError(), nullptr);
    EXPECT_EQ(stream->loadOlderError(), olderError);
    stream->loadOlder();
    stream->loadOlderResponse(page(ids({2})), nullptr);
    EXPECT_EQ(stream->loadOlderError(), nullptr);
    EXPECT_EQ(stream->loadOlderSuccessTimes(), 1);
}

TEST(StreamHiddenList, InsertOrderAndNewestOldestOverBothLists) {
    auto stream = std::make_shared<CountingStream>();
    // An empty addition has to be harmless, as there is no first or last status to compare ages
    // with.
    stream->addInvalidStatuses({});
    EXPECT_TRUE(stream->invalidStatuses().empty());
    stream->addInvalidStatuses(ids({20, 19}));
    stream->addInvalidStatuses(ids({30, 29})); // newer: goes to the front
    stream->addInvalidStatuses(ids({5, 4}));   // older: appended
    EXPECT_EQ(idsOf(stream->invalidStatuses()), (std::vector<uint64_t>{30, 29, 20, 19, 5, 4}));
    stream->addStatuses(ids({25, 10}), 1);
    // The hidden 30 and 4 lie outside the shown 25 and 10, and both count. Were they ignored, the
    // next load would ask for the hidden statuses over again.
    EXPECT_EQ(stream->newestStatusID(), 30u);
    EXPECT_EQ(stream->oldestStatusID(), 4u);
}

TEST(StreamFiltering, HiddenStatusesMoveTheNewestIDButReachNobody) {
    auto account = accountOf(7);
    // The hidden status below contains this word; the mention does not, so it passes the filter.
    account->addFilterWithKeyword(QStringLiteral("spoiler"), 0);
    class Filtered : public PliroAccountStream {
    public:
        // Switches the filter on for this stream, which is what makes the walk over an answer look
        // at the account's filters.
        bool appliesStatusFilter() const override { return true; }
        // Claims that a request is under way without sending one, so the test can play the answer
        // through the callback.
        bool _loadNewer() override { return true; }
    };
    auto stream = std::make_shared<Filtered>();
    stream->setAccount(account);
    Recorder rec(stream);
    auto hidden = st(100);
    hidden->setText(QStringLiteral("big spoiler"));
    auto mention = st(99);
    mention->setText(QStringLiteral("hello @me"));

    stream->loadNewer();
    // Goes through the callback and not the response operation, since the filter walk sits between
    // the two. Part of it runs on a dispatch queue, so the queue has to be drained before anything
    // is checked.
    stream->loadNewerResponseCallback()->invoke(page({hidden}));
    ASSERT_TRUE(foundation::dispatch::drainForTests());
    // an empty first page: type 1, the end mark
    auto news = rec.named(PliroStatusStreamDidReceiveNewStatusesNotificationKey);
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(addingType(news[0]), 1);
    EXPECT_TRUE(addedIDs(news[0]).empty());
    EXPECT_TRUE(stream->isStreamEnded());
    EXPECT_FALSE(stream->isLoadingNewer());
    // The hidden status is remembered though the shown list is empty, so the next newer load
    // starts after 100.
    EXPECT_EQ(stream->newestStatusID(), 100u);
    EXPECT_TRUE(stream->statuses()->empty());

    stream->loadNewer();
    stream->loadNewerResponseCallback()->invoke(page({mention}));
    ASSERT_TRUE(foundation::dispatch::drainForTests());
    EXPECT_EQ(idsOf(*stream->statuses()), std::vector<uint64_t>{99});
    EXPECT_TRUE(mention->mentionedMe()); // marked by the walk
    // 99 is now the newest shown status, but the hidden 100 is still the higher one.
    EXPECT_EQ(stream->newestStatusID(), 100u);

    // an error passes the walk untouched
    stream->loadNewer();
    auto error = PliroRequestError::errorWithCode(5);
    stream->loadNewerResponseCallback()->invoke(error);
    // No drain comes before this check: an error has to be stored by the time the callback
    // returns.
    EXPECT_EQ(stream->loadNewerError(), error);
}

TEST(StreamUnread, ViewedStatusTable) {
    // viewed is the ID stored as most recently viewed, and expected the number of unread statuses
    // above it.
    struct Case {
        const char *what;
        uint64_t viewed;
        int64_t expected;
    };
    // list: pinned 1, pinned 2, then 90..80
    const std::vector<Case> cases = {
        {"nothing viewed", 0, 0},
        {"viewed not listed", 12345, 0},
        {"viewed at index 5 with two pinned", 87, 3},
        {"viewed is the newest ordinary", 90, 0},
        {"viewed is pinned: never below 0", 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = std::make_shared<CountingStream>();
        PliroStatusList list{st(1, 1, true), st(2, 2, true)};
        for (uint64_t id = 90; id >= 80; --id)
            list.push_back(st(id));
        stream->addStatuses(list, 1);
        // Guards the arithmetic below, which takes the pinned statuses off the position.
        ASSERT_EQ(stream->topStatusesCount(), 2);
        stream->setViewedMostRecentID(c.viewed);
        // The count is the position of the viewed status less the pinned ones. The list starts 1,
        // 2, 90, 89, 88, 87, so 87 stands at index 5 and 5 - 2 = 3. The pinned 1 stands at index
        // 0, which would give -2 and is held at 0.
        EXPECT_EQ(stream->unreadCount(), c.expected);
    }
}

TEST(StreamUnread, SeenStatusesAndMarkAsRead) {
    auto stream = std::make_shared<CountingStream>();
    stream->addStatuses(ids({10, 9, 8, 7, 6}), 1);
    stream->setViewedMostRecentID(0);   // streams of this class share one key
    stream->updateViewedMostRecentID(); // nothing seen: unchanged
    EXPECT_EQ(stream->viewedMostRecentID(), 0u);
    (*stream->statuses())[3]->setWasSeen(true); // 7
    // Nothing was updated by hand after the flag was set, so this getter itself has to take the
    // seen status into account. 7 stands at index 3 without pinned ones above it, hence three
    // unread below.
    EXPECT_EQ(stream->viewedMostRecentStatus()->sid(), 7u);
    EXPECT_EQ(stream->unreadCount(), 3);

    stream->markStatusWithIDAsRead(10); // further up: nothing
    stream->markStatusWithIDAsRead(6);  // below: nothing
    stream->markStatusWithIDAsRead(42); // not listed: nothing
    EXPECT_EQ(stream->viewedMostRecentID(), 7u);
    // Reading moves up one row at a time: with 7 viewed at index 3, the one ID that has an effect
    // is 8 at index 2. A jump to 10 would mark 9 and 8 as read unseen.
    stream->markStatusWithIDAsRead(8); // directly above
    EXPECT_EQ(stream->viewedMostRecentID(), 8u);
    // The status gets its own flag as well, so a later update finds the same position.
    EXPECT_TRUE((*stream->statuses())[2]->wasSeen());
    EXPECT_EQ(stream->unreadCount(), 2);

    // a seen status never moves the viewed ID back
    stream->setViewedMostRecentID(10);
    (*stream->statuses())[4]->setWasSeen(true);
    (*stream->statuses())[3]->setWasSeen(false);
    (*stream->statuses())[2]->setWasSeen(false);
    // Of the statuses, just 6 is still marked seen, and it stands below the stored 10, so the
    // update has nothing higher to offer.
    stream->updateViewedMostRecentID();
    EXPECT_EQ(stream->viewedMostRecentID(), 10u);
}

TEST(StreamUnread, ViewedIDLivesInTheUserDefaultsUnderTheAutosaveKey) {
    // The host is part of the key, so it is fixed here to make the exact string below predictable.
    foundation::ServiceSettings::overrideForTests(QJsonObject{{"webHost", "web.pliro.test"}});
    auto account = accountOf(4242);
    class Plain : public PliroAccountStream {};
    auto stream = std::make_shared<Plain>();
    stream->setAccount(account);
    // The double slash is right: this plain stream adds no name of its own after the account's
    // part, which ends in a slash, and the suffix brings another.
    const QString key = QStringLiteral("statuses/web.pliro.test/4242//viewedMostRecentID");
    EXPECT_EQ(stream->viewedMostRecentIDKey(), key);
    stream->setViewedMostRecentID(77);
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey(key), 77);
    // A second object shares nothing with the first but the account, so the value it reads must
    // come from the defaults.
    auto again = std::make_shared<Plain>(); // as after a restart
    again->setAccount(account);
    EXPECT_EQ(again->viewedMostRecentID(), 77u);

    // without an autosave name the ID lives in memory only
    class Unnamed : public CountingStream {
        QString autosaveName() const override { return QString(); }
    };
    auto unnamed = std::make_shared<Unnamed>();
    EXPECT_TRUE(unnamed->viewedMostRecentIDKey().isNull());
    unnamed->setViewedMostRecentID(5);
    EXPECT_EQ(unnamed->viewedMostRecentID(), 5u);
    // Puts the settings back, because the override outlives the test.
    foundation::ServiceSettings::overrideForTests(QJsonObject());
}

TEST(StreamObservers, DeleteDeallocAndRemark) {
    auto account = accountOf(1);
    class Plain : public PliroAccountStream {};
    auto stream = std::make_shared<Plain>();
    stream->setAccount(account);
    auto author = std::make_shared<PliroUser>();
    author->setUserID(55);
    auto a = st(3), b = st(2), c = st(1);
    b->setUser(author);
    stream->addStatuses({a, b, c}, 1);
    // Made after the statuses were added, so the list of notifications starts empty.
    Recorder rec(stream);
    auto &center = NotificationCenter::defaultCenter();

    center.post(PliroStatusDeleteNotification, st(99)); // not listed
    EXPECT_TRUE(rec.all.empty());
    center.post(PliroStatusDeleteNotification, st(2)); // equal by ID
    ASSERT_EQ(rec.all.size(), 1u);
    EXPECT_EQ(rec.all[0].name, PliroStatusStreamDidRemoveStatusNotificationKey);
    // The index is the position before the removal: b stood between a and c. An observer needs it
    // to remove the matching row.
    EXPECT_EQ(rec.all[0].userInfo.value(PliroStatusStreamNotificationStatusIndexKey).toLongLong(), 1);
    EXPECT_EQ(idsOf(*stream->statuses()), (std::vector<uint64_t>{3, 1}));

    // Asking for a cache creates it, so these two calls leave one cache for each identifier.
    a->layoutCacheWithIdentifier(QStringLiteral("col-1"));
    a->layoutCacheWithIdentifier(QStringLiteral("col-2"));
    center.post(PliroObjectWithIdentifierWillDeallocNotification, nullptr); // no identifier
    EXPECT_EQ(a->layoutCaches().size(), 2u);
    center.post(PliroObjectWithIdentifierWillDeallocNotification, nullptr,
                {{PliroObjectUserInfoUniqueIdentifierKey, QStringLiteral("col-1")}});
    // Just the cache of the identifier named in the notification goes; the one for "col-2" stays.
    EXPECT_EQ(a->layoutCaches().size(), 1u);

    // b was removed above and has to be listed again, since the remark reaches the author through
    // a status in the list.
    stream->addStatuses({b}, 0);
    const QVariantMap remark{{"userID", QVariant::fromValue<qulonglong>(55)},
                             {"remark", QStringLiteral("pal")}};
    // This account has the same user ID but is another object. The sender is matched by identity,
    // so the remark must not be taken over.
    center.post(PliroUserRemarkDidUpdateNotification, accountOf(1), remark); // another account object
    EXPECT_TRUE(author->remark().isEmpty());
    center.post(PliroUserRemarkDidUpdateNotification, account, remark);
    EXPECT_EQ(author->remark(), QStringLiteral("pal"));
}

TEST(StreamArchive, AccountStreamRestoresOnlyWithItsAccount) {
    auto account = accountOf(31337);
    // Decoding looks the account up in the shared set, so it has to be in there before the archive
    // is read back.
    Pliro::sharedPliro()->addAccountPostsNotification(account, false);
    auto stream = std::make_shared<PliroAccountStream>();
    stream->setAccount(account);
    stream->addStatuses(ids({3}), 1);
    const QByteArray data = foundation::KeyedArchiver::archivedData(stream);
    auto restored = foundation::KeyedUnarchiver::unarchive<PliroAccountStream>(data);
    ASSERT_TRUE(restored);
    // The same account object comes back, not a copy that was rebuilt from the archive.
    EXPECT_EQ(restored->account(), account);
    EXPECT_TRUE(restored->statuses()->empty()); // statuses are never archived

    auto orphan = std::make_shared<PliroAccountStream>();
    orphan->setAccount(accountOf(777)); // not in the account set
    // Without its account the whole stream decodes to null, not to a stream that lacks an account.
    EXPECT_EQ(foundation::KeyedUnarchiver::unarchiveObject(foundation::KeyedArchiver::archivedData(orphan)),
              nullptr);
}
