/*
 * Runs the D-Bus notification back end against a fake server on a private bus and checks both
 * directions of traffic. Going out, a notification handed to the centre becomes a Notify call that
 * the fake records; coming in, signals sent by the fake end up as activations recorded by the
 * delegate. Calls are asynchronous, so a test starts the server, makes the centre, delivers, waits
 * until no call is pending and only then reads the records. The last two tests cover a bus without
 * a server and no bus at all.
 */
#include "DBusNotificationBackend.h"
#include "FakeNotificationServer.h"
#include "Log.h"
#include "PrivateBus.h"
#include "RecordingDelegate.h"
#include "UserNotificationCenter.h"

#include <QDBusConnectionInterface>
#include <QTest>

#include <gtest/gtest.h>

using desktop::DBusNotificationBackend;
using desktop::UserNotification;
using desktop::UserNotificationCenter;
using Type = UserNotification::ActivationType;

namespace {

// With "body-markup" the back end has to escape the body, and with "inline-reply" it may offer a
// text field. Tests leave these out to reach the other branches.
const QStringList kFullCapabilities{"actions", "body", "body-markup", "inline-reply"};

// Members are destroyed in reverse order, so the bus, declared first, goes last: the centre, back
// end and server are gone before its destructor closes the connections and kills the daemon.
class DBusNotifications : public ::testing::Test {
protected:
    // A machine without dbus-daemon skips the test, while a daemon that runs but refuses the
    // client is a real failure.
    void SetUp() override {
        if (!bus.start()) GTEST_SKIP() << "dbus-daemon is not available";
        client = bus.connect("client");
        ASSERT_TRUE(client.isConnected());
    }

    // The server registers before the back end is made, as on a running desktop.
    void startServer(const QStringList &capabilities) {
        // The server has a connection of its own, so its signals carry a different sender than the
        // client's traffic.
        serverBus = bus.connect("server");
        server = std::make_unique<FakeNotificationServer>(serverBus, capabilities);
        ASSERT_TRUE(server->registerOnBus());
    }
    void makeCenter() {
        backend = std::make_shared<DBusNotificationBackend>(client, "pliro");
        center = UserNotificationCenter::create(backend);
        // The delegate answers "do not present" by default, so with a frontmost program nothing
        // would reach the server. In the background everything is shown without asking.
        center->setApplicationFrontmostOverride(false);
        // The centre holds its delegate weakly; the fixture's own pointer keeps it alive for the
        // whole test.
        center->setDelegate(delegate);
    }
    // Runs the event loop, which the replies need in order to arrive, until no call is pending.
    // Returns false after 10 seconds.
    bool settled() {
        return QTest::qWaitFor([&] { return backend->pendingCalls() == 0; }, 10000);
    }
    // Delivers and waits until the server has given the notification its id.
    uint deliver(const std::shared_ptr<UserNotification> &n) {
        center->deliver(n);
        EXPECT_TRUE(settled());
        // The id is known only once the Notify reply has been handled, so reading it before
        // settled() would be too early. It is 0 when no server gave one.
        return backend->serverId(n);
    }
    // Every signal a test emits is followed by a marker signal from the server
    // (the server's signals arrive in order), so waiting for the marker means all
    // earlier signals were handled.
    void waitForActivations(size_t count) {
        // A failed ASSERT leaves only this helper, not the calling test, so tests that index the
        // list check its size again. The condition is "at least", which is why exact counts are
        // checked separately.
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->activations.size() >= count; }, 10000));
    }

    PrivateBus bus;
    QDBusConnection client{QString()};
    QDBusConnection serverBus{QString()};
    std::unique_ptr<FakeNotificationServer> server;
    std::shared_ptr<DBusNotificationBackend> backend;
    std::shared_ptr<UserNotificationCenter> center;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// The body holds tags and an ampersand so that escaped and raw output differ, and the sound name
// and user info give the hint checks something to find.
std::shared_ptr<UserNotification> note() {
    auto n = std::make_shared<UserNotification>();
    n->setTitle("@ann replied your status");
    n->setInformativeText("a <b>bold</b> & plain reply");
    n->setSoundName(UserNotification::defaultSoundName());
    n->setUserInfo({{"PliroUserNotificationUserInfoItemTypeKey", 3}});
    return n;
}

} // namespace

