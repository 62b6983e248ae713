/*
 * Follows satellite windows and columns through docking at the main window, being dropped there,
 * and losing their account. Drags are raw mouse events sent to the host view; docking depends on
 * how near the satellite's top-left corner comes to the main window's top-right one, and a drop
 * while docked hands the content to the root view controller as a new column. A closed window may
 * stay in satelliteWindows() until queued work has run, so tests drain the dispatch queue before
 * they count. The last test covers what a destroyed column leaves behind in statuses.
 */
#include "../ShellTestSupport.h"

#include "Animator.h"
#include "PMSatelliteWindow.h"
#include "PMSecondaryColumnViewController.h"
#include "PUIAccountViewController.h"
#include "PUIViewController.h"
#include "PliroAccountStream.h"
#include "PliroStatus.h"
#include "UITestSupport.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>

using foundation::Point;
using foundation::Rect;
using namespace shelltest;

namespace {

// A root screen bound to one account; account() tells the window or column that shows it whose
// removal concerns it.
class AccountScreen : public PUIViewController, public PUIAccountViewController {
public:
    explicit AccountScreen(std::shared_ptr<PliroAccount> a) : account_(std::move(a)) {}
    // Its whole view moves the window, as a toolbar does.
    void viewDidLoad() override { view()->setMovesWindowWhenDragged(true); }
    std::shared_ptr<PliroAccount> account() const override { return account_; }
    bool respondsToUserNotificationType(int64_t) override { return false; }

private:
    std::shared_ptr<PliroAccount> account_;
};

// Notes the columns handed over or taken away and installs none of them, so a test can check which
// column moved without a real layout.
class ColumnRoot : public TestRoot {
public:
    void addColumn(const std::shared_ptr<PMColumnViewController> &column) override {
        added.push_back(column);
    }
    void removeColumn(const std::shared_ptr<PMColumnViewController> &column) override {
        removed.push_back(column);
    }
    std::vector<std::shared_ptr<PMColumnViewController>> added, removed;
};

class SatelliteTest : public ShellLive {
protected:
    void SetUp() override {
        ShellLive::SetUp();
        account = addAccount(uid);
    }
    void TearDown() override {
        // A copy, since closing windows may change the list being walked. The drain then lets
        // queued work finish before the shell is taken down.
        const auto windows = PMSatelliteWindow::satelliteWindows();
        for (const auto &w : windows)
            w->close();
        foundation::dispatch::drainForTests(2);
        ShellLive::TearDown();
    }
    void advance(double seconds) {
        const int steps = int(seconds * 60 + 0.5);
        for (int i = 0; i < steps; ++i) {
            clock->advance(1.0 / 60);
            toolkit::Animator::shared().tick();
        }
    }
    // Builds a new screen over the current `account`, so a test that replaces the account gets a
    // window tied to the new one.
    std::shared_ptr<PMSatelliteWindow> satellite(const Rect &frame) {
        auto w = PMSatelliteWindow::create(std::make_shared<AccountScreen>(account), frame);
        w->makeKeyAndOrderFront();
        return w;
    }
    // Presses at a point of the satellite's background, moves the pointer by each offset
    // in turn (y down, from the press), and releases unless told not to.
    void drag(PMSatelliteWindow &w, const std::vector<QPointF> &offsets) {
        // `offsets` must not be empty, as the release uses the last one. Offsets do not add up:
        // -90 and then -95 shift the window by 95 in all.
        auto *host = w.hostView();
        const QPointF local(150, 200), global = host->mapToGlobal(local);
        QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(host, &down);
        for (const QPointF &d : offsets) {
            QMouseEvent move(QEvent::MouseMove, local, global + d, Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(host, &move);
        }
        QMouseEvent up(QEvent::MouseButtonRelease, local, global + offsets.back(), Qt::LeftButton,
                       Qt::NoButton, {});
        QApplication::sendEvent(host, &up);
    }
    std::shared_ptr<PliroAccount> account;
};

} // namespace

// Covers a drag that docks and is pulled away before the release, then one that is released while
// docked.
TEST_F(SatelliteTest, ItDocksWhenDraggedToTheMainWindowsCornerAndDetachesWhenPulledAway) {
    auto root = std::make_shared<ColumnRoot>();
    delegate->root = root;
    delegate->showMainWindow();
    // The main window's own first column is not what this test follows.
    root->added.clear();
    auto main = delegate->window();
    main->setFrame(Rect(20, 100, 380, 450), false);
    auto w = satellite(Rect(500, 50, 300, 400));
    ASSERT_EQ(PMSatelliteWindow::satelliteWindows().size(), 1u);
    w->makeKeyAndOrderFront();
    EXPECT_EQ(w->minSize().width, 240);
    // Its top-left corner at (500, 450); the main window's top-right at (400, 550).
    // Within 15 points: docked beside it at its height. Pulled away: its own height back.
    // The second move docks (the distance is taken from the window's top as it is).
    drag(*w, {QPointF(-90, -95), QPointF(-95, -95), QPointF(-40, -150)});
    EXPECT_FALSE(w->attaching());
    // Only the last offset decides the place: 500 - 40 = 460, and 150 up on the screen takes y
    // from 50 to 200. The height is 400 again after the docked 450.
    EXPECT_EQ(w->frame(), Rect(460, 200, 300, 400));
    EXPECT_TRUE(root->added.empty());

    w->setFrame(Rect(410, 145, 300, 400), false);
    // The last offset gives x = 410 - 5 = 405 with the top at 145 + 400 = 545, so the corner ends
    // 5 right of and 5 below (400, 550), near enough to dock.
    drag(*w, {QPointF(-20, 0), QPointF(-5, 0)}); // past the drag distance first
    // Dropped while docked: its column is the main window's last column and the window closes.
    ASSERT_EQ(root->added.size(), 1u);
    EXPECT_EQ(root->added[0]->viewControllers().size(), 1u);
    EXPECT_FALSE(w->isVisible());
    foundation::dispatch::drainForTests(1);
    EXPECT_TRUE(PMSatelliteWindow::satelliteWindows().empty());
}

// With no root view controller to take the column, a window dropped while docked stays open,
// undocks and gets its own height back.
TEST_F(SatelliteTest, DockingMidDragAndADropWithoutARootChangesNothing) {
    delegate->showMainWindow(); // no root view controller
    auto main = delegate->window();
    main->setFrame(Rect(20, 100, 380, 450), false);
    auto w = satellite(Rect(500, 50, 300, 400));
    // Mid-drag, docked: beside the main window, one point right of it, at its height.
    auto *host = w->hostView();
    // The events are sent one by one because drag() ends with a release, and the docked frame has
    // to be seen while the button is still down.
    const QPointF local(150, 200), global = host->mapToGlobal(local);
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(host, &down);
    for (const QPointF d : {QPointF(-90, -95), QPointF(-95, -95)}) {
        QMouseEvent move(QEvent::MouseMove, local, global + d, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(host, &move);
    }
    EXPECT_TRUE(w->attaching());
    // x is the main window's right edge, 400, plus 1; y 100 and height 450 are the main window's,
    // while the width of 300 stays the satellite's own.
    EXPECT_EQ(w->frame(), Rect(401, 100, 300, 450));
    EXPECT_EQ(w->heightBeforeSnap(), 400);
    QMouseEvent up(QEvent::MouseButtonRelease, local, global + QPointF(-95, -95), Qt::LeftButton,
                   Qt::NoButton, {});
    QApplication::sendEvent(host, &up);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->attaching());
    EXPECT_EQ(w->frame().height(), 400);
    EXPECT_EQ(PMSatelliteWindow::satelliteWindows().size(), 1u);
    w->hostView()->prepareForComposition();
    uitest::saveTestPicture(w->hostView()->renderImage());
}

// In the first round another account comes and goes before the window's own is removed. In the
// second the window's own account goes while a sheet is attached, which must not keep the window
// open.
TEST_F(SatelliteTest, RemovingTheRootScreensAccountClosesTheWindowEvenUnderASheet) {
    for (bool withSheet : {false, true}) {
        SCOPED_TRACE(withSheet);
        auto w = satellite(Rect(500, 50, 300, 400));
        auto sheet = toolkit::Window::create(Rect(0, 0, 200, 100));
        // Starts at -1 so that a final 0 proves the sheet's handler was called.
        int ended = -1;
        if (withSheet) w->beginSheet(sheet, [&](int code) { ended = code; });
        auto other = addAccount(uid + 1);
        EXPECT_TRUE(w->isVisible()); // another account's change leaves it
        Pliro::sharedPliro()->removeAccount(withSheet ? account : other);
        if (!withSheet) {
            Pliro::sharedPliro()->removeAccount(account);
            account = addAccount(uid); // for the next round
        }
        EXPECT_FALSE(w->isVisible());
        if (withSheet) {
            EXPECT_EQ(ended, 0);
        }
        foundation::dispatch::drainForTests(1);
        EXPECT_TRUE(PMSatelliteWindow::satelliteWindows().empty());
    }
}

// Both columns show the removed account, but only `column` has a parent to leave. The root must
// therefore record exactly one removal, and the parentless `first` must get through the same
// change without one.
TEST_F(SatelliteTest, ASnappedColumnLeavesItsParentWhenItsAccountGoes) {
    auto root = std::make_shared<ColumnRoot>();
    auto column = std::make_shared<PMSecondaryColumnViewController>();
    column->setParentViewController(root);
    column->view()->setFrame(Rect(0, 0, 300, 400));
    column->setRootViewController(std::make_shared<AccountScreen>(account), false, false);
    auto first = std::make_shared<PMColumnViewController>();
    first->view();
    first->setRootViewController(std::make_shared<AccountScreen>(account), false, false);
    Pliro::sharedPliro()->removeAccount(account);
    ASSERT_EQ(root->removed.size(), 1u);
    EXPECT_EQ(root->removed[0], column);
}

// The column is never given the stream or the status, so its destruction has to reach the status's
// cache by another way.
TEST_F(SatelliteTest, ADestroyedColumnLeavesNoLayoutCacheInTheStreams) {
    class Plain : public PliroAccountStream {};
    auto stream = std::make_shared<Plain>();
    stream->setAccount(account);
    auto status = std::make_shared<PliroStatus>();
    status->setSid(7);
    status->setCreatedAt(7);
    stream->addStatuses({status}, 0);
    auto column = std::make_shared<PMColumnViewController>();
    // Copied while the column is alive, because the check comes after it is gone.
    const QString id = column->columnIdentifier();
    // Asking for a cache under a new name creates it. There are two entries before the reset, and
    // only the one named "another" may be left after it.
    status->layoutCacheWithIdentifier(id);
    status->layoutCacheWithIdentifier(QStringLiteral("another"));
    column.reset();
    EXPECT_TRUE(std::ranges::none_of(status->layoutCaches(), [&](const auto &c) { return c.first == id; }));
    EXPECT_EQ(status->layoutCaches().size(), 1u);
}
