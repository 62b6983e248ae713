/*
 * Checks the launcher badge in two steps: first which updates a count produces, using a back end
 * that records them, then what the D-Bus back end really puts on the bus. In the second test a
 * listener on a connection of its own plays the dock and must subscribe before the count is set,
 * because a signal is not repeated for late listeners.
 */
#include "LauncherBadge.h"
#include "DBusLauncherBadgeBackend.h"
#include "PrivateBus.h"
#include "RecordingLauncherBadgeBackend.h"

#include <QDBusConnectionInterface>
#include <QTest>

#include <gtest/gtest.h>

using desktop::LauncherBadge;

TEST(LauncherBadge, CountAndVisibility) {
    auto backend = std::make_shared<desktop::RecordingLauncherBadgeBackend>();
    LauncherBadge badge(backend, "pliro");
    EXPECT_EQ(badge.appUri(), "application://pliro.desktop");
    // The ".desktop" ending is added only when missing, so both spellings give the same address.
    EXPECT_EQ(LauncherBadge(backend, "pliro.desktop").appUri(), "application://pliro.desktop");

    badge.setCount(12);
    badge.setCount(0);
    // Negative counts are clamped: -3 is sent as 0 and hidden, and count() reports 0 as well.
    badge.setCount(-3);
    ASSERT_EQ(backend->updates().size(), 3u);
    EXPECT_EQ(backend->updates()[0].appUri, "application://pliro.desktop");
    EXPECT_EQ(backend->updates()[0].count, 12);
    EXPECT_TRUE(backend->updates()[0].countVisible);
    EXPECT_EQ(backend->updates()[1].count, 0);
    EXPECT_FALSE(backend->updates()[1].countVisible);
    EXPECT_EQ(backend->updates()[2].count, 0); // below zero hides too
    EXPECT_FALSE(backend->updates()[2].countVisible);
    EXPECT_EQ(badge.count(), 0);
}

namespace {
// A slot needs a meta-object, and as this class lives in a source file, its generated code is
// included at the end of the file.
class UpdateListener : public QObject {
    Q_OBJECT
public:
    QString appUri;
    QVariantMap properties;
    int received = 0;
public slots:
    void onUpdate(const QString &uri, const QVariantMap &props) {
        appUri = uri;
        properties = props;
        ++received;
    }
};
} // namespace

TEST(LauncherBadge, SendsTheLauncherEntrySignal) {
    PrivateBus bus;
    if (!bus.start()) GTEST_SKIP() << "dbus-daemon is not available";
    QDBusConnection dock = bus.connect("dock");
    UpdateListener listener;
    // Qt compares the slot's parameter types with the signal's arguments, so both have to match
    // for the call to arrive.
    ASSERT_TRUE(dock.connect(QString(), "/", "com.canonical.Unity.LauncherEntry", "Update", &listener,
                             SLOT(onUpdate(QString, QVariantMap))));
    // The match rule reaches the bus before the signal is sent.
    ASSERT_TRUE(dock.interface()->isServiceRegistered("org.freedesktop.DBus").value());

    LauncherBadge badge(std::make_shared<desktop::DBusLauncherBadgeBackend>(bus.connect("app")), "pliro");
    badge.setCount(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.received == 1; }, 10000));
    EXPECT_EQ(listener.appUri, "application://pliro.desktop");
    // The type is checked besides the value: the count has to travel as a 64-bit integer, and a
    // plain int would be another D-Bus type.
    EXPECT_EQ(listener.properties.value("count").userType(), QMetaType::LongLong);
    EXPECT_EQ(listener.properties.value("count").toLongLong(), 4);
    EXPECT_TRUE(listener.properties.value("count-visible").toBool());
}

#include "LauncherBadgeTest.moc"
