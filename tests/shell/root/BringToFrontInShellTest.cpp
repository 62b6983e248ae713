// A minimized window comes back when the program brings it to the front: the main
// window through a second start, a user URL and a row of the status menu; a
// satellite window through the notification its screen answers; Preferences
// through its command; a picture viewer opened again.

#include "RootTestSupport.h"

#include "KQNotificationManager.h"
#include "PMMediaViewerWindow.h"
#include "PMPictureViewerController.h"
#include "PMPreferencesWindowController.h"
#include "WindowInput.h"

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace {

using toolkit::IndexPath;

// Minimizes the program's windows, takes a route that should bring each one back, and checks that
// it returned. One test repeats this for the main window over three routes; the other goes through
// a satellite window, Preferences and a picture viewer in turn. Each round first asserts that the
// window really is minimized, since otherwise a window that never went down would pass. Events are
// processed between the steps so that state changes can arrive. The state is read from both the
// widget and its native window, and either one is enough to count as minimized.
bool minimized(QWidget *w) {
    return w->isMinimized() ||
           (w->windowHandle() && w->windowHandle()->windowStates().testFlag(Qt::WindowMinimized));
}

// The file name joins suite, test and suffix, as in
// BringToFront.SatellitesPreferencesAndViewersComeBackToo-preferences.png, under the working
// directory. It needs a running test for those names, and a failed save does not fail the test.
void savePicture(QWidget *w, const char *suffix) {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QDir().mkpath(QStringLiteral("test-output"));
    w->grab().toImage().save(QStringLiteral("test-output/%1.%2-%3.png")
                                 .arg(QString::fromUtf8(info->test_suite_name()),
                                      QString::fromUtf8(info->name()), QString::fromUtf8(suffix)));
}

class BringToFront : public roottest::RootLive {
protected:
    // Runs even when an assertion ended the test early, so viewers and Preferences do not stay
    // open into the next one.
    void TearDown() override {
        for (const auto &c : PMPictureViewerController::registeredControllers())
            c->close();
        if (auto prefs = delegate->preferencesWindow()) prefs->window()->hide();
        RootLive::TearDown();
    }
};

} // namespace

TEST_F(BringToFront, AMinimizedMainWindowComesBackByEveryRoadThatShowsIt) {
    first = addNamedAccount(uid, "pliro_demo");
    showMainWindow();
    auto main = delegate->window();
    // The first two routes enter through the same call and differ only in the record passed: a
    // bare word or a user URL.
    const struct {
        const char *name;
        std::function<void()> road;
    } roads[] = {
        {"second-start", [&] { delegate->handleInstanceRecords({QStringLiteral("activate")}); }},
        {"user-url",
         [&] { delegate->handleInstanceRecords({QStringLiteral("pliromac://user?name=Alice_Chen")}); }},
        {"status-menu-row",
         [&] { KQNotificationManager::sharedNotificationManager().routeClickAtIndexPath(IndexPath(0, 1)); }},
    };
    for (const auto &r : roads) {
        // Adds the route's name to any failure in this pass, as all three share the same checks.
        SCOPED_TRACE(r.name);
        main->miniaturize();
        settle();
        ASSERT_TRUE(minimized(main->widget()));
        r.road();
        settle();
        EXPECT_FALSE(minimized(main->widget()));
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(main->isKeyWindow());
        savePicture(main->widget(), r.name);
    }
}

TEST_F(BringToFront, SatellitesPreferencesAndViewersComeBackToo) {
    first = addNamedAccount(uid, "pliro_demo");
    auto root = showMainWindow();
    auto main = delegate->window();

    // A satellite window whose screen answers mentions.
    auto screen = std::make_shared<roottest::RowScreen>(first, 1);
    // Must match the type of the notification sent below, since that is how the screen is found.
    screen->types = {1};
    root->firstColumn()->openViewControllerInSatelliteWindow(screen);
    settle();
    const auto satellites = PMSatelliteWindow::satelliteWindows();
    ASSERT_EQ(satellites.size(), 1u);
    auto satellite = satellites.front();
    satellite->miniaturize();
    settle();
    ASSERT_TRUE(minimized(satellite->widget()));
    // Sent to the main window's root controller, yet it is the satellite that must come up and
    // become the key window.
    root->userActivatedNotificationWithType(1, first, {});
    settle();
    EXPECT_FALSE(minimized(satellite->widget()));
    EXPECT_TRUE(satellite->isKeyWindow());
    satellite->close();
    settle();

    // Preferences, minimized, and its command again.
    main->makeKeyAndOrderFront();
    windowinput::keyInto(*main, Qt::Key_Comma, Qt::ControlModifier);
    auto prefs = delegate->preferencesWindow();
    ASSERT_TRUE(prefs && prefs->isVisible());
    prefs->window()->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(minimized(prefs->window()));
    // The shortcut is typed into the main window, so that window is brought forward again before
    // the command is repeated.
    main->makeKeyAndOrderFront();
    windowinput::keyInto(*main, Qt::Key_Comma, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(minimized(prefs->window()));
    EXPECT_TRUE(prefs->window()->isVisible());
    savePicture(prefs->window(), "preferences");
    prefs->window()->hide();

    // A picture viewer, minimized, then the same picture opened again.
    const QString url = QString::fromStdString(server.baseUrl() + "/nothing-here.jpg");
    auto viewer = PMPictureViewerController::controllerForImageURL(url, nullptr);
    ASSERT_TRUE(viewer);
    viewer->startMediaLoading();
    settle();
    auto window = viewer->viewerWindow();
    window->miniaturize();
    settle();
    ASSERT_TRUE(minimized(window->widget()));
    auto again = PMPictureViewerController::controllerForImageURL(url, nullptr);
    // The same URL has to give back the same controller; a new one would bring a window that had
    // never been minimized, and the checks below would prove nothing.
    ASSERT_EQ(again, viewer);
    again->startMediaLoading();
    settle();
    // Asks the controller for its window again, so the checks apply to the one it shows now.
    auto shown = again->viewerWindow();
    EXPECT_FALSE(minimized(shown->widget()));
    EXPECT_TRUE(shown->isVisible());
}
