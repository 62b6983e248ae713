#include "AccountTestSupport.h"

#include "KeyedArchiver.h"
#include "Log.h"
#include "PliroAPI.h"
#include "PliroAccountRemoval.h"
#include "PliroDirectMessagesConversationManager.h"
#include "PliroFileManager.h"
#include "PliroStatusKeywordFilter.h"
#include "PliroTimelineStream.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <optional>

using namespace accounttest;
using namespace servicetest;

namespace {

class PliroRootTest : public AccountsLive {
protected:
    uint64_t user1() const { return server.userId("林小雨"); }
    // Counts all polls since the server started, not since the last call, so the tests compare
    // running totals: 1 after joining the set, 2 after the next heartbeat.
    size_t unreadPollsFor(uint64_t userID) const {
        size_t n = 0;
        for (const auto &r : server.requestsTo("remind/unread_count.json"))
            if (r.queryValue("uid") == std::to_string(userID)) ++n;
        return n;
    }
};

TEST_F(PliroRootTest, FirstStartHasNoAccountAndHeartbeatsAtOnceThenEvery30Seconds) {
    // Must exist before the root does, because the first heartbeat is posted during the first call
    // of sharedPliro().
    Recorder heartbeats({PliroDidHeartbeatNotification});
    // An observer that asks for the root from inside the first heartbeat.
    std::vector<Pliro *> seen;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        PliroDidHeartbeatNotification, nullptr,
        [&](const foundation::Notification &) { seen.push_back(Pliro::sharedPliro().get()); });

    const auto root = Pliro::sharedPliro();
    EXPECT_TRUE(root->accounts().empty());
    EXPECT_EQ(root->defaultAccount(), nullptr);
    EXPECT_EQ(heartbeats.count(PliroDidHeartbeatNotification), 1);
    // One entry shows that asking for the root from inside the heartbeat neither builds a second
    // root nor posts a second heartbeat.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], root.get()) << "the instance is published before its timers fire";

    // Stops one second short of the interval, so that the next single second shows the timer
    // firing at 30 and not earlier.
    clock->advance(29);
    EXPECT_EQ(heartbeats.count(PliroDidHeartbeatNotification), 1);
    clock->advance(1);
    EXPECT_EQ(heartbeats.count(PliroDidHeartbeatNotification), 2);
    EXPECT_EQ(heartbeats.posted.back().object, nullptr);
}

TEST_F(PliroRootTest, RestoresFromTheFirstPlaceThatHoldsTheSet) {
    // A different user in each place, so that the first restored ID tells which place was read.
    const uint64_t inFile = uid, inCaches = user1(), inDefaults = server.userId("Alice_Chen");
    struct Case {
        const char *name;
        bool file, caches, defaults;
        uint64_t expected;
    };
    const Case cases[] = {{"file only", true, false, false, inFile},
                          {"older caches file only", false, true, false, inCaches},
                          {"defaults only", false, false, true, inDefaults},
                          {"file before the others", true, true, true, inFile},
                          {"caches before defaults", false, true, true, inCaches}};
    const QByteArray fileData = archiveOf({accountFor(inFile)});
    const QByteArray cachesData = archiveOf({accountFor(inCaches)});
    // The defaults hold a set of two, so that it is told apart from the file.
    const QByteArray defaultsData = archiveOf({accountFor(inDefaults), accountFor(user1())});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the root of the case before; otherwise sharedPliro() would answer with it and read
        // none of the places prepared below.
        Pliro::resetSharedForTests();
        clearPlaces();
        if (c.file) {
            ASSERT_TRUE(writeFile(Pliro::applicationSupportAccountDataPath(), fileData));
        }
        if (c.caches) {
            ASSERT_TRUE(writeFile(Pliro::cachesAccountDataPath(), cachesData));
        }
        if (c.defaults)
            foundation::UserDefaults::standard().setData(defaultsData, Pliro::kAccountsDefaultsKey);

        const auto root = Pliro::sharedPliro();
        const auto ids = userIDs();
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), c.expected);
        // Two accounts are expected just where the defaults are the sole source. For "caches
        // before defaults" one account is expected, so a merge of both places would fail here.
        EXPECT_EQ(ids.size(), c.defaults && !c.file && !c.caches ? 2u : 1u);
    }

    // Restored from the defaults alone, the next save writes the file as well.
    Pliro::resetSharedForTests();
    clearPlaces();
    foundation::UserDefaults::standard().setData(defaultsData, Pliro::kAccountsDefaultsKey);
    // The shutdown saves, although nothing was changed since the restore.
    Pliro::sharedPliro()->shutdown();
    EXPECT_TRUE(QFile::exists(Pliro::applicationSupportAccountDataPath()));
    EXPECT_FALSE(QFile::exists(Pliro::cachesAccountDataPath())) << "the older place is never written";
}

