/*
 * Checks that log captures collect lines from the system and standard error channels, whichever
 * thread wrote them. A capture records from its construction to its destruction, and several may
 * be active at once.
 */
#include "Log.h"
#include "Dispatch.h"

#include <gtest/gtest.h>

using namespace foundation;

TEST(Log, CaptureReceivesBothChannelsFromEveryThread) {
    LogCapture capture;
    log(QStringLiteral("system line"));
    logLine(QStringLiteral("stderr line"));
    dispatch::globalAsync([] { log(QStringLiteral("from a worker")); });
    // The worker's line may not be there until the drain returns. It comes last because the other
    // two were written before the work was queued.
    ASSERT_TRUE(dispatch::drainForTests());
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].channel, LogChannel::System);
    EXPECT_EQ(lines[0].text, QStringLiteral("system line"));
    EXPECT_EQ(lines[1].channel, LogChannel::StandardError);
    EXPECT_EQ(lines[1].text, QStringLiteral("stderr line"));
    EXPECT_EQ(lines[2].text, QStringLiteral("from a worker"));
    EXPECT_TRUE(capture.joined().contains(QStringLiteral("stderr line")));
    capture.clear();
    EXPECT_TRUE(capture.lines().empty());
}

TEST(Log, CapturesNestAndUnlinkInAnyOrder) {
    auto outer = std::make_unique<LogCapture>();
    auto inner = std::make_unique<LogCapture>();
    log(QStringLiteral("one"));
    outer.reset(); // out of order
    log(QStringLiteral("two"));
    EXPECT_EQ(inner->joined(), QStringLiteral("one\ntwo"));
    inner.reset();
    // No capture is active here, so the one created next must not see this line.
    log(QStringLiteral("three (to standard error)"));
    LogCapture last;
    log(QStringLiteral("four"));
    ASSERT_EQ(last.lines().size(), 1u);
    EXPECT_EQ(last.lines()[0].text, QStringLiteral("four"));
}
