// The orderly end of background work, seen from outside: the shutdown cannot be
// undone inside a test process, so a separate program quits with work in flight
// and this test runs it many times in a row.

#include "CheckoutPaths.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

TEST(DispatchShutdown, QuittingWithWorkInFlightExitsCleanlyEveryTime) {
    for (int run = 0; run < 30; ++run) {
        QProcess probe;
        probe.start(QString::fromUtf8(checkout::exitProbe()), QStringList());
        // Only a guard against a hang; nothing here measures time.
        ASSERT_TRUE(probe.waitForFinished(300000)) << "run " << run;
        const QString log = QString::fromUtf8(probe.readAllStandardError());
        ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << "run " << run << ":\n" << log.toStdString();
        ASSERT_EQ(probe.exitCode(), 0) << "run " << run << ":\n" << log.toStdString();
        // A sanitizer report from a worker can be cut short by the exit, exit code and all.
        EXPECT_FALSE(log.contains(QLatin1String("AddressSanitizer")) ||
                     log.contains(QLatin1String("runtime error")))
            << log.toStdString();
        // What was queued once the shutdown began was dropped, and said so.
        EXPECT_TRUE(
            log.contains(QLatin1String("shutting down: dropped a task for the default-priority queue")))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QLatin1String("shutting down: dropped a task for exit-probe.pictures")))
            << log.toStdString();
        if (HasFailure()) return;
    }
}