TEST_F(PliroRootTest, SavedSetRestoresWithItsTokensWhichNeverAppearOnDisk) {
    const QString token = q(server.issueToken(uid));
    // signIn answers with whatever the callback received, an account or a request error; the cast
    // gives null for the other kind, which the assertion then reports.
    auto account = std::dynamic_pointer_cast<PliroAccount>(signIn(token, uid));
    ASSERT_TRUE(account);
    const QString privileged = q(server.issueToken(uid, true));
    account->setSuperpowerToken(privileged);
    Pliro::sharedPliro()->shutdown();

    const QString path = Pliro::applicationSupportAccountDataPath();
    const QByteArray file = readFile(path);
    ASSERT_FALSE(file.isEmpty());
    // Comparing the masked bits with an empty set demands that none of the four is present; the
    // owner's bits are left out of the check.
    EXPECT_EQ(QFileInfo(path).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());
    const QString defaultsPath = foundation::UserDefaults::standard().filePath();
    EXPECT_EQ(QFileInfo(defaultsPath).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFileDevice::Permissions());
    // The defaults hold the same bytes as the file, so either place alone can restore the whole
    // set.
    EXPECT_EQ(foundation::UserDefaults::standard().dataForKey(Pliro::kAccountsDefaultsKey), file);
    // Looks through the whole defaults file as well as the archive, so a token stored there under
    // some other key would be found too.
    for (const QByteArray &bytes : {file, readFile(defaultsPath)}) {
        EXPECT_FALSE(bytes.contains(token.toUtf8()));
        EXPECT_FALSE(bytes.contains(privileged.toUtf8()));
    }

    Pliro::resetSharedForTests();
    const auto root = Pliro::sharedPliro();
    ASSERT_EQ(root->accounts().size(), 1u);
    const auto restored = root->defaultAccount();
    // The old object is still held by this test, so a different pointer proves that the values
    // below were read back and not simply kept in memory.
    EXPECT_NE(restored, account);
    EXPECT_EQ(restored->user()->userID(), uid);
    EXPECT_EQ(restored->oAuth2Token(), token);
    EXPECT_EQ(restored->superpowerToken(), privileged);
    EXPECT_EQ(restored->apiRoot(), apiRoot());
    // The restored account verifies itself: its user comes back from the service.
    ASSERT_TRUE(waitFor([&] { return !restored->user()->screenName().isEmpty(); }));
    EXPECT_EQ(restored->user()->screenName(), QStringLiteral("pliro_demo"));
    EXPECT_FALSE(restored->tokenExpired());
}

TEST_F(PliroRootTest, SignInAddsANewUserAndRenewsAKnownOne) {
    Recorder changes({PliroAccountSetDidChangeNotification});
    const auto root = Pliro::sharedPliro();
    auto first = std::dynamic_pointer_cast<PliroAccount>(signIn(q(server.issueToken(uid)), uid));
    ASSERT_TRUE(first);
    ASSERT_EQ(root->accounts().size(), 1u);
    EXPECT_EQ(root->defaultAccount(), first);
    EXPECT_EQ(first->user()->screenName(), QStringLiteral("pliro_demo"));
    EXPECT_DOUBLE_EQ(first->expireTime(), 7200);
    EXPECT_EQ(changes.count(PliroAccountSetDidChangeNotification), 1);
    EXPECT_EQ(changes.posted.back().object, std::static_pointer_cast<foundation::Object>(root));
    EXPECT_TRUE(QFile::exists(Pliro::applicationSupportAccountDataPath())) << "adding saves";

    // Gives the known account two marks before it signs in again: the expired flag, which the
    // merge has to clear, and a superpower token, which it has to leave alone.
    first->setTokenExpired(true);
    first->setSuperpowerToken(QStringLiteral("kept"));
    const QString renewed = q(server.issueToken(uid));
    auto second = std::dynamic_pointer_cast<PliroAccount>(signIn(renewed, uid));
    ASSERT_TRUE(second);
    EXPECT_NE(second, first) << "the callback receives the new account object";
    ASSERT_EQ(root->accounts().size(), 1u);
    // The set keeps its old object and takes over the new token, so whoever already holds the
    // first account goes on with a working one.
    EXPECT_EQ(root->defaultAccount(), first);
    EXPECT_EQ(first->oAuth2Token(), renewed);
    EXPECT_FALSE(first->tokenExpired());
    EXPECT_EQ(first->superpowerToken(), QStringLiteral("kept"));
    EXPECT_EQ(changes.count(PliroAccountSetDidChangeNotification), 1) << "a merge posts no set change";
}

