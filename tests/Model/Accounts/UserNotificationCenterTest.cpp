// The rules that turn news into desktop notifications, on a recording back end,
// and one round trip through the session bus to a notification server of the
// test's own.

#include "UserNotificationCenter.h"
#include "DBusNotificationBackend.h"
#include "FakeNotificationServer.h"
#include "HostileTexts.h"
#include "KeyedArchiver.h"
#include "NotificationCenter.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroComment.h"
#include "PliroDirectMessage.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "PliroUserNotificationCenter.h"
#include "PrivateBus.h"
#include "RecordingNotificationBackend.h"
#include "TextUtils.h"
#include "UserNotification.h"

#include <QDBusConnectionInterface>
#include <QTest>

#include <gtest/gtest.h>

using desktop::UserNotification;
using Type = UserNotification::ActivationType;

namespace {

// Id of the account under test. The tests compare it with the account id carried in a
// notification's user info, and a user object built separately with this id and the same name
// still counts as the account's own author, so own items are not recognised by pointer.
constexpr uint64_t kMe = 1000;

// followsMe defaults to true because status notifications are limited to authors who follow the
// account. A test passes false to get an author whose statuses must be dropped.
std::shared_ptr<PliroUser> user(uint64_t id, const QString &name, bool followsMe = true) {
    auto u = std::make_shared<PliroUser>();
    u->setUserID(id);
    u->setScreenName(name);
    u->setFollowMe(followsMe);
    return u;
}

std::shared_ptr<PliroStatus> status(uint64_t id, const std::shared_ptr<PliroUser> &author,
                                    const QString &text) {
    auto s = std::make_shared<PliroStatus>();
    s->setSid(id);
    s->setUser(author);
    s->setText(text);
    return s;
}

// The status passed as on matters to the result: a comment's notification carries that status's id
// as the item id and the comment's own id under a separate key. Comment 70 on status 50 gives item
// id 50 and comment id 70.
std::shared_ptr<PliroComment> comment(uint64_t id, const std::shared_ptr<PliroUser> &author,
                                      const std::shared_ptr<PliroStatus> &on, const QString &text) {
    auto c = std::make_shared<PliroComment>();
    c->setSid(id);
    c->setUser(author);
    c->setReplyToStatus(on);
    c->setText(text);
    return c;
}

// Message ids are signed here, unlike the other ids, so the test reads them back with toLongLong.
std::shared_ptr<PliroDirectMessage> message(int64_t id, const std::shared_ptr<PliroUser> &from,
                                            const QString &text) {
    auto m = std::make_shared<PliroDirectMessage>();
    m->setMessageID(id);
    m->setSender(from);
    m->setText(text);
    return m;
}

// A missing key yields an invalid QVariant, whose numeric conversions return 0. Where absence
// itself matters, the tests ask userInfo().contains() instead.
QVariant info(const std::shared_ptr<UserNotification> &n, const QString &key) {
    return n->userInfo().value(key);
}

// Puts a recording back end under the desktop centre and makes that centre the default, so that
// what the rules let through ends up in a list the tests can inspect. The default centre, the
// direct reply switch and the set of accounts are shared by the whole process, so whatever a test
// changes there has to be undone in TearDown.
class NotificationRules : public ::testing::Test {
protected:
    // The order matters: the default desktop centre must be in place before
    // defaultUserNotificationCenter() is asked for, since that call returns null when the desktop
    // behind it is unavailable. Reply support is switched on both in the back end and in the
    // static flag, so that the reply button is decided by the rules under test.
    void SetUp() override {
        backend = std::make_shared<desktop::RecordingNotificationBackend>();
        backend->setSupportsReply(true);
        PliroUserNotificationCenter::setDirectReplyAvailable(true);
        system = desktop::UserNotificationCenter::create(backend);
        // Fixed to false because ordinary notifications are withheld while the application is
        // frontmost. Without the override the results could depend on the state of the machine
        // running the tests.
        system->setApplicationFrontmostOverride(false);
        desktop::UserNotificationCenter::setDefaultCenter(system);
        center = PliroUserNotificationCenter::defaultUserNotificationCenter();
        ASSERT_TRUE(center);
        account = std::make_shared<PliroAccount>();
        account->setUser(user(kMe, "me"));
        // Nothing is listening: the refreshes that joining the set sends fail at once.
        account->setApiRoot("http://127.0.0.1:1/2/");
        // The default options leave bit 0x4 clear, and without it statuses raise nothing, so it is
        // added for the status test.
        account->setNotificationOptions(PliroAccount::kDefaultNotificationOptions | 0x4);
    }
    void TearDown() override {
        // Tests that look up an account on activation add it to the shared set themselves; the
        // others do not, hence the check. An account left there would still be found under the
        // same id by the next test.
        if (Pliro::sharedPliro()->accountWithUserID(kMe)) Pliro::sharedPliro()->removeAccount(account);
        desktop::UserNotificationCenter::setDefaultCenter(nullptr);
        PliroUserNotificationCenter::setDirectReplyAvailable(false);
    }
    // Reads the back end's current list, so its contents change after a schedule or a clear. Tests
    // assert the size before indexing, because an index past the end is undefined behaviour.
    const std::vector<std::shared_ptr<UserNotification>> &shown() const { return backend->shown(); }

