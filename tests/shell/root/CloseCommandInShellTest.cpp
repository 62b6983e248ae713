// Ctrl+W as the window system delivers it to a window's own QWindow: every
// window the program lets close closes by its own road (a compose window asks
// before dropping an edited text), and the preferences window's panes follow
// the keyboard.

#include "RootTestSupport.h"

#include "Alert.h"
#include "FakePlayer.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "PMAboutWindowController.h"
#include "PMComposition.h"
#include "PMMainMenu.h"
#include "PMMediaViewerWindow.h"
#include "PMPictureViewerController.h"
#include "PMPreferencePane.h"
#include "PMPreferencesWindowController.h"
#include "PUIVideoPlayerWindow.h"
#include "Player.h"
#include "WindowInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <functional>

namespace {

using foundation::Rect;

// Names the picture after the running test, so two tests can't overwrite each other's files; the
// suffix keeps several pictures of one test apart. With "-question" in a test X of this suite the
// file is test-output/CloseCommand.X-question.png, relative to the working directory. It must be
// called from within a test, because current_test_info() is null outside one. Neither the folder's
// creation nor the save is checked: a picture that can't be written fails nothing.
void savePicture(const QImage &image, const QString &suffix) {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QDir().mkpath(QStringLiteral("test-output"));
    image.save(QStringLiteral("test-output/%1.%2%3.png")
                   .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()), suffix));
}

class CloseCommand : public roottest::RootLive {
protected:
    void SetUp() override {
        RootLive::SetUp();
        // The factory is static state that outlives the fixture, so TearDown has to take it out
        // again. Each call makes a FakePlayer of its own; no two windows share one.
        playback::Player::setFactory([] { return std::make_shared<playback::FakePlayer>(); });
    }
    void TearDown() override {
        // googletest runs TearDown after a failed ASSERT too, so windows that a test left open
        // halfway are closed here and don't count in the next test's lists.
        for (const auto &w : PUIVideoPlayerWindow::playerWindows())
            w->performClose();
        for (const auto &c : PMPictureViewerController::registeredControllers())
            c->close();
        if (auto prefs = delegate->preferencesWindow()) prefs->window()->hide();
        if (auto about = delegate->aboutWindowController()) about->window()->hide();
        // Put back only after the player windows are closed, and before the base class takes down
        // the rest.
        playback::Player::setFactory(nullptr);
        RootLive::TearDown();
    }
    // The key a person presses in the window that has the focus.
    void closeByKeys(const toolkit::Window &window) {
        windowinput::keyInto(window, Qt::Key_W, Qt::ControlModifier);
        settle();
    }
    // The counterpart of closeByKeys() for windows that are plain QWidgets, such as preferences
    // and about. The key goes to the QWindow rather than to the widget, so Qt looks for shortcuts
    // first, as it does with a real key press. windowHandle() is null until the native window
    // exists, so the window must have been shown before.
    static void ctrlKey(QWidget *window, Qt::Key key) {
        // The window a person types into is the active one.
        if (QApplication::activeWindow() != window) {
            window->activateWindow();
            QCoreApplication::processEvents();
        }
        QTest::keyClick(window->windowHandle(), key, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    // Opens a compose window with Ctrl+N in the main window and returns it as the key window, or
    // null if the number of compose windows did not grow by exactly one. The new window is taken
    // from the end of the list.
    std::shared_ptr<KQComposeWindow> composeByKeys() {
        delegate->window()->makeKeyAndOrderFront();
        const size_t before = KQComposeWindow::composeWindows().size();
        windowinput::keyInto(*delegate->window(), Qt::Key_N, Qt::ControlModifier);
        settle();
        const auto all = KQComposeWindow::composeWindows();
        EXPECT_EQ(all.size(), before + 1);
        // ASSERT can't be used in a function that returns a value, so the early return stands in
        // for it; callers check the pointer with their own ASSERT.
        if (all.size() != before + 1) return nullptr;
        auto window = all.back();
        window->makeKeyAndOrderFront();
        settle();
        return window;
    }
    // Null both when no sheet is attached and when the sheet belongs to no alert, so one ASSERT on
    // the result covers the two cases.
    std::shared_ptr<toolkit::Alert> discardQuestion(const KQComposeWindow &window) {
        auto sheet = window.attachedSheet();
        return sheet ? toolkit::Alert::alertOfWindow(*sheet) : nullptr;
    }
};

TEST_F(CloseCommand, TheMainMenuListsCloseWithCtrlW) {
    QAction *close = PMMainMenu::shared().itemForAction(QStringLiteral("performClose"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    EXPECT_EQ(close->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_W));
}

TEST_F(CloseCommand, AComposeWindowClosesAtOnceWhenCleanAndAsksFirstWhenEdited) {
    first = addNamedAccount(uid, "pliro_demo");
    showMainWindow();

    // Nothing typed: gone at once, no question.
    auto clean = composeByKeys();
    ASSERT_TRUE(clean);
    // Fetched before the close, so its state can be read afterwards without going through the
    // window's controller.
    auto cleanComposition = clean->controller()->composition();
    closeByKeys(*clean);
    // Three separate signs of a plain close: no sheet came up, the composition is finished, and
    // the window has left the screen.
    EXPECT_FALSE(clean->attachedSheet());
    EXPECT_TRUE(cleanComposition->isClosed());
    EXPECT_FALSE(clean->isVisible());

    // A draft: the discard question; Cancel keeps the draft, Discard drops it.
    auto edited = composeByKeys();
    ASSERT_TRUE(edited);
    auto composition = edited->controller()->composition();
    windowinput::typeInto(*edited, QStringLiteral("a draft"));
    closeByKeys(*edited);
    auto question = discardQuestion(*edited);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->messageText(),
              QStringLiteral("Are you sure you want to discard this unsaved message?"));
    edited->attachedSheet()->hostView()->prepareForComposition();
    savePicture(edited->hostView()->renderImage(), QStringLiteral("-window"));
    savePicture(edited->attachedSheet()->hostView()->renderImage(), QStringLiteral("-question"));
    // AlternateReturn is the Cancel of this question and DefaultReturn the Discard. The pointer is
    // moved away here, so question must not be read again until the second Ctrl+W assigns it anew.
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(question), toolkit::Alert::AlternateReturn));
    settle();
    EXPECT_FALSE(composition->isClosed());
    EXPECT_TRUE(edited->isVisible());
    EXPECT_EQ(edited->controller()->textToPost(), QStringLiteral("a draft"));