TEST_F(DBusNotifications, NotifyCarriesTextsActionsAndHints) {
    startServer(kFullCapabilities);
    makeCenter();
    EXPECT_TRUE(backend->isAvailable());
    auto n = note();
    n->setHasReplyButton(true);
    n->setResponsePlaceholder("Reply to ann");
    n->setActionButtonTitle("Show");
    auto silent = std::make_shared<UserNotification>();
    silent->setTitle("bob");

    // The fake counts up from 7, so this one becomes 7 and the silent one 8.
    const uint id = deliver(n);
    EXPECT_NE(id, 0u);
    deliver(silent);
    EXPECT_TRUE(backend->supportsInlineReply());

    ASSERT_EQ(server->calls().size(), 2u);
    const auto &c = server->calls()[0];
    // The application name is not the "pliro" given to the back end's constructor; that one
    // travels as the "desktop-entry" hint below.
    EXPECT_EQ(c.appName, "pliro-tests");
    // Zero asks for a new notification rather than the replacement of an old one.
    EXPECT_EQ(c.replacesId, 0u);
    EXPECT_EQ(c.summary, "@ann replied your status");
    EXPECT_EQ(c.body, "a &lt;b&gt;bold&lt;/b&gt; &amp; plain reply"); // the server reads markup
    // The list is flat, key then label: clicking "Show" is reported as "action", clicking the body
    // as "default".
    EXPECT_EQ(c.actions, QStringList({"default", "Open", "action", "Show", "inline-reply", "Reply"}));
    EXPECT_EQ(c.hints.value("desktop-entry").toString(), "pliro");
    EXPECT_EQ(c.hints.value("sound-name").toString(), "message-new-instant");
    EXPECT_FALSE(c.hints.contains("suppress-sound"));
    EXPECT_EQ(c.hints.value("x-kde-reply-placeholder-text").toString(), "Reply to ann");
    // A timeout of -1 leaves the time on screen to the server.
    EXPECT_EQ(c.expireTimeout, -1);
    for (const auto &[key, value] : c.hints.asKeyValueRange()) // user info never leaves the program
        EXPECT_FALSE(key.startsWith("Pliro")) << key.toStdString();

    const auto &s = server->calls()[1];
    EXPECT_EQ(s.actions, QStringList({"default", "Open"}));
    // Without a sound name the server is told to be quiet, as leaving out the hint would let it
    // play a sound of its own.
    EXPECT_TRUE(s.hints.value("suppress-sound").toBool());
    EXPECT_FALSE(s.hints.contains("sound-name"));

    // Delivering the same notification again replaces it; removing it closes it.
    deliver(n);
    // The second Notify carries 7 in replacesId and the fake hands the same 7 back, so the id
    // stays valid for the close that follows.
    EXPECT_EQ(server->calls().back().replacesId, id);
    center->removeDeliveredNotification(n);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server->closed(), std::vector<uint>{id});
}

TEST_F(DBusNotifications, WithoutInlineReplyAPlainReplyActionAndNoMarkup) {
    // Neither "body-markup" nor "inline-reply" is offered: the body must go out unescaped, or the
    // user would read "&lt;b&gt;", and the reply becomes an ordinary button.
    startServer({"actions", "body"});
    makeCenter();
    auto n = note();
    n->setHasReplyButton(true);
    const uint id = deliver(n);
    EXPECT_FALSE(backend->supportsInlineReply());
    EXPECT_TRUE(backend->supportsReply());
    ASSERT_EQ(server->calls().size(), 1u);
    EXPECT_EQ(server->calls()[0].actions, QStringList({"default", "Open", "reply", "Reply"}));
    EXPECT_EQ(server->calls()[0].body, "a <b>bold</b> & plain reply");
    EXPECT_FALSE(server->calls()[0].hints.contains("x-kde-reply-placeholder-text"));

    // A plain button arrives as ActionInvoked with the key "reply", not as NotificationReplied,
    // yet has to end as the same activation type.
    server->emitSignal("ActionInvoked", {id, QString("reply")});
    waitForActivations(1);
    EXPECT_EQ(delegate->activations[0].type, Type::Replied);
    EXPECT_TRUE(delegate->activations[0].response.isEmpty()); // the program asks for the text itself
}