    std::shared_ptr<desktop::RecordingNotificationBackend> backend;
    std::shared_ptr<desktop::UserNotificationCenter> system;
    // Not created per test: the same object comes back even after the default desktop centre has
    // been replaced, as the session bus test checks.
    std::shared_ptr<PliroUserNotificationCenter> center;
    std::shared_ptr<PliroAccount> account;
};

} // namespace

// The batch comes newest first: 13, 12, 11, 10, 9. Status 12 is dropped because it quotes another,
// 10 because its author does not follow the account, and 9 because it is the account's own. The
// remaining 13 and 11 are shown in reverse, so index 0 is 11 by bob and index 1 is 13 by ann.
TEST_F(NotificationRules, StatusesFromFollowersOnlyOldestFirstAndSilent) {
    const auto ann = user(1, "ann"), bob = user(2, "bob"), stranger = user(3, "eve", false);
    auto quoting = status(12, bob, "repost");
    quoting->setRetweetedStatus(status(5, ann, "original"));
    // Without this switch the status would count as a plain repost and not as a quote; the
    // assertion below guards that assumption, since otherwise the drop of status 12 would be
    // tested for the wrong reason.
    quoting->setTreatRetweetedStatusAsQuoted(true);
    ASSERT_TRUE(quoting->quotedBaseStatus()) << "the fixture needs a status that quotes";
    const PliroStatusList batch{status(13, ann, "newest"), quoting, status(11, bob, "older"),
                                status(10, stranger, "not a follower"), status(9, account->user(), "mine")};

    center->scheduleNotificationForStatuses(batch, account);
    // Statuses are not grouped as mentions and comments are: two that pass give two notifications.
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[0]->title(), "bob");
    EXPECT_EQ(shown()[0]->informativeText(), "older");
    EXPECT_EQ(shown()[1]->title(), "ann");
    for (const auto &n : shown()) {
        EXPECT_TRUE(n->soundName().isEmpty());
        EXPECT_FALSE(n->hasReplyButton());
        EXPECT_EQ(info(n, PliroUserNotificationUserInfoItemTypeKey).toInt(), 0);
        EXPECT_EQ(info(n, PliroUserNotificationUserInfoAccountUserIDKey).toULongLong(), kMe);
    }
    EXPECT_EQ(info(shown()[1], PliroUserNotificationUserInfoItemIDKey).toULongLong(), 13u);

    backend->clear();
    account->setNotificationOptions(PliroAccount::kDefaultNotificationOptions); // bit 0x4 clear
    // The batch is the same as before, so the empty result can come from the changed option alone.
    center->scheduleNotificationForStatuses(batch, account);
    EXPECT_TRUE(shown().empty());
}

