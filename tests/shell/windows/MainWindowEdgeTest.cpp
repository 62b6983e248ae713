#include "../ShellTestSupport.h"

#include "Animator.h"
#include "UITestSupport.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>

using foundation::Rect;
using namespace shelltest;

namespace {
class MainWindowEdge : public ShellLive {
protected:
    void advance(double seconds) {
        const int steps = int(seconds * 60 + 0.5);
        for (int i = 0; i < steps; ++i) {
            clock->advance(1.0 / 60);
            toolkit::Animator::shared().tick();
        }
    }
};
} // namespace

TEST_F(MainWindowEdge, SnapsHidesComesBackAndKeepsItsFrame) {
    addAccount(uid);
    delegate->root = std::make_shared<TestRoot>();
    delegate->showMainWindow();
    auto window = delegate->window();
    ASSERT_TRUE(window);
    const Rect screen = window->screenFrame();
    window->setFrame(Rect(screen.minX() + 60, 80, 380, 450), false);

    // Dragged by its background to within a few points of the left edge: it snaps there.
    auto *host = window->hostView();
    const QPointF local(200, 200), global = host->mapToGlobal(local);
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(host, &down);
    QMouseEvent move(QEvent::MouseMove, local, global + QPointF(-57, 0), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(host, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, local, global + QPointF(-57, 0), Qt::LeftButton, Qt::NoButton,
                   {});
    QApplication::sendEvent(host, &up);
    EXPECT_EQ(window->frame().x(), screen.minX());

    // Another program comes front: a one-point strip stays.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    advance(0.3);
    EXPECT_EQ(window->frame().maxX(), screen.minX() + 1);
    EXPECT_TRUE(window->hasAutoHide());

    // A second start without a URL brings it back.
    delegate->handleInstanceRecords({QStringLiteral("activate")});
    advance(0.3);
    EXPECT_EQ(window->frame().x(), screen.minX());
    EXPECT_FALSE(window->hasAutoHide());

    // Away again, then the pointer over the strip: back 0.2 s later.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    advance(0.3);
    ASSERT_TRUE(window->hasAutoHide());
    QEnterEvent enter(QPointF(0, 100), QPointF(0, 100), QPointF(0, 100));
    QApplication::sendEvent(host, &enter);
    advance(0.19);
    EXPECT_TRUE(window->hasAutoHide());
    advance(0.3);
    EXPECT_EQ(window->frame().x(), screen.minX());
    uitest::saveTestPicture(host->renderImage());

    // Quit and start: the same frame.
    const Rect kept = window->frame();
    delegate->saveState();
    EXPECT_EQ(PliroMac2Window::initialFrame(), kept);
    auto again = PliroMac2Window::create();
    EXPECT_EQ(again->frame(), kept);
}