    edited->makeKeyAndOrderFront();
    // The same draft is closed a second time: the earlier Cancel must not be remembered, and the
    // question has to come up again.
    closeByKeys(*edited);
    question = discardQuestion(*edited);
    ASSERT_TRUE(question);
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(question), toolkit::Alert::DefaultReturn));
    settle();
    EXPECT_TRUE(composition->isClosed());
    EXPECT_FALSE(edited->isVisible());
    // Queued work runs before the server is looked at. Without this, an empty request list could
    // just mean that a send had not gone out yet.
    foundation::dispatch::drainForTests(5);
    EXPECT_TRUE(server.requestsTo("statuses/update.json").empty()) << "nothing is sent";
}

TEST_F(CloseCommand, ThePreferencesWindowsPanesFollowTheKeysAndCtrlWClosesItAndTheAboutWindow) {
    first = addNamedAccount(uid, "pliro_demo");
    showMainWindow();
    delegate->window()->makeKeyAndOrderFront();
    windowinput::keyInto(*delegate->window(), Qt::Key_Comma, Qt::ControlModifier);
    auto prefs = delegate->preferencesWindow();
    ASSERT_TRUE(prefs->isVisible());
    // The table of steps below counts from pane 0, so a different starting pane would make its
    // expected numbers wrong.
    ASSERT_EQ(prefs->selectedIndex(), 0);
    QWidget *window = prefs->window();
    auto stack = window->findChild<QStackedWidget *>();
    ASSERT_TRUE(stack);

    // Next and previous pane, round both ends.
    const struct {
        // Each step starts from the pane the one before it left: 0, then 1, 0, 4, 0, 1. Page Up
        // from 0 gives 4 because there are five panes, so adding or removing a pane changes that
        // number. The last step has to end on pane 1, the Account pane, whose list is used further
        // down.
        Qt::Key key;
        int pane;
    } steps[] = {{Qt::Key_PageDown, 1},
                 {Qt::Key_PageUp, 0},
                 {Qt::Key_PageUp, 4},
                 {Qt::Key_PageDown, 0},
                 {Qt::Key_PageDown, 1}};
    for (const auto &step : steps) {
        ctrlKey(window, step.key);
        // ASSERT rather than EXPECT, since after one wrong pane each later expectation would be
        // off as well.
        ASSERT_EQ(prefs->selectedIndex(), step.pane);
        EXPECT_EQ(stack->currentWidget(), prefs->viewControllers()[size_t(step.pane)]->view());
        // The toolbar's actions are indexed by pane number, which holds only while nothing else is
        // put in front of or between them.
        EXPECT_TRUE(prefs->toolbar()->actions()[step.pane]->isChecked());
    }
    savePicture(window->grab().toImage(), QStringLiteral("-account-by-keys"));

    // From the Account pane's list, Tab reaches the toolbar's buttons (it does not walk
    // the list's cells); Space presses the one with the focus.
    auto *accounts = stack->currentWidget()->findChild<QAbstractItemView *>();
    ASSERT_TRUE(accounts);
    // visualRect() answers in viewport coordinates, so the click goes to the viewport and not to
    // the list itself. It gives the list the focus from which Tab starts.
    QTest::mouseClick(accounts->viewport(), Qt::LeftButton, {},
                      accounts->visualRect(accounts->model()->index(0, 0)).center());
    ASSERT_EQ(QApplication::focusWidget(), accounts);
    QWidget *filters = prefs->toolbar()->widgetForAction(prefs->toolbar()->actions()[2]);
    ASSERT_TRUE(filters);
    // The limit of 60 keeps a focus chain that never reaches the button from looping for ever; the
    // ASSERT below then reports it.
    for (int i = 0; i < 60 && QApplication::focusWidget() != filters; ++i) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), filters);
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(prefs->selectedIndex(), 2);

    ctrlKey(window, Qt::Key_W);
    EXPECT_FALSE(prefs->isVisible());

    // The about window from the application menu; Ctrl+W closes it too.
    QAction *aboutItem = PMMainMenu::shared().itemForAction(QStringLiteral("openAboutWindow"));
    ASSERT_TRUE(aboutItem);
    aboutItem->trigger();
    auto about = delegate->aboutWindowController();
    ASSERT_TRUE(about);
    ASSERT_TRUE(about->window()->isVisible());
    ctrlKey(about->window(), Qt::Key_W);
    EXPECT_FALSE(about->window()->isVisible());
    // Escape closes it as every other small window.
    aboutItem->trigger();
    ASSERT_TRUE(about->window()->isVisible());
    // The same activation as in ctrlKey(), written out because that helper adds Ctrl to its key
    // and Escape goes without it.
    if (QApplication::activeWindow() != about->window()) {
        about->window()->activateWindow();
        QCoreApplication::processEvents();
    }
    QTest::keyClick(about->window()->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(about->window()->isVisible());
}