// One item gives a notification about that item; several give a single summary. A summary's type
// is the single type plus 5: status mention 1 becomes 6, comment mention 2 becomes 7 and comment 3
// becomes 8. The first item supplies the name, the ids and the kind, while the count covers the
// whole list.
TEST_F(NotificationRules, SingleAndGroupedItemsCarryTitlesTypesAndKeys) {
    const auto ann = user(1, "ann"), bob = user(2, "bob");
    const auto post = status(50, account->user(), "my post");
    // schedule is a stored call, so it runs inside the loop after the back end has been cleared.
    // An empty commentID means that the comment key must be absent, not merely zero.
    struct Case {
        const char *name;
        std::function<void()> schedule;
        int type;
        QString title;
        uint64_t itemID;
        std::optional<uint64_t> commentID;
        bool reply;
    };
    // In the mixed list comment 72 stands before status 60, so the result is type 7 with item id
    // 50 and comment id 72, although the count of 2 includes the status. With the status first the
    // type would be 6 and no comment key would be set.
    const std::vector<Case> cases{
        {"status mention",
         [&] { center->scheduleNotificationForMentions({status(60, ann, "hi @me")}, account); }, 1,
         "@ann mentioned you in a status", 60, std::nullopt, true},
        {"comment mention",
         [&] { center->scheduleNotificationForMentions({comment(70, ann, post, "@me look")}, account); }, 2,
         "@ann mentioned you in a comment", 50, 70, true},
        {"comment",
         [&] { center->scheduleNotificationForComments({comment(71, bob, post, "nice")}, account); }, 3,
         "@bob replied your status", 50, 71, true},
        {"grouped status mentions",
         [&] {
             center->scheduleNotificationForMentions({status(61, bob, "a"), status(60, ann, "b")}, account);
         },
         6, "2 new mentions from @bob and others", 61, std::nullopt, false},
        {"grouped comment mentions",
         [&] {
             center->scheduleNotificationForMentions({comment(72, ann, post, "a"), status(60, bob, "b")},
                                                     account);
         },
         7, "2 new mentions from @ann and others", 50, 72, false},
        {"grouped comments",
         [&] {
             center->scheduleNotificationForComments(
                 {comment(73, bob, post, "a"), comment(74, ann, post, "b"), comment(75, ann, post, "c")},
                 account);
         },
         8, "3 new comments from @bob and others", 50, 73, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        backend->clear();
        c.schedule();
        ASSERT_EQ(shown().size(), 1u);
        const auto n = shown()[0];
        EXPECT_EQ(n->title(), c.title);
        EXPECT_EQ(info(n, PliroUserNotificationUserInfoItemTypeKey).toInt(), c.type);
        EXPECT_EQ(info(n, PliroUserNotificationUserInfoItemIDKey).toULongLong(), c.itemID);
        // Checks presence by contains(), because reading an absent key as a number would give 0
        // and look like an id.
        EXPECT_EQ(n->userInfo().contains(PliroUserNotificationUserInfoCommentIDKey), c.commentID.has_value());
        if (c.commentID) {
            EXPECT_EQ(info(n, PliroUserNotificationUserInfoCommentIDKey).toULongLong(), *c.commentID);
        }
        EXPECT_EQ(n->hasReplyButton(), c.reply);
        EXPECT_EQ(n->soundName(), UserNotification::defaultSoundName());
        // In this table, types from 6 up are the grouped ones. They carry a fixed prompt in place
        // of an item's text, and they offer no reply because there is no single item to answer.
        if (c.type >= 6) {
            EXPECT_EQ(n->informativeText(), "Click here to view it now.");
        }
        EXPECT_EQ(info(n, PliroUserNotificationUserInfoAccountUserIDKey).toULongLong(), kMe);
    }

    // Without reply support no notification offers a reply.
    backend->clear();
    // The static reply flag set in SetUp stays on, so the back end's answer is enough to withdraw
    // the button.
    backend->setSupportsReply(false);
    center->scheduleNotificationForComments({comment(71, bob, post, "nice")}, account);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_FALSE(shown()[0]->hasReplyButton());
}

// Two separate reasons for silence: first the items are the account's own or the list is empty,
// then the authors are others but the option bits are cleared.
TEST_F(NotificationRules, OwnItemsAndClearedBitsRaiseNothing) {
    const auto post = status(50, account->user(), "my post");
    // The status uses the account's own user object, while the comment uses a new one with the
    // same id and name. Both must be filtered out.
    center->scheduleNotificationForMentions(
        {status(1, account->user(), "me"), comment(2, user(kMe, "me"), post, "x")}, account);
    center->scheduleNotificationForDirectMessages({message(3, account->user(), "to myself")}, account);
    center->scheduleNotificationForComments({}, account);
    EXPECT_TRUE(shown().empty());

    // The three bits are cleared together and the other defaults kept. The cast makes the
    // complement 64 bits wide, so option bits above the low 32 are not lost.
    account->setNotificationOptions(PliroAccount::kDefaultNotificationOptions &
                                    ~int64_t(0x20 | 0x100 | 0x800));
    center->scheduleNotificationForMentions({status(1, user(1, "ann"), "x")}, account);
    center->scheduleNotificationForComments({comment(2, user(1, "ann"), post, "x")}, account);
    center->scheduleNotificationForDirectMessages({message(3, user(1, "ann"), "x")}, account);
    EXPECT_TRUE(shown().empty());

    // Objects of other kinds are dropped by the authorship filter.
    const auto kept = PliroUserNotificationCenter::itemsNotAuthoredByAccount(
        account,
        {std::make_shared<PliroUser>(), status(1, user(1, "ann"), "x"), status(2, account->user(), "y")});
    // Of the three objects the user is no authored item and status 2 belongs to the account, which
    // leaves status 1.
    ASSERT_EQ(kept.size(), 1u);
}

// The sender travels inside the notification as an archived byte array, so whoever handles the
// activation can rebuild the user from the notification itself. The test unarchives it and
// compares id and name.
TEST_F(NotificationRules, DirectMessagesCarryTheArchivedSender) {
    auto ann = user(7, "ann");
    ann->setDescription("a long profile text that the simplified archive leaves out");
    center->scheduleNotificationForDirectMessages({message(900, ann, "hello")}, account);
    ASSERT_EQ(shown().size(), 1u);
    const auto n = shown()[0];
    EXPECT_EQ(n->title(), "@ann send you a message");
    EXPECT_EQ(n->informativeText(), "hello");
    EXPECT_EQ(info(n, PliroUserNotificationUserInfoItemTypeKey).toInt(), 4);
    EXPECT_EQ(info(n, PliroUserNotificationUserInfoItemIDKey).toLongLong(), 900);
    EXPECT_EQ(info(n, PliroUserNotificationUserInfoItemUserIDKey).toULongLong(), 7u);
    // Simplified coding is a setting on the user object itself, which other code may share. If it
    // stayed on, later full archives of that user would leave out fields too.
    EXPECT_FALSE(ann->simplifiedCoding()) << "the switch is on only while archiving";
    const auto restored = foundation::KeyedUnarchiver::unarchive<PliroUser>(
        info(n, PliroUserNotificationUserInfoItemUserDataKey).toByteArray());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->userID(), 7u);
    EXPECT_EQ(restored->screenName(), "ann");

    backend->clear();
    // Messages group like mentions: the first sender gives the name, the count is 2, and type 4
    // becomes 9.
    center->scheduleNotificationForDirectMessages({message(901, ann, "a"), message(902, user(8, "bob"), "b")},
                                                  account);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0]->title(), "2 new messages from @ann and others");
    EXPECT_EQ(info(shown()[0], PliroUserNotificationUserInfoItemTypeKey).toInt(), 9);
}