TEST_F(PliroRootTest, SignInWithAnotherUsersTokenFailsWith21332AndAddsNothing) {
    const auto root = Pliro::sharedPliro();
    // The token is valid but belongs to another user than the ID passed with it. The caller gets
    // the same code as for a token that the service refuses.
    auto error = std::dynamic_pointer_cast<PliroRequestError>(signIn(q(server.issueToken(user1())), uid));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 21332);
    EXPECT_TRUE(root->accounts().empty());

    // A token the service refuses reaches the caller as the service's error.
    auto refused = std::dynamic_pointer_cast<PliroRequestError>(signIn(QStringLiteral("2.00bogus"), uid));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), 21332);
    EXPECT_TRUE(root->accounts().empty());
}

TEST_F(PliroRootTest, HeartbeatPollsOnlyAccountsWhoseTokenIsNotExpired) {
    const auto root = Pliro::sharedPliro();
    auto live = accountFor(uid);
    auto expired = accountFor(user1());
    root->addAccountPostsNotification(live, false);
    root->addAccountPostsNotification(expired, false);
    // Set after joining, so this account still makes its first poll. Both totals then start at 1,
    // and a missing second poll can be put down to the flag.
    expired->setTokenExpired(true);
    ASSERT_TRUE(waitFor([&] { return unreadPollsFor(uid) == 1 && unreadPollsFor(user1()) == 1; }))
        << "joining the set starts a poll";
    spin();

    Recorder heartbeats({PliroDidHeartbeatNotification});
    clock->advance(30);
    EXPECT_EQ(heartbeats.count(PliroDidHeartbeatNotification), 1);
    ASSERT_TRUE(waitFor([&] { return unreadPollsFor(uid) == 2; }));
    // The wait above ends as soon as the live account has polled; this leaves a stray poll of the
    // expired one time to arrive before it is counted.
    spin();
    EXPECT_EQ(unreadPollsFor(user1()), 1u);
}

TEST_F(PliroRootTest, PruningDropsUsersIdleForMoreThan600Seconds) {
    const auto root = Pliro::sharedPliro();
    auto account = accountFor(uid);
    root->addAccountPostsNotification(account, false);
    auto user = std::make_shared<PliroUser>();
    user->setUserID(5);
    user->setScreenName(QStringLiteral("anna"));
    account->cacheUser(user);
    auto fresh = std::make_shared<PliroUser>();
    fresh->setUserID(6);
    fresh->setScreenName(QStringLiteral("bo"));

    // anna is stamped at 0 s and bo at 420 s. At 600 s anna is exactly at the limit and stays; at
    // 660 s she is over it and goes, while bo is 240 s old.
    clock->advance(420);
    account->cacheUser(fresh); // stamped later
    clock->advance(180);       // anna is exactly 600 s old: kept
    EXPECT_TRUE(account->usersByUsername().contains(QStringLiteral("anna")));
    clock->advance(60);
    EXPECT_FALSE(account->usersByUsername().contains(QStringLiteral("anna")));
    EXPECT_TRUE(account->usersByUsername().contains(QStringLiteral("bo")));
}

TEST_F(PliroRootTest, RemovingAnAccountReleasesItAndSavesTheSmallerSet) {
    const auto root = Pliro::sharedPliro();
    std::weak_ptr<PliroAccount> weak;
    {
        auto account = std::dynamic_pointer_cast<PliroAccount>(signIn(q(server.issueToken(uid)), uid));
        ASSERT_TRUE(account);
        // Taken as a weak reference, so that the wait at the end can see the account die. The
        // strong one in this block is needed to ask for the keychain name after the removal, and
        // ends with the block.
        weak = root->defaultAccount();
        // Puts an entry into the keychain, so that its absence after the removal shows that the
        // removal deleted it.
        keychain->setPassword(kKeychainService, account->superpowerKeychainAccount(), QStringLiteral("old"));
        Recorder changes({PliroAccountSetDidChangeNotification});
        root->removeAccount(root->defaultAccount());
        EXPECT_EQ(changes.count(PliroAccountSetDidChangeNotification), 1);
        EXPECT_FALSE(keychain->findGenericPassword(kKeychainService, account->superpowerKeychainAccount()));
    }
    EXPECT_TRUE(root->accounts().empty());
    // Unreadable data could also give an empty array; the flag tells that apart from a valid
    // archive holding no accounts.
    bool ok = false;
    EXPECT_TRUE(
        foundation::KeyedUnarchiver::unarchiveArray(readFile(Pliro::applicationSupportAccountDataPath()), &ok)
            .empty());
    EXPECT_TRUE(ok);
    // Calls in flight keep it only until they are answered.
    EXPECT_TRUE(waitFor([&] { return weak.expired(); }));

    // An account equal to nothing (no user name, user ID 0) is found by identity.
    auto nobody = std::make_shared<PliroAccount>()->init();
    nobody->setOAuth2Token(QStringLiteral("x"));
    root->addAccountPostsNotification(nobody, false);
    root->removeAccount(nobody);
    EXPECT_TRUE(root->accounts().empty());
}

