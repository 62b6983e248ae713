#include "ShellTestSupport.h"

#include "CheckoutPaths.h"
#include "PliroInstanceChannel.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

namespace {

using namespace shelltest;

QByteArray record(const QByteArray &payload) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    return out + payload;
}

// The instance held by the test itself, recording what later starts hand over.
class HeldInstance : public ::testing::Test {
protected:
    void SetUp() override {
        clock = foundation::VirtualClock::installNew();
        ASSERT_TRUE(channel.tryTakeInstance());
        ASSERT_TRUE(channel.listen());
        channel.setReceiver([this](const QStringList &records) { received.push_back(records); });
    }
    void TearDown() override { foundation::Clock::install(nullptr); }

    // Sends raw bytes; answers once the holder closed the connection.
    QByteArray sendRaw(const QByteArray &bytes, bool advanceSilence = false) {
        QLocalSocket socket;
        socket.connectToServer(channel.socketPath());
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        socket.flush();
        QByteArray answer;
        bool closed = false;
        QObject::connect(&socket, &QLocalSocket::disconnected, [&] { closed = true; });
        servicetest::spin();
        if (advanceSilence) clock->advance(PliroInstanceChannel::kSilenceTimeout);
        EXPECT_TRUE(servicetest::waitFor([&] {
            answer += socket.readAll();
            return closed || socket.state() == QLocalSocket::UnconnectedState;
        }));
        return answer + socket.readAll();
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    PliroInstanceChannel channel;
    std::vector<QStringList> received;
};

TEST_F(HeldInstance, ASecondStartHandsItsURLsOverInOrder) {
    QProcess second;
    second.start(checkout::pliroExecutable(),
                 {"pliromac://user?name=a", "--something", "PLIROMAC://compose?text=%E4%BD%A0+b"});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(servicetest::waitFor([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], QStringList({"pliromac://user?name=a", "PLIROMAC://compose?text=%E4%BD%A0+b"}));
    // Nothing of the URLs reaches the log.
    EXPECT_FALSE(second.readAllStandardError().contains("pliromac"));

    // Without URLs a start asks the instance to come front.
    QProcess third;
    third.start(checkout::pliroExecutable(), {});
    ASSERT_TRUE(servicetest::waitFor([&] { return third.state() == QProcess::NotRunning; }));
    EXPECT_EQ(third.exitCode(), 0);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1], QStringList({"activate"}));
}

// A start while the holder is on its way out (its socket gone or answering nothing)
// keeps trying instead of failing, and takes the instance once the holder lets go.
TEST_F(HeldInstance, AStartWhileTheHolderEndsWaitsAndTakesItsPlace) {
    channel.closeServer();
    QLocalServer ending;
    QLocalServer::removeServer(channel.socketPath());
    ASSERT_TRUE(ending.listen(channel.socketPath()));
    int tries = 0;
    QObject::connect(&ending, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *s = ending.nextPendingConnection()) {
            ++tries;
            s->abort();
            s->deleteLater();
        }
    });
    QProcess later;
    later.setProcessChannelMode(QProcess::ForwardedChannels);
    later.start(checkout::pliroExecutable(), {});
    ASSERT_TRUE(later.waitForStarted());
    ASSERT_TRUE(servicetest::waitFor([&] { return tries >= 2 || later.state() == QProcess::NotRunning; }));
    EXPECT_EQ(later.state(), QProcess::Running);

    ending.close();
    channel.releaseInstance();
    ASSERT_TRUE(servicetest::waitFor(
        [&] { return PliroInstanceChannel::handOver(channel.socketPath(), {"activate"}) == 0; }));
    ASSERT_EQ(::kill(pid_t(later.processId()), SIGTERM), 0);
    ASSERT_TRUE(servicetest::waitFor([&] { return later.state() == QProcess::NotRunning; }));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
}

TEST_F(HeldInstance, BadConnectionsDispatchNothing) {
    QByteArray many;
    for (int i = 0; i <= PliroInstanceChannel::kMaxRecords; ++i)
        many += record("pliromac://user?name=" + QByteArray::number(i));
    struct Case {
        const char *name;
        QByteArray bytes;
        bool silence;
    };
    const Case cases[] = {
        {"a record over 64 KiB",
         record(QByteArray(PliroInstanceChannel::kMaxRecordBytes + 1, 'a')) + record({}), false},
        {"a length beyond any record", QByteArray("\xff\xff\xff\xff", 4), false},
        {"more than 32 records", many + record({}), false},
        {"bad UTF-8", record("pliromac://user?name=\xc3\x28") + record({}), false},
        {"silence after a record", record("pliromac://user?name=a"), true},
        {"silence in the middle of a length", QByteArray("\0\0", 2), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sendRaw(c.bytes, c.silence).isEmpty()); // no answer
        EXPECT_TRUE(received.empty());
    }
    // A record of exactly 64 KiB still goes through.
    const QByteArray big =
        "pliromac://compose?text=" + QByteArray(PliroInstanceChannel::kMaxRecordBytes - 24, 'x');
    EXPECT_EQ(sendRaw(record(big) + record({})), QByteArray(1, '\1'));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], QStringList({QString::fromLatin1(big)}));
}