TEST_F(CloseCommand, SatelliteViewerPlayerAndMainWindowsCloseByTheirOwnRoads) {
    first = addNamedAccount(uid, "pliro_demo");
    showMainWindow();
    auto main = delegate->window();
    // Each case opens one window and tells whether it still counts as open. For the first three
    // that means a list that is not empty, so no second window of the same kind may be around; for
    // the main window it means being visible.
    const struct {
        const char *name;
        std::function<std::shared_ptr<toolkit::Window>()> open;
        std::function<bool()> stillOpen;
    } cases[] = {
        {"satellite window",
         [&]() -> std::shared_ptr<toolkit::Window> {
             main->makeKeyAndOrderFront();
             // "Open In New Window" by its keys.
             windowinput::keyInto(*main, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
             settle();
             const auto all = PMSatelliteWindow::satelliteWindows();
             return all.empty() ? nullptr : all.front();
         },
         [] { return !PMSatelliteWindow::satelliteWindows().empty(); }},
        {"picture viewer",
         [&]() -> std::shared_ptr<toolkit::Window> {
             auto viewer = PMPictureViewerController::controllerForImageURL(
                 QString::fromStdString(server.baseUrl() + "/nothing-here.jpg"), nullptr);
             if (!viewer) return nullptr;
             viewer->startMediaLoading();
             settle();
             return viewer->viewerWindow();
         },
         [] { return !PMMediaViewerWindow::mediaViewerWindows().empty(); }},
        {"video player",
         [&]() -> std::shared_ptr<toolkit::Window> {
             auto player = PUIVideoPlayerWindow::initWithURL(QStringLiteral("http://media.example/clip.mp4"),
                                                             QStringLiteral("A clip"));
             player->makeKeyAndOrderFront();
             settle();
             return player;
         },
         [] { return !PUIVideoPlayerWindow::playerWindows().empty(); }},
        // Closing the main window only hides it.
        {"main window",
         [&]() -> std::shared_ptr<toolkit::Window> {
             // This case stands last, so no other one runs after the main window has been hidden.
             main->makeKeyAndOrderFront();
             settle();
             return main;
         },
         [&] { return main->isVisible(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = c.open();
        // A null from open() ends the whole test here, and the trace above names the case.
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->isVisible());
        ASSERT_TRUE(c.stillOpen());
        // If the window system has not made the window key, the activation is reported to it by
        // hand, so that the key press finds it active.
        if (!window->isKeyWindow()) window->widgetActivationChanged(true);
        closeByKeys(*window);
        // stillOpen() was seen to be true before the key, so false here is a real change and not a
        // list that was empty all along.
        EXPECT_FALSE(c.stillOpen());
        // The shared pointer keeps the window object alive after it has left its list, which is
        // why it can still be asked.
        EXPECT_FALSE(window->isVisible());
    }
}

} // namespace