// Removed, the account stops polling its direct messages, even while something
// still holds it.
TEST_F(PliroRootTest, RemovingAnAccountEndsItsDirectMessagePolling) {
    const auto root = Pliro::sharedPliro();
    auto account = accountFor(uid);
    account->setSuperpowerToken(q(server.issueToken(uid, true)));
    root->addAccountPostsNotification(account, false);
    const auto manager = account->directMessagesManager();
    ASSERT_TRUE(manager);
    // Two requests are open when the account goes, and neither asker gives its own back. The
    // removal has to bring the count to 0 in one step, not merely lower it by one.
    manager->requestStreaming(); // a conversation screen
    manager->requestStreaming(); // a send
    // Lets the first load finish, so that a load seen after the clock moves could come from a new
    // poll alone.
    ASSERT_TRUE(waitFor([&] { return !manager->isLoading(); }));

    root->removeAccount(account);
    EXPECT_FALSE(manager->isStreaming());
    EXPECT_EQ(manager->streamingRequestCount(), 0);
    clock->advance(30);
    EXPECT_FALSE(manager->isLoading()) << "no poll after the removal";
}

// Removed, an account acts no more for whoever still holds it: the answer on its
// way reaches nobody, and no later call, load or heartbeat sends its token.
TEST_F(PliroRootTest, ARemovedAccountSendsNothingAndHearsNoAnswer) {
    const auto root = Pliro::sharedPliro();
    auto account = accountFor(uid), other = accountFor(user1());
    root->addAccountPostsNotification(account, false);
    root->addAccountPostsNotification(other, false);
    // The complete header value as it goes over the wire, noted before the removal for the
    // comparison at the end.
    const std::string removedToken = "OAuth2 " + s(account->oAuth2Token());

    sandbox::Answer slow;
    slow.path = "users/show.json";
    // Holds the answer back for 1500 ms, long enough to remove the account while the request is
    // still open.
    slow.delayMs = 1500;
    server.setNextAnswers(slow);
    auto inFlight = std::make_shared<Delivery>();
    account->authenticatedRequest(recordingCallback(inFlight))
        ->userWithUsername(QStringLiteral("Alice_Chen"));
    // Waits until the server has the request. Removing the account earlier would test a call that
    // was never sent, not one under way.
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo("users/show.json").empty(); }));

    root->removeAccount(account);
    EXPECT_TRUE(PliroAccountRemoval::isRemoved(account.get()));
    EXPECT_FALSE(PliroAccountRemoval::isRemoved(other.get()));
    // The request on its way is cancelled at once (no clock has moved, so no time-out
    // did it): by the end of its delay the stand-in finds its client gone.
    const auto slowAnswer = [&]() -> std::optional<sandbox::AppliedAnswer> {
        for (const auto &a : server.appliedAnswers())
            if (a.path.ends_with("users/show.json")) return a;
        return std::nullopt;
    };
    // Waits for the end of the delay, because the server knows by then whether the client has
    // gone.
    ASSERT_TRUE(waitFor([&] { return slowAnswer() && slowAnswer()->delayOver; }));
    EXPECT_TRUE(slowAnswer()->clientLeft) << "the removed account's running request went on";
    // Tries the ways a holder could still use the account: a direct request, a timeline load and a
    // refresh.
    auto later = std::make_shared<Delivery>();
    account->authenticatedRequest(recordingCallback(later))->userWithUsername(QStringLiteral("Alice_Chen"));
    account->timelineStream()->loadNewer();
    account->refreshTimelines();
    // Requests before this index are left out of the token check, as the slow one rightly carried
    // the removed account's token.
    const size_t before = server.requests().size();
    clock->advance(30);
    clock->advance(30); // two heartbeats
    EXPECT_TRUE(waitFor([&] { return unreadPollsFor(user1()) >= 2; })) << "the other account still polls";
    QElapsedTimer waited;
    waited.start();
    // Measured in real time, because the delay of the server does not follow the test clock. Two
    // seconds from here outlast the 1500 ms, whenever they began.
    while (waited.elapsed() < 2000) // past the slow answer
        spin(1);
    EXPECT_EQ(inFlight->count(), 0u);
    EXPECT_EQ(later->count(), 0u);
    const auto all = server.requests();
    for (size_t i = before; i < all.size(); ++i)
        EXPECT_FALSE(all[i].header("Authorization") == removedToken)
            << "sent with the removed token: " << all[i].path;
}

