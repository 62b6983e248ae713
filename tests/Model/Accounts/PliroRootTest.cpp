#include "AccountTestSupport.h"

#include "KeyedArchiver.h"
#include "Log.h"
#include "PliroFileManager.h"

#include <QFileInfo>

using namespace accounttest;
using namespace servicetest;

namespace {

class PliroRootTest : public AccountsLive {
protected:
    uint64_t user1() const { return server.userId("林小雨"); }
    size_t unreadPollsFor(uint64_t userID) const {
        size_t n = 0;
        for (const auto &r : server.requestsTo("remind/unread_count.json"))
            if (r.queryValue("uid") == std::to_string(userID)) ++n;
        return n;
    }
};

TEST_F(PliroRootTest, FirstStartHasNoAccountAndHeartbeatsAtOnceThenEvery30Seconds) {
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
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], root.get()) << "the instance is published before its timers fire";

    clock->advance(29);
    EXPECT_EQ(heartbeats.count(PliroDidHeartbeatNotification), 1);
    clock->advance(1);
    EXPECT_EQ(heartbeats.count(PliroDidHeartbeatNotification), 2);
    EXPECT_EQ(heartbeats.posted.back().object, nullptr);
}

TEST_F(PliroRootTest, RestoresFromTheFirstPlaceThatHoldsTheSet) {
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
        EXPECT_EQ(ids.size(), c.defaults && !c.file && !c.caches ? 2u : 1u);
        EXPECT_FALSE(root->protectsUnreadableAccountData());
    }

    // Restored from the defaults alone, the next save writes the file as well.
    Pliro::resetSharedForTests();
    clearPlaces();
    foundation::UserDefaults::standard().setData(defaultsData, Pliro::kAccountsDefaultsKey);
    Pliro::sharedPliro()->shutdown();
    EXPECT_TRUE(QFile::exists(Pliro::applicationSupportAccountDataPath()));
    EXPECT_FALSE(QFile::exists(Pliro::cachesAccountDataPath())) << "the older place is never written";
}

TEST_F(PliroRootTest, SavedSetRestoresWithItsTokensWhichNeverAppearOnDisk) {
    const QString token = q(server.issueToken(uid));
    auto account = std::dynamic_pointer_cast<PliroAccount>(signIn(token, uid));
    ASSERT_TRUE(account);
    const QString privileged = q(server.issueToken(uid, true));
    account->setSuperpowerToken(privileged);
    Pliro::sharedPliro()->shutdown();

    const QString path = Pliro::applicationSupportAccountDataPath();
    const QByteArray file = readFile(path);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(QFileInfo(path).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());
    const QString defaultsPath = foundation::UserDefaults::standard().filePath();
    EXPECT_EQ(QFileInfo(defaultsPath).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFileDevice::Permissions());
    EXPECT_EQ(foundation::UserDefaults::standard().dataForKey(Pliro::kAccountsDefaultsKey), file);
    for (const QByteArray &bytes : {file, readFile(defaultsPath)}) {
        EXPECT_FALSE(bytes.contains(token.toUtf8()));
        EXPECT_FALSE(bytes.contains(privileged.toUtf8()));
    }

    Pliro::resetSharedForTests();
    const auto root = Pliro::sharedPliro();
    ASSERT_EQ(root->accounts().size(), 1u);
    const auto restored = root->defaultAccount();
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

    first->setTokenExpired(true);
    first->setSuperpowerToken(QStringLiteral("kept"));
    const QString renewed = q(server.issueToken(uid));
    auto second = std::dynamic_pointer_cast<PliroAccount>(signIn(renewed, uid));
    ASSERT_TRUE(second);
    EXPECT_NE(second, first) << "the callback receives the new account object";
    ASSERT_EQ(root->accounts().size(), 1u);
    EXPECT_EQ(root->defaultAccount(), first);
    EXPECT_EQ(first->oAuth2Token(), renewed);
    EXPECT_FALSE(first->tokenExpired());
    EXPECT_EQ(first->superpowerToken(), QStringLiteral("kept"));
    EXPECT_EQ(changes.count(PliroAccountSetDidChangeNotification), 1) << "a merge posts no set change";
}