// Followers arrive as a bare count, so there is no item to name and the item id key is left out. A
// handler must not expect that key on type 5.
TEST_F(NotificationRules, FollowersOnlyWithTheirBit) {
    center->scheduleNotificationForNewFollowersCount(3, account);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0]->title(), "You have 3 new followers");
    EXPECT_EQ(info(shown()[0], PliroUserNotificationUserInfoItemTypeKey).toInt(), 5);
    EXPECT_FALSE(shown()[0]->userInfo().contains(PliroUserNotificationUserInfoItemIDKey));

    backend->clear();
    account->setNotificationOptions(PliroAccount::kDefaultNotificationOptions & ~int64_t(0x4000));
    center->scheduleNotificationForNewFollowersCount(3, account);
    EXPECT_TRUE(shown().empty());
}

// The important flag travels in the user info of the notification, and it is what lets one through
// while the application is in front.
TEST_F(NotificationRules, OnlyImportantNotificationsShowWhileFrontmost) {
    system->setApplicationFrontmostOverride(true);
    center->scheduleNotificationForNewFollowersCount(1, account);
    EXPECT_TRUE(shown().empty());

    auto flagged = std::make_shared<UserNotification>();
    flagged->setTitle("from the URL handler");
    flagged->setUserInfo({{PliroUserNotificationCenterUserInfoImportantFlagKey, true}});
    // Calls the common last step directly, because this notification is built by hand and belongs
    // to no account or option bit.
    center->_scheduleUserNotification(flagged);
    ASSERT_EQ(shown().size(), 1u);
    // Compares pointers: the back end must receive the very object that was scheduled, not a copy.
    EXPECT_EQ(shown()[0], flagged);
}