TEST(InstanceLock, OnlyOneHolderAndAGoneHolderIsTakenOver) {
    QTemporaryDir dir;
    {
        PliroInstanceChannel first(dir.path(), "lock-test");
        PliroInstanceChannel second(dir.path(), "lock-test");
        ASSERT_TRUE(first.tryTakeInstance());
        EXPECT_FALSE(second.tryTakeInstance());
        EXPECT_FALSE(second.listen());
        // A socket left behind by a holder that is gone.
        QFile stale(first.socketPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();
        EXPECT_TRUE(first.listen());
        first.releaseInstance();
        EXPECT_TRUE(second.tryTakeInstance());
    }
    // Nobody there: a later start fails with a message.
    QString error;
    EXPECT_EQ(PliroInstanceChannel::handOver(dir.filePath("nobody.socket"), {"activate"}, &error), 1);
    EXPECT_FALSE(error.isEmpty());
}

// Whatever the umask, the lock file is the person's alone from its creation,
// also one an older run left readable; it goes with its holder.
TEST(InstanceLock, TheLockFileIsPrivateUnderAnyUmask) {
    QTemporaryDir dir;
    const auto modeOf = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    };
    const mode_t mask = ::umask(022);
    {
        PliroInstanceChannel channel(dir.path(), "mode-test");
        ASSERT_TRUE(channel.tryTakeInstance());
        EXPECT_EQ(modeOf(channel.lockPath()), 0600u);
        channel.releaseInstance();
        EXPECT_FALSE(QFile::exists(channel.lockPath()));

        // Left by a run that kept the umask's mode and then died.
        QFile left(channel.lockPath());
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("12345\n");
        left.close();
        ASSERT_EQ(modeOf(channel.lockPath()), 0644u);
        ASSERT_TRUE(channel.tryTakeInstance());
        EXPECT_EQ(modeOf(channel.lockPath()), 0600u);
    }
    ::umask(mask);
}

TEST(InstanceRecords, OnlyTheSchemesArgumentsElseActivate) {
    EXPECT_EQ(PliroInstanceChannel::recordsForArguments({"--relaunched", "file.txt"}),
              QStringList({"activate"}));
    EXPECT_EQ(PliroInstanceChannel::recordsForArguments({"pliromac://done?x=1", "https://a", "PlIrOmAc:x"}),
              QStringList({"pliromac://done?x=1", "PlIrOmAc:x"}));
}

// Removing the last account starts the real program at once, and only once;
// it takes the instance as soon as this one lets go, and ends cleanly on SIGTERM.
TEST_F(ShellLive, RelaunchStartsTheRealProgramOnce) {
    PliroInstanceChannel channel;
    ASSERT_TRUE(channel.tryTakeInstance());
    ASSERT_TRUE(channel.listen());
    PliroForMacApp real(delegate);
    PliroForMacApp::setCurrent(&real);
    real.setInstanceChannel(&channel);
    real.setRelaunchProgram(checkout::pliroExecutable());

    addAccount(uid);
    delegate->showMainWindow();
    Pliro::sharedPliro()->removeAccount(Pliro::sharedPliro()->accounts()[0]);
    delegate->accountSetChanged();
    delegate->accountSetChanged();
    EXPECT_TRUE(real.relaunchRequested());
    EXPECT_TRUE(real.isTerminating());
    EXPECT_FALSE(channel.isListening()); // closed first

    // Started by the relaunch itself, before the event loop ends.
    const qint64 pid = real.relaunchedProcessId();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(real.launchNewInstanceIfRequested(), 0); // once
    // Until this instance lets go, the new one neither holds the instance nor answers.
    EXPECT_NE(PliroInstanceChannel::handOver(channel.socketPath(), {"activate"}), 0);
    const QString lock = channel.lockPath();
    channel.releaseInstance();

    // The new instance answers on the socket once it holds the instance.
    ASSERT_TRUE(servicetest::waitFor(
        [&] { return PliroInstanceChannel::handOver(channel.socketPath(), {"activate"}) == 0; }));
    EXPECT_TRUE(QFile::exists(lock));
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    // It gives the lock back on its way out.
    EXPECT_TRUE(servicetest::waitFor([&] { return !QFile::exists(lock); }));
    PliroForMacApp::setCurrent(app.get());
}

} // namespace
