// Writing from the main window as a person does: the side bar's compose
// button, keys into the compose window, Send, and the status on top of the
// Timeline column; the menu's Send item follows the compose window.

#include "RootTestSupport.h"

#include "Button.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "KQComposerButton.h"
#include "KQPullToRefreshTableView.h"
#include "KQStatusCell.h"
#include "PMAccountTimelineViewController.h"
#include "PMComposition.h"
#include "PMMainMenu.h"
#include "PMSideBarView.h"
#include "PMStatusAvatarView.h"
#include "PUIActionDispatcher.h"
#include "PliroBaseStatus.h"
#include "PliroTimelineStream.h"
#include "UITestSupport.h"
#include "WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>

namespace {

using foundation::Rect;

class ComposeInShell : public roottest::RootLive {
protected:
    void SetUp() override {
        RootLive::SetUp();
        // Comes after the base SetUp, so that nothing set there replaces it, and before a test
        // shows the main window with its first screen.
        PMScreenMakers::resetForTests(); // the real Timeline screen
    }
    // Clicks the middle of a view through the window's host widget. The view's coordinates grow
    // upwards and Qt's grow downwards, so y is turned over: in a host 600 high, a view centred at
    // 580 is clicked at 20.
    static void clickIn(toolkit::Window &window, const toolkit::View &view) {
        const Rect r = view.convertRectToView(view.bounds(), nullptr);
        QTest::mouseClick(window.hostView(), Qt::LeftButton, {},
                          QPoint(int(r.midX()), int(window.hostView()->height() - r.midY())));
    }
};

TEST_F(ComposeInShell, SideBarComposeTypeSendAndTheStatusTopsTheTimeline) {
    first = addNamedAccount(uid, "pliro_demo");
    auto root = showMainWindow();
    auto main = delegate->window();
    ASSERT_TRUE(main->isKeyWindow());
    auto timeline =
        std::dynamic_pointer_cast<PMAccountTimelineViewController>(root->firstColumn()->rootViewController());
    // The cast gives null if some other screen stands in the first column, so this also proves
    // that the real Timeline was made.
    ASSERT_TRUE(timeline);

    clickIn(*main, *root->sideBar()->composeButton());
    ASSERT_EQ(KQComposeWindow::composeWindows().size(), 1u);
    auto window = KQComposeWindow::composeWindows().front();
    auto controller = window->controller();
    ASSERT_TRUE(controller);
    auto composition = controller->composition();
    EXPECT_EQ(controller->selectedAccount(), first);
    // Tells the compose window by hand that it is active, before the menu's Send item is asked
    // about it.
    window->widgetActivationChanged(true);
    settle();

    QAction *send = PMMainMenu::shared().itemForAction(QStringLiteral("post"));
    ASSERT_TRUE(send);
    EXPECT_EQ(send->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    // validate() is asked at three moments: before typing, with text, and after the window has
    // closed. Only the middle one may say yes.
    EXPECT_FALSE(PUIActionDispatcher::validate(*send)) << "nothing typed";
    windowinput::typeInto(*window, QStringLiteral(" From the side bar "));
    EXPECT_TRUE(PUIActionDispatcher::validate(*send));

    clickIn(*window, *window->postButton());
    ASSERT_TRUE(servicetest::waitFor([&] { return !server.requestsTo("statuses/update.json").empty(); }));
    // The text was typed with a space at either end and has to reach the server without them.
    // Reading element 0 relies on the wait above, which ends only once a request is there.
    EXPECT_EQ(server.requestsTo("statuses/update.json")[0].formValue("status").value_or(""),
              "From the side bar");
    advance(0.25); // the fade
    // The queue is drained inside the condition, so that the server's answer can be handled while
    // waiting and the composition can close.
    ASSERT_TRUE(servicetest::waitFor([&] {
        foundation::dispatch::drainForTests(1);
        return composition->isClosed();
    }));
    EXPECT_FALSE(window->isVisible());
    // The Timeline column shows it on top.
    auto stream = first->timelineStream();
    // The order of the conditions matters: front() may be called only once the list is known not
    // to be empty.
    ASSERT_TRUE(servicetest::waitFor([&] {
        return !stream->isLoadingNewer() && !stream->statuses()->empty() &&
               stream->statuses()->front()->text() == QStringLiteral("From the side bar");
    }));
    settle();
    ASSERT_FALSE(timeline->shownStatuses().empty());
    // The loop above looked at the stream; this looks at what the column shows, which could lag
    // behind it.
    EXPECT_EQ(timeline->shownStatuses().front()->text(), QStringLiteral("From the side bar"));
    EXPECT_FALSE(PUIActionDispatcher::validate(*send)) << "no compose window";
}

// Chooses a line of the next menu that opens, by its keys, inside the menu's own loop.
void chooseInNextMenu(const QString &text, int triesLeft = 2000) {
    // Has to be called before the menu opens, because an open menu runs its own loop and the
    // caller gets no turn until it closes. The timer fires within that loop. Text and counter are
    // captured by value, as the caller has returned by then.
    QTimer::singleShot(1, qApp, [text, triesLeft] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            // Looks again about every millisecond, up to 2000 more times, so a menu that never
            // opens ends in a failure and not in a hang.
            if (triesLeft > 0)
                chooseInNextMenu(text, triesLeft - 1);
            else
                ADD_FAILURE() << "no menu opened";
            return;
        }
        for (QAction *a : menu->actions())
            if (a->text() == text && a->isEnabled()) {
                menu->setActiveAction(a);
                // Return as the popup's window receives it.
                QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
                return;
            }
        ADD_FAILURE() << "no line " << text.toStdString();
        // Closing the menu ends its loop; otherwise the test would never get back from the click
        // that opened it.
        menu->close();
    });
}