TEST_F(PliroRootTest, SignInWithAnotherUsersTokenFailsWith21332AndAddsNothing) {
    const auto root = Pliro::sharedPliro();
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
    expired->setTokenExpired(true);
    ASSERT_TRUE(waitFor([&] { return unreadPollsFor(uid) == 1 && unreadPollsFor(user1()) == 1; }))
        << "joining the set starts a poll";
    spin();

    Recorder heartbeats({PliroDidHeartbeatNotification});
    clock->advance(30);
    EXPECT_EQ(heartbeats.count(PliroDidHeartbeatNotification), 1);
    ASSERT_TRUE(waitFor([&] { return unreadPollsFor(uid) == 2; }));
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
        weak = root->defaultAccount();
        keychain->setPassword(kKeychainService, account->superpowerKeychainAccount(), QStringLiteral("old"));
        Recorder changes({PliroAccountSetDidChangeNotification});
        root->removeAccount(root->defaultAccount());
        EXPECT_EQ(changes.count(PliroAccountSetDidChangeNotification), 1);
        EXPECT_FALSE(keychain->findGenericPassword(kKeychainService, account->superpowerKeychainAccount()));
    }
    EXPECT_TRUE(root->accounts().empty());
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

TEST_F(PliroRootTest, ReorderMovesOneAccountAnnouncesWithoutObjectAndWritesNothing) {
    const auto root = Pliro::sharedPliro();
    auto a = accountFor(uid), b = accountFor(user1()),
         c = std::make_shared<PliroAccount>()->initWithUserID(77, "t");
    for (const auto &acc : {a, b, c})
        root->addAccountPostsNotification(acc, false);
    root->saveCurrentState();
    const QByteArray before = readFile(Pliro::applicationSupportAccountDataPath());

    Recorder changes({PliroAccountSetDidChangeNotification});
    root->reorderAccountFromIndex(3, 0);
    root->reorderAccountFromIndex(0, 3);
    EXPECT_TRUE(changes.posted.empty()) << "an index equal to the count does nothing";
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

TEST_F(PliroRootTest, UnreadableSavedSetSurvivesAStartAndAShutdown) {
    const QByteArray good = archiveOf({accountFor(uid), accountFor(user1())});
    struct Case {
        const char *name;
        QByteArray file;
        bool defaultsOfWrongKind;
    };
    const Case cases[] = {
        {"garbage file", QByteArray("not an archive at all"), false},
        {"truncated file", good.left(good.size() / 2), false},
        {"empty file", QByteArray(""), false},
        {"defaults copy of the wrong kind", QByteArray(), true},
        {"an account of an unknown class", QByteArray(good).replace("PliroAccount", "PliroAccounX"), false}};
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

        foundation::LogCapture log;
        const auto root = Pliro::sharedPliro();
        EXPECT_TRUE(root->accounts().empty());
        EXPECT_TRUE(root->protectsUnreadableAccountData());
        EXPECT_FALSE(log.joined().isEmpty()) << "what could not be read is logged";
        root->shutdown();
        if (!c.file.isNull()) {
            EXPECT_EQ(readFile(Pliro::applicationSupportAccountDataPath()), c.file);
        }
        if (c.defaultsOfWrongKind) {
            EXPECT_EQ(foundation::UserDefaults::standard().stringForKey(Pliro::kAccountsDefaultsKey),
                      QStringLiteral("text"));
            EXPECT_FALSE(QFile::exists(Pliro::applicationSupportAccountDataPath()));
        }
    }

    // Once the user changes the set, it is written again.
    auto account = accountFor(uid);
    Pliro::sharedPliro()->addAccount(account);
    EXPECT_FALSE(Pliro::sharedPliro()->protectsUnreadableAccountData());
    EXPECT_EQ(
        foundation::KeyedUnarchiver::unarchiveArray(readFile(Pliro::applicationSupportAccountDataPath()))
            .size(),
        1u);
}

TEST_F(PliroRootTest, FailedWriteKeepsThePreviousFileAndStillWritesTheDefaults) {
    if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
    const auto root = Pliro::sharedPliro();
    root->addAccount(accountFor(uid));
    const QString path = Pliro::applicationSupportAccountDataPath();
    const QByteArray before = readFile(path);
    const QString folder = QFileInfo(path).absolutePath();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);

    foundation::LogCapture log;
    root->addAccountPostsNotification(accountFor(user1()), false);
    root->saveCurrentState();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(log.joined().contains(QStringLiteral("could not be written")));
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
    a->setNotificationOptions(a->notificationOptions() | 0x2000);
    b->setNotificationOptions(b->notificationOptions() | 0x2000);
    a->setNewFollowersCount(2);
    EXPECT_TRUE(root->hasAnythingUnread());
    EXPECT_TRUE(root->hasFreshAnythingApplicableToStatusItem());
    EXPECT_TRUE(root->hasFreshAnythingApplicableToDockBadge());
    EXPECT_EQ(root->unreadCountForDockBadge(), 5);
    EXPECT_FALSE(root->hasFreshMessages());
}

} // namespace