TEST_F(DBusNotifications, ServerSignalsBecomeActivations) {
    startServer(kFullCapabilities);
    makeCenter();
    auto n = note();
    n->setHasReplyButton(true);
    n->setActionButtonTitle("Show");
    const uint id = deliver(n);
    ASSERT_NE(id, 0u);

    // Three signals, three types: the key picks between contents and action button, and the
    // separate reply signal brings its text along. They are handled in the order sent, so the
    // indexes below are fixed.
    server->emitSignal("ActionInvoked", {id, QString("default")});
    server->emitSignal("ActionInvoked", {id, QString("action")});
    server->emitSignal("NotificationReplied", {id, QString("on my way <3")});
    waitForActivations(3);
    ASSERT_EQ(delegate->activations.size(), 3u);
    EXPECT_EQ(delegate->activations[0].type, Type::ContentsClicked);
    EXPECT_EQ(delegate->activations[1].type, Type::ActionButtonClicked);
    EXPECT_EQ(delegate->activations[2].type, Type::Replied);
    EXPECT_EQ(delegate->activations[2].response, "on my way <3");
    EXPECT_EQ(delegate->activations[2].notification, n);
    EXPECT_EQ(n->userInfo().value("PliroUserNotificationUserInfoItemTypeKey").toInt(), 3);

    // Once the server closed it, the id means nothing any more.
    server->emitSignal("NotificationClosed", {id, 2u});
    server->emitSignal("ActionInvoked", {id, QString("default")});
    auto marker = note();
    const uint markerId = deliver(marker);
    // This signal is sent after the stale one, so once it has been handled the stale one has been
    // too. Had that counted, there would be five activations, or the last would not be the
    // marker's.
    server->emitSignal("ActionInvoked", {markerId, QString("default")});
    waitForActivations(4);
    EXPECT_EQ(delegate->activations.size(), 4u);
    EXPECT_EQ(delegate->activations.back().notification, marker);
}

TEST_F(DBusNotifications, SignalsFromOtherSendersOrForUnknownIdsAreIgnored) {
    startServer(kFullCapabilities);
    makeCenter();
    auto n = note();
    n->setHasReplyButton(true);
    const uint id = deliver(n);
    ASSERT_NE(id, 0u);

    // Another program on the bus pretends to be the server.
    QDBusConnection stranger = bus.connect("stranger");
    // Path, interface, name and id are all right; only the sender differs, so the sender alone
    // must lead to the refusal.
    server->emitSignal("NotificationReplied", {id, QString("forged")}, &stranger);
    // A round trip to the bus: the forged signal is routed before this answer.
    ASSERT_TRUE(stranger.interface()->isServiceRegistered("org.freedesktop.Notifications").value());
    // The fake has handed out just one id, so id + 100 belongs to no notification.
    server->emitSignal("ActionInvoked", {id + 100, QString("default")});
    server->emitSignal("NotificationReplied", {id + 100, QString("unknown")});
    server->emitSignal("ActionInvoked", {id, QString("no-such-action")});
    // The one valid signal goes last and doubles as the marker: exactly one activation means the
    // server's earlier ones were dropped.
    server->emitSignal("NotificationReplied", {id, QString("real")});
    waitForActivations(1);
    ASSERT_TRUE(settled());
    ASSERT_EQ(delegate->activations.size(), 1u);
    EXPECT_EQ(delegate->activations[0].response, "real");
}

TEST_F(DBusNotifications, NoServerOnTheBusLogsOnceAndKeepsGoing) {
    // Capturing starts before the back end exists, so a line logged while it is made counts too.
    foundation::LogCapture capture;
    makeCenter();
    EXPECT_FALSE(backend->isAvailable());
    auto a = note();
    auto b = note();
    center->deliver(a);
    center->deliver(b);
    ASSERT_TRUE(settled());
    // This delivery comes after the first failures have been handled, and must still add no second
    // line.
    center->deliver(note());
    center->removeAll();
    ASSERT_TRUE(settled());
    EXPECT_EQ(backend->serverId(a), 0u);
    ASSERT_EQ(capture.lines().size(), 1u) << capture.joined().toStdString();
    EXPECT_TRUE(capture.joined().contains("failed"));
    EXPECT_FALSE(capture.joined().contains("bold")); // texts are never logged

    // A server that appears later is used.
    startServer({"actions"});
    // The back end was made before the server and learns of it through the event loop, so
    // availability has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend->isAvailable(); }, 10000));
    ASSERT_TRUE(settled());
    EXPECT_NE(deliver(note()), 0u);
    // Just the new notification arrives; those that failed earlier are not sent again.
    EXPECT_EQ(server->calls().size(), 1u);
}

TEST(DBusNotificationsOffline, NoBusAtAll) {
    foundation::LogCapture capture;
    // The socket does not exist, so this gives a connection object that is not connected.
    QDBusConnection none = QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "none");
    auto backend = std::make_shared<DBusNotificationBackend>(none, "pliro");
    auto center = UserNotificationCenter::create(backend);
    center->setApplicationFrontmostOverride(false);
    EXPECT_FALSE(center->isAvailable());
    center->deliver(note());
    center->removeAll();
    // Checked without running the event loop: with no connection, no call may be left waiting for
    // a reply.
    EXPECT_EQ(backend->pendingCalls(), 0);
    EXPECT_EQ(capture.lines().size(), 1u);
    // Qt keeps named connections in a table for the whole process, so the name has to be released
    // by hand.
    QDBusConnection::disconnectFromBus("none");
}
