#pragma once

// The page over QtWebEngine, in a library of its own that WebPage::create opens
// at the first page, so that a start of the program never maps the engine.
// A QWebEnginePage without a view on one
// off-the-record profile of its own, which keeps nothing on disk. The page is
// locked down: every navigation of every frame goes to the decider, unknown
// schemes are refused, no window opens, downloads are cancelled, permissions
// denied, file choosers answered empty, certificate errors refused, and local
// file access, plugins, WebGL, the clipboard, full screen and script windows
// are off; sound is muted. Scripts we evaluate run in an isolated world, so the
// page's own scripts cannot redefine what ours use.
//
// Chromium's sandbox stays on. It does not start as root; whoever runs tests or
// the program as root must set QTWEBENGINE_DISABLE_SANDBOX=1 themselves.

#include "WebPage.h"

#include <QPointer>

#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace webpage {

class WebEnginePage : public WebPage {
public:
    static std::shared_ptr<WebEnginePage> create(const QString &userAgent);
    ~WebEnginePage() override;

    void load(const QString &url) override;
    void stop() override;
    void blank() override;
    void evaluate(const QString &script, Answer answer) override;

    // For tests: the Qt page (null once gone).
    QWebEnginePage *qtPage() const { return page_.data(); }
    // Downloads that were asked for and cancelled, windows refused (all pages).
    static int cancelledDownloads();
    static int refusedWindows();

    // Called by the Qt page.
    bool acceptNavigation(const QString &url, bool mainFrame) const {
        return decideNavigation(url, mainFrame);
    }

private:
    WebEnginePage() = default;
    void setUp(const QString &userAgent);

    QPointer<QWebEngineProfile> profile_;
    QPointer<QWebEnginePage> page_;
};

} // namespace webpage