TEST_F(NotificationRules, ActivationsArePostedWithTheirAccount) {
    // An activation names its account by id and is resolved through the shared set, so the account
    // must be a member before anything is activated.
    Pliro::sharedPliro()->addAccountPostsNotification(account, false);
    std::vector<foundation::Notification> posted;
    // The callback writes to posted by reference. The token is declared after the vector and is
    // therefore destroyed before it.
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        PliroUserNotificationCenterActivatedNotificationNotification, nullptr,
        [&](const foundation::Notification &n) { posted.push_back(n); });

    center->scheduleNotificationForComments(
        {comment(71, user(2, "bob"), status(50, account->user(), "p"), "x")}, account);
    ASSERT_EQ(shown().size(), 1u);
    // Stands in for a user typing a reply on the desktop. The activation type and the text must
    // come through the desktop centre to the posted notification.
    backend->activate(shown()[0], Type::Replied, "thanks!");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object, center);
    const auto n = foundation::fromVariantAs<UserNotification>(
        posted[0].userInfo.value(PliroUserNotificationCenterUserInfoNSUserNotificationKey));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->activationType(), Type::Replied);
    EXPECT_EQ(n->response(), "thanks!");
    EXPECT_EQ(
        foundation::fromVariant(posted[0].userInfo.value(PliroUserNotificationCenterUserInfoAccountKey)),
        account);

    // No account named: posted without one. A removed account: dropped.
    auto anonymous = std::make_shared<UserNotification>();
    // This notification has no user info at all, so no lookup is attempted and the account key
    // must be absent from the post, not present with a null value.
    center->userNotificationCenterDidActivateNotification(anonymous);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_FALSE(posted[1].userInfo.contains(PliroUserNotificationCenterUserInfoAccountKey));

    auto gone = std::make_shared<UserNotification>();
    // No account in the set has this id. An activation that names an account which cannot be found
    // is treated differently from one that names none.
    gone->setUserInfo({{PliroUserNotificationUserInfoAccountUserIDKey, quint64(424242)}});
    center->userNotificationCenterDidActivateNotification(gone);
    center->userNotificationCenterDidActivateNotification(nullptr);
    // The count stays at 2, which covers both the unknown account and the null notification.
    EXPECT_EQ(posted.size(), 2u);
}