TEST_F(PliroRootTest, ReorderMovesOneAccountAnnouncesWithoutObjectAndWritesNothing) {
    const auto root = Pliro::sharedPliro();
    auto a = accountFor(uid), b = accountFor(user1()),
         c = std::make_shared<PliroAccount>()->initWithUserID(77, "t");
    for (const auto &acc : {a, b, c})
        root->addAccountPostsNotification(acc, false);
    // Writes the original order first, so that the last check can show the file unchanged by the
    // move.
    root->saveCurrentState();
    const QByteArray before = readFile(Pliro::applicationSupportAccountDataPath());

    Recorder changes({PliroAccountSetDidChangeNotification});
    // With three accounts, 3 is one past the end. It is tried as the source and as the target, and
    // neither may change the order or post anything.
    root->reorderAccountFromIndex(3, 0);
    root->reorderAccountFromIndex(0, 3);
    EXPECT_TRUE(changes.posted.empty()) << "an index equal to the count does nothing";
    // The target index counts in the list after the account is taken out: a, b, c loses a, and a
    // put back at 2 gives b, c, a. The default account changes with it, as it is the first one.
    root->reorderAccountFromIndex(0, 2);
    ASSERT_EQ(changes.posted.size(), 1u);
    EXPECT_EQ(changes.posted[0].object, nullptr);
    EXPECT_EQ(root->accounts(), (std::vector<std::shared_ptr<PliroAccount>>{b, c, a}));
    EXPECT_EQ(root->defaultAccount(), b);
    EXPECT_EQ(root->accountAtIndex(2), a);
    EXPECT_EQ(root->accountAtIndex(3), nullptr);
    EXPECT_EQ(root->accountWithUserID(77), c);
    EXPECT_EQ(readFile(Pliro::applicationSupportAccountDataPath()), before);
}

