#pragma once

// Real web pages in this test process: Chromium's sandbox cannot start as
// root, so only then is it switched off, before the first page is made.

#include "Dispatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <unistd.h>

namespace webenginetest {

inline void allowRootBeforeFirstPage() {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// Runs the main queue and the event loop until `done` (bounded in real time).
inline bool waitUntil(const std::function<bool()> &done, double seconds = 30) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) return false;
        foundation::dispatch::drainForTests(0.02);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace webenginetest
