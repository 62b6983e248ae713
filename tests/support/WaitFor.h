#pragma once

// Waiting in tests without sleeping: the event loop runs until a condition
// holds. Free of gtest, so programs that are not test suites (the soak) use it too.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>

namespace testsupport {

// Runs the event loop until `done` holds; the deadline only guards against a
// hang and is never what a test checks. False when the guard ran out.
inline bool waitFor(const std::function<bool()> &done, int guardMs = 20000) {
    QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace testsupport