// A change of what the accounts file keeps reaches it seconds later, in one write
// for the changes made meanwhile; an account outside the set writes nothing.
TEST_F(PliroRootTest, ChangesTheAccountsFileKeepsAreSavedSecondsLater) {
    // A crash or a power cut loses no more than two seconds of changes.
    constexpr double kPromised = 2.0;
    const auto root = Pliro::sharedPliro();
    auto account = std::make_shared<PliroAccount>()->initWithUserID(101, QStringLiteral("t"));
    account->setApiRoot(QStringLiteral("http://127.0.0.1:1/2/")); // nobody answers
    root->addAccountPostsNotification(account, false);
    // Writes the account now, so that the cases start from a file that already holds it and with
    // no save pending.
    root->saveCurrentState();
    const QString path = Pliro::applicationSupportAccountDataPath();
    // Reads the file into a separate account object on each call, so the checks see what is on
    // disk and not the live account. An empty archive gives null.
    const auto restored = [&] {
        const auto objects = foundation::KeyedUnarchiver::unarchiveArray(readFile(path));
        return objects.empty() ? nullptr : std::dynamic_pointer_cast<PliroAccount>(objects.front());
    };
    struct Case {
        const char *name;
        std::function<void(PliroAccount &)> change;
        // Receives the account read back from disk; where the expected value depends on the old
        // one, the lambda compares it with the live account.
        std::function<bool(PliroAccount &)> kept;
    };
    // All cases change the same account, so their effects pile up. The options and the
    // advertisement setting are flipped, not set, so that they differ from before whatever they
    // were.
    const Case cases[] = {
        {"a keyword filter", [](PliroAccount &a) { a.addFilterWithKeyword(QStringLiteral("rain"), 0); },
         [](PliroAccount &a) { return a.keywordFilters().size() == 1; }},
        {"notification options",
         [](PliroAccount &a) { a.setNotificationOptions(a.notificationOptions() ^ 1); },
         [&](PliroAccount &a) { return a.notificationOptions() == account->notificationOptions(); }},
        {"advertisement filtering",
         [](PliroAccount &a) { a.setFilterAdvertisements(!a.filterAdvertisements()); },
         [&](PliroAccount &a) { return a.filterAdvertisements() == account->filterAdvertisements(); }},
        {"a saved search", [](PliroAccount &a) { a.saveSearchWithKeyword(QStringLiteral("snow")); },
         [](PliroAccount &a) { return a.savedSearchKeywords() == QStringList{QStringLiteral("snow")}; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = readFile(path);
        c.change(*account);
        EXPECT_TRUE(root->needsSave());
        // 1.9 s after the change the file must still be the old one; the next step reaches 2.1 s,
        // just past the promised limit.
        clock->advance(kPromised - 0.1);
        EXPECT_EQ(readFile(path), before);
        clock->advance(0.2);
        EXPECT_FALSE(root->needsSave());
        const auto again = restored();
        ASSERT_TRUE(again);
        EXPECT_TRUE(c.kept(*again));
    }

    // Two changes a second apart: both are on disk two seconds after the first.
    account->addFilterWithKeyword(QStringLiteral("hail"), 0);
    clock->advance(1.0);
    account->removeSavedSearchWithKeyword(QStringLiteral("snow"));
    // The clock stands at 1.0 s and moves on by 1.1 s, to 2.1 s after the first change. If the
    // second change restarted the wait, the save would be due at 3.0 s and both checks would fail.
    clock->advance(kPromised - 0.9);
    auto again = restored();
    ASSERT_TRUE(again);
    // "rain" from the first case and "hail" from above.
    EXPECT_EQ(again->keywordFilters().size(), 2u);
    EXPECT_TRUE(again->savedSearchKeywords().isEmpty());

    // An account that is not in the set.
    auto outsider = std::make_shared<PliroAccount>()->initWithUserID(202, QStringLiteral("t"));
    outsider->addFilterWithKeyword(QStringLiteral("fog"), 0);
    EXPECT_FALSE(root->needsSave());
}

// Empty is a place that exists with no bytes in it, as opposed to one that is not there at all.
enum class Held { Missing, Good, Damaged, Empty };

const char *heldName(Held h) {
    switch (h) {
    case Held::Missing:
        return "missing";
    case Held::Good:
        return "good";
    case Held::Damaged:
        return "damaged";
    case Held::Empty:
        return "empty";
    }
    return "?";
}

// Whatever the three places hold, the set that the start found (or the one the
// user built on an empty start) and the session's changes come back at the
// next start, and no unreadable bytes are lost.
TEST_F(PliroRootTest, ARestartFindsWhatTheSessionChangedWhateverThePlacesHeld) {
    // Accounts nobody answers for: the restores send nothing to the stand-in.
    const auto offline = [](uint64_t id) {
        auto a = std::make_shared<PliroAccount>()->initWithUserID(id, QStringLiteral("t"));
        a->setApiRoot(QStringLiteral("http://127.0.0.1:1/2/"));
        return a;
    };
    const uint64_t goodID[3] = {101, 202, 303}; // tells the places apart
    QByteArray good[3], damaged[3];
    for (int i = 0; i < 3; ++i) {
        good[i] = archiveOf({offline(goodID[i])});
        // The text differs from place to place, so bytes found later can be traced to the place
        // they came from.
        damaged[i] = QByteArray("not an archive, place ") + QByteArray::number(i);
    }
    // Places are numbered in the order in which the start tries them: 0 and 1 are these files, 2
    // is the defaults.
    const QString files[2] = {Pliro::applicationSupportAccountDataPath(), Pliro::cachesAccountDataPath()};
    const auto put = [&](int place, Held held) {
        // Nothing to prepare, as the places were just cleared; true keeps the caller's assertion
        // satisfied.
        if (held == Held::Missing) return true;
        const QByteArray bytes = held == Held::Good      ? good[place]
                                 : held == Held::Damaged ? damaged[place]
                                                         : "";
        if (place < 2) return writeFile(files[place], bytes);
        foundation::UserDefaults::standard().setData(bytes, Pliro::kAccountsDefaultsKey);
        return true;
    };
    const Held all[] = {Held::Missing, Held::Good, Held::Damaged, Held::Empty};
    // Four states in three places make 64 combinations, each with a start, a session and a restart
    // of its own.
    for (Held file : all)
        for (Held older : all)
            for (Held copy : all) {
                const Held held[3] = {file, older, copy};
                SCOPED_TRACE(std::string("file ") + heldName(file) + ", older file " + heldName(older) +
                             ", defaults copy " + heldName(copy));
                Pliro::resetSharedForTests();
                clearPlaces();
                for (int i = 0; i < 3; ++i)
                    ASSERT_TRUE(put(i, held[i]));
                // The index of the first good place, which the start has to find past missing,
                // empty and damaged ones: damaged, missing, good gives 2.
                const int first = int(std::find(held, held + 3, Held::Good) - held); // 3: none

                auto root = Pliro::sharedPliro();
                // Used when no place is good: the session then adds this user itself. The ID
                // differs from those in goodID, so it cannot be mistaken for a restored one.
                uint64_t expected = 404;
                if (first < 3) {
                    expected = goodID[first];
                    ASSERT_EQ(userIDs(), std::vector<uint64_t>{expected});
                    // Changes that reach disk only with the shutdown's save.
                    auto filter = std::make_shared<PliroStatusKeywordFilter>();
                    filter->setKeyword(QStringLiteral("spoiler"));
                    root->defaultAccount()->keywordFilters().push_back(filter);
                    root->defaultAccount()->setNotificationOptions(-1);
                } else {
                    ASSERT_TRUE(root->accounts().empty());
                    root->addAccount(offline(expected));
                }
                root->shutdown();

                Pliro::resetSharedForTests();
                const auto again = Pliro::sharedPliro();
                // Holds for both ways through the session: the restored account is still the only
                // one, or the added one has been saved.
                ASSERT_EQ(userIDs(), std::vector<uint64_t>{expected});
                if (first < 3) {
                    ASSERT_EQ(again->defaultAccount()->keywordFilters().size(), 1u);
                    EXPECT_EQ(again->defaultAccount()->keywordFilters()[0]->keyword(),
                              QStringLiteral("spoiler"));
                    EXPECT_EQ(again->defaultAccount()->notificationOptions(), -1);
                }
                // Damaged places that were tried are kept aside; one after the good
                // place was never read and stays where it was.
                const QList<QByteArray> kept = keptAsideBytes();
                for (int i = 0; i < 3; ++i) {
                    if (held[i] != Held::Damaged) continue;
                    // With no good place first is 3, so each damaged place counts as tried. The
                    // other branch concerns just the older file behind a good accounts file.
                    // Damaged defaults behind a good place are not looked for, since the save
                    // writes the defaults anew.
                    if (i < first) {
                        EXPECT_TRUE(kept.contains(damaged[i])) << "place " << i;
                    } else if (i < 2) {
                        EXPECT_EQ(readFile(files[i]), damaged[i]) << "place " << i;
                    }
                }
            }
}

// The archive with its first account's class renamed, so that it alone is lost.
QByteArray oneAccountRenamed(const QByteArray &archive) {
    // The archive is a CBOR map whose "objects" array holds one map per object, with its class
    // name under "class". Qt hands these containers out as copies, so the changed entry has to be
    // put back into the array, and the array into the map.
    QCborMap top = QCborValue::fromCbor(archive).toMap();
    QCborArray objects = top.value(QStringLiteral("objects")).toArray();
    for (qsizetype i = 0; i < objects.size(); ++i) {
        QCborMap entry = objects.at(i).toMap();
        if (entry.value(QStringLiteral("class")).toString() != QStringLiteral("PliroAccount")) continue;
        entry.insert(QStringLiteral("class"), QStringLiteral("PliroAccounX"));
        objects[i] = entry;
        // Stops after the first account, so that the second stays readable.
        break;
    }
    top.insert(QStringLiteral("objects"), objects);
    return QCborValue(top).toCbor();
}

// Kinds of damage: each is set aside whole, the start goes on with what it
// could read, and what the session builds is saved.
TEST_F(PliroRootTest, UnreadableSavedDataIsKeptAsideAndTheSetIsSavedAgain) {
    // Two accounts, neither of them Alice_Chen, who is added later: she joins as a new account and
    // is not merged into a restored one.
    const QByteArray good = archiveOf({accountFor(uid), accountFor(user1())});
    struct Case {
        const char *name;
        // A null array means that no file is written for this case, which is why the code below
        // asks isNull() and not isEmpty().
        QByteArray file;
        bool defaultsOfWrongKind;
        size_t restored;
    };
    // The replaced class name has the same 12 characters as the real one, so the lengths stored in
    // the archive stay right and the class is all that is unknown. Replacing it throughout loses
    // both accounts; renaming one entry leaves 1.
    const Case cases[] = {{"garbage file", QByteArray("not an archive at all"), false, 0},
                          {"truncated file", good.left(good.size() / 2), false, 0},
                          {"defaults copy of the wrong kind", QByteArray(), true, 0},
                          {"an account of an unknown class",
                           QByteArray(good).replace("PliroAccount", "PliroAccounX"), false, 0},
                          {"one of two accounts of an unknown class", oneAccountRenamed(good), false, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pliro::resetSharedForTests();
        clearPlaces();
        if (!c.file.isNull()) {
            ASSERT_TRUE(writeFile(Pliro::applicationSupportAccountDataPath(), c.file));
        }
        if (c.defaultsOfWrongKind)
            foundation::UserDefaults::standard().setString(QStringLiteral("text"),
                                                           Pliro::kAccountsDefaultsKey);

        // Capturing begins after the places are prepared, so what it holds comes from the restore
        // and not from the setup.
        foundation::LogCapture log;
        auto root = Pliro::sharedPliro();
        EXPECT_EQ(root->accounts().size(), c.restored);
        EXPECT_FALSE(log.joined().isEmpty()) << "what could not be read is logged";
        if (!c.file.isNull()) {
            EXPECT_TRUE(keptAsideBytes().contains(c.file));
        }
        root->addAccount(accountFor(server.userId("Alice_Chen")));
        root->shutdown();

        Pliro::resetSharedForTests();
        // The account added in the session joins what was restored: 0 becomes 1, and where one of
        // two accounts was readable, 1 becomes 2.
        EXPECT_EQ(Pliro::sharedPliro()->accounts().size(), c.restored + 1);
        if (!c.file.isNull()) {
            EXPECT_EQ(keptAsideBytes().count(c.file), 1) << "kept once, not again at the next start";
        }
    }
}

// A folder where the accounts file must go makes the write fail for the
// superuser too.
TEST_F(PliroRootTest, FailedWriteKeepsWhatStoodThereAndStillWritesTheDefaults) {
    const auto root = Pliro::sharedPliro();
    const QString path = Pliro::applicationSupportAccountDataPath();
    ASSERT_TRUE(QDir().mkpath(path));
    // A file inside keeps the folder from being replaced, as an empty one might be, and shows
    // afterwards that its contents were left alone.
    ASSERT_TRUE(writeFile(path + QStringLiteral("/inside"), "kept"));

    foundation::LogCapture log;
    root->addAccountPostsNotification(accountFor(uid), false);
    root->addAccountPostsNotification(accountFor(user1()), false);
    root->saveCurrentState();
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(readFile(path + QStringLiteral("/inside")), QByteArray("kept"));
    // Lists files only, so the blocking folder itself does not appear; a temporary file left over
    // from the failed write would.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList())
        << "no half-written file is left beside it";
    EXPECT_TRUE(log.joined().contains(QStringLiteral("could not be written")));
    // Both accounts are in the defaults, so the failure of the file did not stop the rest of the
    // save.
    EXPECT_EQ(foundation::KeyedUnarchiver::unarchiveArray(
                  foundation::UserDefaults::standard().dataForKey(Pliro::kAccountsDefaultsKey))
                  .size(),
              2u);
}

TEST_F(PliroRootTest, AggregatesWalkTheAccounts) {
    const auto root = Pliro::sharedPliro();
    auto a = std::make_shared<PliroAccount>()->initWithUserID(1, "t");
    auto b = std::make_shared<PliroAccount>()->initWithUserID(2, "t");
    a->setApiRoot(QStringLiteral("http://127.0.0.1:1/2/")); // nobody answers: the polls change nothing
    b->setApiRoot(a->apiRoot());
    root->addAccountPostsNotification(a, false);
    root->addAccountPostsNotification(b, false);
    EXPECT_FALSE(root->hasAnythingUnread());
    b->setNewFollowersCount(3);
    // Adds one bit to the options of each account and leaves the others as they were. The count of
    // b is set before its bit and that of a after, and the badge still adds up both: 3 + 2 = 5.
    a->setNotificationOptions(a->notificationOptions() | 0x2000);
    b->setNotificationOptions(b->notificationOptions() | 0x2000);
    a->setNewFollowersCount(2);
    EXPECT_TRUE(root->hasAnythingUnread());
    EXPECT_TRUE(root->hasFreshAnythingApplicableToStatusItem());
    EXPECT_TRUE(root->hasFreshAnythingApplicableToDockBadge());
    EXPECT_EQ(root->unreadCountForDockBadge(), 5);
    // New followers make the set unread but do not count as messages.
    EXPECT_FALSE(root->hasFreshMessages());
}

} // namespace
