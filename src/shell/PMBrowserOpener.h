#pragma once

// Opens a page in the person's web browser and tells, once, whether a browser
// took it. The sign-in is given one at its making; tests give one that fails.
// Main thread only.

#include <QUrl>

#include <functional>

class PMBrowserOpener {
public:
    virtual ~PMBrowserOpener() = default;
    // `done` runs once on the main thread, possibly long after the call (a browser
    // that keeps its opener waiting reports when it ends).
    virtual void openURL(const QUrl &url, std::function<void(bool opened)> done) = 0;
};
