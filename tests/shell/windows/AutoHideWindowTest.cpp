/*
 * Tests how the main window tucks itself away at the left or right screen edge and comes back,
 * along with its keep-on-top item and its behaviour under a sheet. Hiding and showing take time,
 * so the edge tests start them with a call or a hand-made event and then step the virtual clock
 * and the animator together. Positions are taken from the window's own screen frame, which keeps
 * the checks independent of the display's size.
 */
#include "Animator.h"
#include "Clock.h"
#include "Dispatch.h"
#include "HostView.h"
#include "PMUserPreferences.h"
#include "PliroMac2Window.h"
#include "UITestSupport.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;

namespace {

class AutoHideTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The virtual clock goes in before the window is made, so that the window's timing runs on
        // it. TearDown takes it out last, once the window is gone and queued work has run.
        clock = foundation::VirtualClock::installNew();
        window = PliroMac2Window::create();
        window->makeKeyAndOrderFront();
        screen = window->screenFrame();
    }
    void TearDown() override {
        PMUserPreferences::sharedPreferences()->setValue(QStringLiteral("disablesEdgeWindowAutoHide"), false);
        window->orderOut();
        window.reset();
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }
    // Moves time in frames of 1/60 s, clock first and animator second; one big jump would give an
    // animation a single tick. 0.3 s becomes int(18 + 0.5) = 18 frames.
    void advance(double seconds) {
        const int steps = int(seconds * 60 + 0.5);
        for (int i = 0; i < steps; ++i) {
            clock->advance(1.0 / 60);
            toolkit::Animator::shared().tick();
        }
    }
    void place(double x) { window->setFrame(Rect(x, 100, 380, 450), false); }
    // Sends only the signal; the application's real state does not change.
    void deactivate() { Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive); }
    void enter() {
        QEnterEvent e(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(window->hostView(), &e);
    }
    void leave() {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(window->hostView(), &e);
    }
    // A press on the window's background, a move by (dx, dy) in Qt's y-down terms, a release.
    void drag(double dx, double dy) {
        auto *host = window->hostView();
        // The global point is taken once, before the press: the window moves during the drag, and
        // mapping again later would add that movement to the offset.
        const QPointF local(200, 200), global = host->mapToGlobal(local);
        QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(host, &down);
        QMouseEvent move(QEvent::MouseMove, local, global + QPointF(dx, dy), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(host, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, local, global + QPointF(dx, dy), Qt::LeftButton,
                       Qt::NoButton, {});
        QApplication::sendEvent(host, &up);
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<PliroMac2Window> window;
    Rect screen;
};

} // namespace

// Eight points from the edge is too far, seven is near enough. A hidden window 380 wide ends at x
// = minX - 379, which puts maxX at minX + 1.
TEST_F(AutoHideTest, AtTheEdgeItHidesOnDeactivationLeavingOnePoint) {
    place(screen.minX() + 8);
    deactivate();
    advance(0.3);
    EXPECT_FALSE(window->hasAutoHide());
    EXPECT_EQ(window->frame().x(), screen.minX() + 8);

    place(screen.minX() + 7);
    deactivate();
    // The flag is set as soon as hiding starts, before any time has passed.
    EXPECT_TRUE(window->hasAutoHide());
    advance(0.1);
    EXPECT_LT(window->frame().x(), screen.minX() + 7);
    EXPECT_GT(window->frame().x(), screen.minX() - 379);
    advance(0.2);
    EXPECT_EQ(window->frame().maxX(), screen.minX() + 1);
    EXPECT_TRUE(window->hasAutoHide());

    // The same at the right edge.
    window->showIfHidden();
    advance(0.3);
    // Three points short of the right edge. When shown again the window sits flush with the edge
    // and does not return to this gap.
    place(screen.maxX() - 380 - 3);
    window->hideIfNeeded();
    advance(0.3);
    EXPECT_EQ(window->frame().x(), screen.maxX() - 1);
    window->showIfHidden();
    advance(0.3);
    EXPECT_EQ(window->frame().maxX(), screen.maxX());
    EXPECT_TRUE(window->showingWithHover());
}

// Nothing happens 0.15 s after the pointer enters; by 0.25 s the window is on its way back, and a
// further 0.3 s lets the animation finish.
TEST_F(AutoHideTest, HoverShowsAfterAFifthOfASecondAndReEnteringCancelsTheHide) {
    place(screen.minX());
    window->hideIfNeeded();
    advance(0.3);
    ASSERT_TRUE(window->hasAutoHide());
    enter();
    advance(0.15);
    EXPECT_TRUE(window->hasAutoHide());
    advance(0.1);
    EXPECT_FALSE(window->hasAutoHide());
    advance(0.3);
    EXPECT_EQ(window->frame().x(), screen.minX());
    EXPECT_TRUE(window->showingWithHover());

    leave();
    advance(0.1);
    enter(); // back within 0.2 s: it stays
    advance(0.5);
    EXPECT_FALSE(window->hasAutoHide());
    EXPECT_EQ(window->frame().x(), screen.minX());
    leave();
    advance(0.5);
    EXPECT_TRUE(window->hasAutoHide());
    EXPECT_EQ(window->frame().maxX(), screen.minX() + 1);
}

// From 100 points off, a drag of -95 ends 5 from the edge and snaps to it. The 10 points down in
// Qt's terms lower y from 100 to 90, because frames count y upwards.
TEST_F(AutoHideTest, DraggingSnapsToTheEdgeUnlessThePreferenceSaysNo) {
    place(screen.minX() + 100);
    drag(-95, 10);
    EXPECT_EQ(window->frame().x(), screen.minX());
    EXPECT_EQ(window->frame().y(), 90);
    // Dragged to the edge, it shows by hover: leaving hides it.
    EXPECT_TRUE(window->showingWithHover());
    leave();
    advance(0.5);
    EXPECT_TRUE(window->hasAutoHide());
    uitest::saveTestPicture(window->hostView()->renderImage());

    // Brought back before the preference changes, so that the second half starts with the window
    // in view.
    window->showIfHidden();
    advance(0.3);
    PMUserPreferences::sharedPreferences()->setValue(QStringLiteral("disablesEdgeWindowAutoHide"), true);
    EXPECT_FALSE(window->autoHiddenEnabled());
    place(screen.minX() + 100);
    drag(-95, 0);
    EXPECT_EQ(window->frame().x(), screen.minX() + 5);
    place(screen.minX());
    // With the preference set, neither deactivation nor a direct hideIfNeeded() moves a window
    // that stands right at the edge.
    deactivate();
    window->hideIfNeeded();
    advance(0.3);
    EXPECT_FALSE(window->hasAutoHide());
    EXPECT_EQ(window->frame().x(), screen.minX());
}

// Items are told apart by their object names. Under a sheet, of these three only the close item is
// refused, and closing and miniaturizing do nothing until the sheet ends.
TEST_F(AutoHideTest, KeepOnTopAndTheSheetGuard) {
    QAction keep, close, other;
    keep.setObjectName(QStringLiteral("toggleKeepsOnTop"));
    close.setObjectName(QStringLiteral("performClose"));
    other.setObjectName(QStringLiteral("somethingElse"));
    EXPECT_TRUE(window->validateMenuItem(keep));
    EXPECT_FALSE(keep.isChecked());
    // The action is passed in so that its check mark changes together with the window's level,
    // without another validation.
    window->toggleKeepsOnTop(&keep);
    EXPECT_EQ(window->level(), toolkit::Window::Level::Floating);
    EXPECT_TRUE(keep.isChecked());
    window->toggleKeepsOnTop(&keep);
    EXPECT_EQ(window->level(), toolkit::Window::Level::Normal);
    EXPECT_FALSE(keep.isChecked());

    auto sheet = toolkit::Window::create(Rect(0, 0, 200, 100));
    window->beginSheet(sheet);
    EXPECT_TRUE(window->presentingSheet());
    EXPECT_FALSE(window->validateMenuItem(close));
    EXPECT_TRUE(window->validateMenuItem(keep));
    EXPECT_TRUE(window->validateMenuItem(other));
    window->performClose();
    window->performMiniaturize();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMiniaturized());
    window->endSheet(sheet);
    EXPECT_TRUE(window->validateMenuItem(close));
    window->performClose();
    EXPECT_FALSE(window->isVisible());
}
