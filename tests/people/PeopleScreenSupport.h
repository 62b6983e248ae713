/*
 * Sets up a key window with a recording column filling it, for tests that drive whole screens. A
 * test hands its screen to the column's show(), which attaches and lays it out, and then clicks on
 * views; requests to open a user or a follower list end up as text in pushes instead of as new
 * screens. Positions and pictures are taken after compose(), so they match the current layout.
 */
#pragma once

// The people screens' world: the people tests' stand-in and account, plus a
// shown window holding a column that records what the screens push.

#include "PeopleTestSupport.h"

#include "Alert.h"
#include "Event.h"
#include "PUIColumnContainer.h"
#include "PUIViewController.h"
#include "Pliro.h"
#include "TableView.h"
#include "Window.h"
#include "WindowInput.h"

#include <QMouseEvent>

namespace peopletest {

class RecordingColumn : public PUIViewController, public PUIColumnContainer {
public:
    // Grows with each show() and is never popped, so the front is the first screen shown and the
    // back the latest.
    std::vector<std::shared_ptr<PUIViewController>> stack;
    QStringList pushes; // "user:<name>", "followers:<name>", "following:<name>"
    foundation::EdgeInsets insets;
    // Takes a screen through its whole appearance. Size and parent are set before its view is
    // placed, and the two appearance calls surround addSubview, so the screen sees them in the
    // usual order. shared_from_this requires the column itself to be owned by a shared_ptr, as it
    // is in the fixture below.
    void show(const std::shared_ptr<PUIViewController> &c) {
        stack.push_back(c);
        c->setInitialBounds(view()->bounds());
        c->setParentViewController(std::static_pointer_cast<toolkit::ViewController>(shared_from_this()));
        c->view()->setFrame(view()->bounds());
        c->view()->setAutoresizingMask(toolkit::FlexibleSize);
        c->viewWillAppear(false);
        view()->addSubview(c->view());
        c->viewDidAppear(false);
    }
    std::shared_ptr<PUIViewController> topViewController() const override {
        return stack.empty() ? nullptr : stack.back();
    }
    // Compares identity, not type: a second screen of the same class is not the root.
    bool isRoot(const PUIViewController &c) const override {
        return !stack.empty() && stack.front().get() == &c;
    }
    bool popViewControllerAnimated(bool) override { return false; }
    bool needsToolbar() const override { return false; }
    foundation::EdgeInsets toolbarContentInsets() const override { return insets; }
    // Only notes the request and reports success; the stack and the top screen stay as they were.
    // The user must not be null, because its name is read.
    bool pushUserViewControllerWithUser(const std::shared_ptr<PliroUser> &user,
                                        const std::shared_ptr<PliroAccount> &) override {
        pushes << QStringLiteral("user:") + user->screenName();
        return true;
    }
    bool pushUserFollowerListControllerWithUser(const std::shared_ptr<PliroUser> &user,
                                                const std::shared_ptr<PliroAccount> &) override {
        pushes << QStringLiteral("followers:") + user->screenName();
        return true;
    }
    bool pushUserFollowingListControllerWithUser(const std::shared_ptr<PliroUser> &user,
                                                 const std::shared_ptr<PliroAccount> &) override {
        pushes << QStringLiteral("following:") + user->screenName();
        return true;
    }
};

class PeopleScreenTest : public PeopleTest {
protected:
    // The base goes first, and the column gets the window's size before its view is first asked
    // for.
    void SetUp() override {
        PeopleTest::SetUp();
        window = toolkit::Window::create(foundation::Rect(0, 0, 360, 560));
        window->makeKeyAndOrderFront();
        column->setInitialBounds(foundation::Rect(0, 0, 360, 560));
        column->view()->setAutoresizingMask(toolkit::FlexibleSize);
        window->rootView()->addSubview(column->view());
    }
    // An open sheet is ended before its window closes. The clock then moves on a second for
    // anything still timed, and column and window are released before the base takes its own
    // things down.
    void TearDown() override {
        if (auto sheet = window->attachedSheet()) window->endSheet(sheet, 0);
        window->close();
        advance(1);
        column.reset();
        window.reset();
        PeopleTest::TearDown();
    }
    toolkit::HostView &windowHost() { return *window->hostView(); }
    void compose() { window->hostView()->prepareForComposition(); }
    QImage screenPicture() {
        compose();
        return window->hostView()->renderImage(1.0);
    }
    // The centre of a view in the window's host widget (Qt coordinates).
    QPoint at(const toolkit::View &view, foundation::Point local = {-1, -1}) {
        const auto b = view.bounds();
        // Only x decides whether the centre is used, so a point left of the view, with a negative
        // x, cannot be asked for.
        if (local.x < 0) local = foundation::Point(b.midX(), b.midY());
        const auto p = view.convertPointToView(local, nullptr);
        // Turns a y counted from the bottom into Qt's y from the top: in this 560 high window, 100
        // becomes 460.
        return QPoint(int(p.x), window->hostView()->height() - int(p.y));
    }
    void click(const toolkit::View &view, int count = 1) {
        // A click into a window that is not key would only activate it.
        if (!window->isKeyWindow()) window->makeKeyAndOrderFront();
        compose();
        const QPoint p = at(view);
        // A count of 2 sends press, release, double click, release, the order Qt delivers for a
        // real double click.
        for (int i = 0; i < count; ++i) {
            if (i == 0)
                QTest::mousePress(window->hostView(), Qt::LeftButton, {}, p);
            else
                QTest::mouseDClick(window->hostView(), Qt::LeftButton, {}, p);
            QTest::mouseRelease(window->hostView(), Qt::LeftButton, {}, p);
        }
    }
    // The alert hanging from the window, if any.
    std::shared_ptr<toolkit::Alert> sheetAlert() {
        auto sheet = window->attachedSheet();
        return sheet ? toolkit::Alert::alertOfWindow(*sheet) : nullptr;
    }
    void registerAccount() { Pliro::sharedPliro()->addAccountPostsNotification(account, false); }
    void unregisterAccount() { Pliro::sharedPliro()->removeAccount(account); }

    // An answer for one path with status 400: refusal("a/b.json", 7) carries error_code 7 and
    // names "/2/a/b.json" as its request. It takes effect only once it is handed to the server.
    sandbox::Answer refusal(const std::string &path, int code) {
        sandbox::Answer a;
        a.path = path;
        a.status = 400;
        a.body = R"({"error": "refused", "error_code": )" + std::to_string(code) + R"(, "request": "/2/)" +
                 path + R"("})";
        return a;
    }

    std::shared_ptr<toolkit::Window> window;
    // Made together with the fixture, so it is already there when SetUp puts its view into the
    // window.
    std::shared_ptr<RecordingColumn> column = std::make_shared<RecordingColumn>();
};

} // namespace peopletest
