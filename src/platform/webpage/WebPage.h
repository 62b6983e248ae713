#pragma once

// An off-screen web page that one resolution drives: load an address, stop,
// blank it, evaluate a script to a text, and a decider asked for every
// navigation of every frame. Nothing is shown, nothing persists. Main thread
// only; made by create(), which tests may redirect to a fake.

#include "Object.h"

#include <QString>

#include <functional>
#include <memory>

namespace webpage {

class WebPage : public foundation::Object {
public:
    // The address and whether it is the main frame's; true lets it go on.
    using NavigationDecider = std::function<bool(const QString &url, bool mainFrame)>;
    using Factory = std::function<std::shared_ptr<WebPage>(const QString &userAgent)>;
    using Answer = std::function<void(const QString &result)>;

    // A page of the installed back end (QtWebEngine unless a factory is set).
    static std::shared_ptr<WebPage> create(const QString &userAgent);
    // Null restores the default.
    static void setFactory(Factory factory);

    virtual void load(const QString &url) = 0;
    virtual void stop() = 0;
    // Loads "about:blank".
    virtual void blank() = 0;
    // Evaluates the script in the main frame; the answer comes later on the main
    // thread: the result when it is a string, else "" (errors too). Never called
    // after the page is gone.
    virtual void evaluate(const QString &script, Answer answer) = 0;

    void setNavigationDecider(NavigationDecider d) { decider_ = std::move(d); }
    const NavigationDecider &navigationDecider() const { return decider_; }

protected:
    bool decideNavigation(const QString &url, bool mainFrame) const {
        return decider_ ? decider_(url, mainFrame) : false;
    }

private:
    NavigationDecider decider_;
};

} // namespace webpage