// SetUp has already obtained a centre, so this also shows that availability is checked on later
// calls and not remembered from the first. Direct reply is refused too, although its flag is still
// on.
TEST_F(NotificationRules, UnavailableDesktopSchedulesNothing) {
    backend->setAvailable(false);
    EXPECT_FALSE(PliroUserNotificationCenter::defaultUserNotificationCenter());
    EXPECT_FALSE(PliroUserNotificationCenter::supportsDirectlyReply());
}

// The same centre over the session bus, against a notification server of the test's own.
TEST_F(NotificationRules, RepliesArriveOverTheSessionBus) {
    // Declared first so that it is destroyed last, after the back end and the server that use its
    // connections.
    PrivateBus bus;
    if (!bus.start()) GTEST_SKIP() << "dbus-daemon is not available";
    QDBusConnection serverBus = bus.connect("server");
    // The inline-reply capability is what makes the back end report reply support, and body-markup
    // is the reason the body text is escaped.
    FakeNotificationServer server(serverBus, {"actions", "body", "body-markup", "inline-reply"});
    ASSERT_TRUE(server.registerOnBus());
    // A second connection has its own unique name on the bus, which lets the client tell its
    // signals from those of the real server.
    QDBusConnection stranger = bus.connect("stranger");
    auto dbus = std::make_shared<desktop::DBusNotificationBackend>(bus.connect("client"), "pliro");
    auto busCenter = desktop::UserNotificationCenter::create(dbus);
    busCenter->setApplicationFrontmostOverride(false);
    desktop::UserNotificationCenter::setDefaultCenter(busCenter);
    // The server's capabilities arrive asynchronously and need a running event loop. Scheduling
    // before they are known could send the notification without its inline-reply action.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dbus->supportsInlineReply(); }, 10000));
    // The application's centre is the same object as before and now works through the new default,
    // so the fixture's pointer remains usable.
    ASSERT_EQ(PliroUserNotificationCenter::defaultUserNotificationCenter(), center);

    Pliro::sharedPliro()->addAccountPostsNotification(account, false);
    std::vector<foundation::Notification> posted;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        PliroUserNotificationCenterActivatedNotificationNotification, nullptr,
        [&](const foundation::Notification &n) { posted.push_back(n); });

    center->scheduleNotificationForComments(
        {comment(71, user(2, "<bob>"), status(50, account->user(), "p"), "1 < 2 & 3")}, account);
    // Both conditions are needed. A recorded call shows that the server received the request, and
    // no pending call shows that its answer, which holds the notification id, has come back. A
    // reply signal sent earlier would name an id the client does not know yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dbus->pendingCalls() == 0 && !server.calls().empty(); }, 10000));
    ASSERT_EQ(server.calls().size(), 1u);
    const auto &call = server.calls()[0];
    // The summary is plain text, so the angle brackets stay as they are, while the body is markup
    // and has its characters escaped.
    EXPECT_EQ(call.summary, "@<bob> replied your status");
    EXPECT_TRUE(call.body.contains("1 &lt; 2 &amp; 3")) << call.body.toStdString();
    EXPECT_TRUE(call.actions.contains("inline-reply"));
    // The server numbers its notifications from 7; replies name that id.
    const uint id = 7;
    // A stranger's signal and one for an id the program never got are ignored. The
    // stranger's round trip to the bus puts its signal ahead of the server's ones.
    server.emitSignal("NotificationReplied", {id, QString("from a stranger")}, &stranger);
    ASSERT_TRUE(stranger.interface()->isServiceRegistered("org.freedesktop.Notifications"));
    server.emitSignal("NotificationReplied", {id + 1000, QString("not ours")});
    server.emitSignal("NotificationReplied", {id, QString("thanks!")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !posted.empty(); }, 10000));
    // The two signals to be ignored were sent ahead of the valid one. Had either been accepted, it
    // would have been posted first and the count or the response text would be wrong.
    ASSERT_EQ(posted.size(), 1u);
    const auto n = foundation::fromVariantAs<UserNotification>(
        posted[0].userInfo.value(PliroUserNotificationCenterUserInfoNSUserNotificationKey));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->response(), "thanks!");
    EXPECT_EQ(
        foundation::fromVariant(posted[0].userInfo.value(PliroUserNotificationCenterUserInfoAccountKey)),
        account);
    // TearDown clears the default as well, but only after the locals of this test are gone.
    // Clearing it here detaches the centre while its bus and server still exist.
    desktop::UserNotificationCenter::setDefaultCenter(nullptr);
}

