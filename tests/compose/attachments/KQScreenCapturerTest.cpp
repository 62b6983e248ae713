// The screen capturer with real shell scripts standing in for the capture tool
// and the offscreen clipboard.

#include "../ComposeTestSupport.h"

#include "KQScreenCapturer.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

// Keeps the delivered pictures in order of arrival, so a test can check how many came as well as
// their bytes. An empty list means the delegate was never called.
class Recorder : public KQScreenCapturerDelegate {
public:
    QList<QByteArray> pictures;
    void screenCapturerDidFinishWithImageData(KQScreenCapturer &, const QByteArray &png) override {
        pictures << png;
    }
};

class ScreenCapturerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        capturer = std::make_shared<KQScreenCapturer>();
        recorder = std::make_shared<Recorder>();
        capturer->setDelegate(recorder);
    }
    // Writes an executable shell script into the test's folder and returns its path. Closing comes
    // before the script is run, since buffered bytes reach the disk only then.
    QString script(const QString &name, const QString &body) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    void useTool(const QString &path) { capturer->setTools({{path, {QStringLiteral("-c")}}}); }
    // A timeout here ends only this helper: the calling test runs on and fails at its own checks.
    // The capturer must still exist.
    void waitForTheTool() {
        ASSERT_TRUE(servicetest::waitFor([&] { return !capturer->isCapturing(); }));
    }

    QTemporaryDir dir;
    std::shared_ptr<KQScreenCapturer> capturer;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(ScreenCapturerTest, AFailingToolAddsNothing) {
    useTool(script(QStringLiteral("fails"), QStringLiteral("exit 1")));
    // Starting succeeds even for a tool that will fail, because its exit status is known only once
    // it has ended.
    ASSERT_TRUE(capturer->startCapture());
    waitForTheTool();
    EXPECT_EQ(capturer->lastMessage(), QStringLiteral("capture task failed."));
    EXPECT_TRUE(recorder->pictures.isEmpty());
}

TEST_F(ScreenCapturerTest, AToolThatLeavesTheClipboardAloneWasCancelled) {
    // Exit status 0 with an untouched clipboard is what sets a cancel apart from the failure
    // above.
    useTool(script(QStringLiteral("cancels"), QStringLiteral("exit 0")));
    ASSERT_TRUE(capturer->startCapture());
    waitForTheTool();
    EXPECT_EQ(capturer->lastMessage(), QStringLiteral("capture task canceled."));
    EXPECT_TRUE(recorder->pictures.isEmpty());
}

TEST_F(ScreenCapturerTest, APictureOnTheClipboardIsHandedOnOnce) {
    useTool(script(QStringLiteral("captures"), QStringLiteral("exit 0")));
    ASSERT_TRUE(capturer->startCapture());
    EXPECT_FALSE(capturer->startCapture()); // one at a time
    const QByteArray png = composetest::png(Qt::magenta);
    auto *data = new QMimeData();
    data->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of the data. It is filled after the start and before the wait,
    // so the change falls within the capture.
    QGuiApplication::clipboard()->setMimeData(data); // what the tool would do
    waitForTheTool();
    ASSERT_EQ(recorder->pictures.size(), 1);
    EXPECT_EQ(recorder->pictures[0], png);
    EXPECT_TRUE(capturer->lastMessage().isEmpty());
}

TEST_F(ScreenCapturerTest, AToolOutlivingItsWindowAddsNothing) {
    // A tool that hangs; the window (and the capturer with it) goes first.
    const QString pidFile = dir.filePath(QStringLiteral("tool.pid"));
    // The exec turns the shell itself into sleep under the same process id, so the number written
    // by echo is that of the process still running later.
    useTool(script(QStringLiteral("hangs"), QStringLiteral("echo $$ > '%1'\nexec sleep 30").arg(pidFile)));
    ASSERT_TRUE(capturer->startCapture());
    // The shell creates the file before echo writes to it, so its mere existence would not be
    // enough.
    ASSERT_TRUE(servicetest::waitFor([&] { return QFileInfo(pidFile).size() > 0; }));
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t tool = pid_t(f.readAll().trimmed().toInt());
    // An unreadable number becomes 0, and kill with 0 would address the test's own process group.
    ASSERT_GT(tool, 0);
    capturer.reset(); // the window and its controller closed
    // Signal 0 only asks whether the process exists. A killed child that nobody has waited for
    // still exists, so the capturer must have ended and reaped it by now.
    EXPECT_NE(::kill(tool, 0), 0) << "the tool still runs";

    // The picture the tool would have left reaches nobody.
    auto *data = new QMimeData();
    data->setData(QStringLiteral("image/png"), composetest::png(Qt::magenta));
    QGuiApplication::clipboard()->setMimeData(data);
    servicetest::spin();
    EXPECT_TRUE(recorder->pictures.isEmpty());
}

TEST_F(ScreenCapturerTest, TheFirstInstalledToolRunsAndNoneMeansNoCapture) {
    const QString second = script(QStringLiteral("second"), QStringLiteral("exit 0"));
    // An absent absolute path, then a bare name not found on the search path, must both be passed
    // over before the third entry is chosen.
    capturer->setTools({{dir.filePath(QStringLiteral("not-installed")), {}},
                        {QStringLiteral("pliro-no-such-tool-on-path"), {}},
                        {second, {QStringLiteral("-c")}}});
    EXPECT_EQ(capturer->availableTool().program, second);
    EXPECT_TRUE(capturer->canCapture());
    capturer->setTools({{QStringLiteral("pliro-no-such-tool-on-path"), {}}});
    EXPECT_FALSE(capturer->canCapture());
    EXPECT_FALSE(capturer->startCapture());
    EXPECT_TRUE(KQScreenCapturer().toolNames().contains(QStringLiteral("gnome-screenshot")));
}

} // namespace
