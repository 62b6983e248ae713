// Writing from the main window as a person does: the side bar's compose
// button, keys into the compose window, Send, and the status on top of the
// Timeline column; the menu's Send item follows the compose window.

#include "RootTestSupport.h"

#include "Button.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "KQComposerButton.h"
#include "PMAccountTimelineViewController.h"
#include "PMComposition.h"
#include "PMMainMenu.h"
#include "PMSideBarView.h"
#include "PUIActionDispatcher.h"
#include "PliroBaseStatus.h"
#include "PliroTimelineStream.h"

#include <QAction>
#include <QTest>
#include <QTextEdit>

namespace {

using foundation::Rect;

class ComposeInShell : public roottest::RootLive {
protected:
    void SetUp() override {
        RootLive::SetUp();
        PMScreenMakers::resetForTests(); // the real Timeline screen
    }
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
    ASSERT_TRUE(timeline);

    clickIn(*main, *root->sideBar()->composeButton());
    ASSERT_EQ(KQComposeWindow::composeWindows().size(), 1u);
    auto window = KQComposeWindow::composeWindows().front();
    auto controller = window->controller();
    ASSERT_TRUE(controller);
    auto composition = controller->composition();
    EXPECT_EQ(controller->selectedAccount(), first);
    window->widgetActivationChanged(true);
    settle();

    QAction *send = PMMainMenu::shared().itemForAction(QStringLiteral("post"));
    ASSERT_TRUE(send);
    EXPECT_EQ(send->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_FALSE(PUIActionDispatcher::validate(*send)) << "nothing typed";
    QTest::keyClicks(window->textView()->textEdit(), QStringLiteral(" From the side bar "));
    EXPECT_TRUE(PUIActionDispatcher::validate(*send));

    clickIn(*window, *window->postButton());
    ASSERT_TRUE(servicetest::waitFor([&] { return !server.requestsTo("statuses/update.json").empty(); }));
    EXPECT_EQ(server.requestsTo("statuses/update.json")[0].formValue("status").value_or(""),
              "From the side bar");
    advance(0.25); // the fade
    ASSERT_TRUE(servicetest::waitFor([&] {
        foundation::dispatch::drainForTests(1);
        return composition->isClosed();
    }));
    EXPECT_FALSE(window->isVisible());
    // The Timeline column shows it on top.
    auto stream = first->timelineStream();
    ASSERT_TRUE(servicetest::waitFor([&] {
        return !stream->isLoadingNewer() && !stream->statuses()->empty() &&
               stream->statuses()->front()->text() == QStringLiteral("From the side bar");
    }));
    settle();
    ASSERT_FALSE(timeline->shownStatuses().empty());
    EXPECT_EQ(timeline->shownStatuses().front()->text(), QStringLiteral("From the side bar"));
    EXPECT_FALSE(PUIActionDispatcher::validate(*send)) << "no compose window";
}

} // namespace