// Whichever road opens it, a new compose window takes the keys typed right away,
// without a click into its text first.
TEST_F(ComposeInShell, ANewComposeWindowTakesKeysTypedAtOnceFromEveryCreator) {
    first = addNamedAccount(uid, "pliro_demo");
    first->setSuperpowerToken(
        servicetest::q(server.issueToken(uid, true))); // the user menu offers Direct Message
    auto root = showMainWindow();
    auto main = delegate->window();
    auto timeline =
        std::dynamic_pointer_cast<PMAccountTimelineViewController>(root->firstColumn()->rootViewController());
    ASSERT_TRUE(timeline);
    auto stream = first->timelineStream();
    // Waits until the table has a cell for row 0 and not just until the statuses are loaded, since
    // two of the creators work on that row.
    ASSERT_TRUE(servicetest::waitFor([&] {
        settle();
        return !stream->isLoadingNewer() && !stream->statuses()->empty() && timeline->tableView() &&
               timeline->tableView()->cellForRow(toolkit::IndexPath(0, 0));
    }));
    settle();
    // Looked up afresh by each creator instead of being kept, so that a cell the table has since
    // replaced is not clicked.
    auto firstRow = [&] {
        return std::dynamic_pointer_cast<KQStatusCell>(
            timeline->tableView()->cellForRow(toolkit::IndexPath(0, 0)));
    };
    // open returns nothing, so ASSERT works inside the lambdas. A failure there ends just the
    // lambda; the count of compose windows after it then stops the test.
    struct Creator {
        const char *name;
        std::function<void()> open;
    };
    const Creator creators[] = {
        {"the side bar's pencil", [&] { windowinput::click(*root->sideBar()->composeButton()); }},
        {"Ctrl+N", [&] { windowinput::keyInto(*main, Qt::Key_N, Qt::ControlModifier); }},
        {"a row's reply button",
         [&] {
             auto row = firstRow();
             ASSERT_TRUE(row);
             // The pointer goes over the row and then over the button before the press, as a
             // person's would.
             windowinput::hover(*row);
             settle();
             windowinput::hover(*row->replyButton());
             windowinput::click(*row->replyButton());
         }},
        {"the user menu's Direct Message",
         [&] {
             auto row = firstRow();
             ASSERT_TRUE(row);
             // Set up before the right click, because that click doesn't return until the menu has
             // been answered.
             chooseInNextMenu(QStringLiteral("Direct Message"));
             windowinput::clickHostAt(main->hostView(), windowinput::hostPoint(*row->avatar()), {},
                                      Qt::RightButton);
         }},
    };
    // Overwritten on each pass, so the order of the creators decides which window is in the saved
    // picture.
    QImage shot;
    for (const auto &c : creators) {
        SCOPED_TRACE(c.name);
        // With the windows of the pass before gone, a count of one proves that this creator opened
        // a window, and front() is that window.
        closeComposeWindows();
        main->makeKeyAndOrderFront();
        settle();
        c.open();
        settle();
        ASSERT_EQ(KQComposeWindow::composeWindows().size(), 1u);
        auto window = KQComposeWindow::composeWindows().front();
        windowinput::typeInto(*window, QStringLiteral("typed at once"));
        // Looks for the typed words within the text instead of comparing the whole, which leaves
        // room for text that a window starts out with, such as a reply's.
        EXPECT_TRUE(window->textView()->text().contains(QStringLiteral("typed at once")))
            << window->textView()->text().toStdString();
        shot = window->hostView()->renderImage();
    }
    uitest::saveTestPicture(shot); // the last, a direct message with its recipient
    windowinput::hideToolTips();
}

} // namespace