// A mention and a comment of a megabyte by a user whose name is one 64 KB line: the
// Notify call carries a summary and a body of a few hundred characters.
TEST_F(NotificationRules, HostileTextsReachTheNotificationServerBounded) {
    PrivateBus bus;
    if (!bus.start()) GTEST_SKIP() << "dbus-daemon is not available";
    QDBusConnection serverBus = bus.connect("server");
    // Without inline-reply among the capabilities, reply support cannot serve as the sign that
    // start-up is over, so the wait below watches the pending calls instead.
    FakeNotificationServer server(serverBus, {"actions", "body", "body-markup"});
    ASSERT_TRUE(server.registerOnBus());
    auto dbus = std::make_shared<desktop::DBusNotificationBackend>(bus.connect("client"), "pliro");
    auto busCenter = desktop::UserNotificationCenter::create(dbus);
    busCenter->setApplicationFrontmostOverride(false);
    desktop::UserNotificationCenter::setDefaultCenter(busCenter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dbus->pendingCalls() == 0; }, 10000));

    const auto author = user(2, QString::fromStdString(testsupport::HostileTexts::line("hostile")));
    // Markup characters too: escaping must not undo the bound.
    const QString text = QString::fromStdString(testsupport::HostileTexts::text('t')).replace(u' ', u'<');
    center->scheduleNotificationForMentions({status(80, author, text)}, account);
    center->scheduleNotificationForComments({comment(81, author, status(50, account->user(), "p"), text)},
                                            account);
    // The mention and the comment each lead to one call, so waiting for exactly two makes the loop
    // below cover both paths.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dbus->pendingCalls() == 0 && server.calls().size() == 2; }, 10000));
    for (const auto &call : server.calls()) {
        // Labels a failure with the first 30 characters, since a summary that broke the bound
        // could be huge.
        SCOPED_TRACE(call.summary.left(30).toStdString());
        // The limit is in bytes while the cut is in characters, and a character takes at most four
        // bytes in UTF-8. An escaped "<" also takes four, so the same limit serves the body.
        EXPECT_LE(call.summary.toUtf8().size(), 4 * (foundation::kMaximumLineLength + 1));
        EXPECT_LE(call.body.toUtf8().size(), 4 * (foundation::kMaximumLineLength + 1)); // "&lt;" for "<"
        // Shows that the body still holds escaped text after the cut, since an empty body would
        // also meet the size limit.
        EXPECT_TRUE(call.body.contains("&lt;"));
        EXPECT_FALSE(call.summary.contains(u'\n'));
        // The name is cut, the title's own words stay.
        EXPECT_TRUE(call.summary.endsWith("mentioned you in a status") ||
                    call.summary.endsWith("replied your status"));
    }
    desktop::UserNotificationCenter::setDefaultCenter(nullptr);
}
