/*
 * Checks the avatar of the compose window: when it opens an account menu, what choosing there
 * changes, and what it draws. Accounts get plain red or green pictures, so a single pixel of the
 * rendered window tells whose avatar is shown. Accounts are added to the shared application
 * object, then a composition is opened as a document and its window controller is used for the
 * checks. The account that sends and the account selected in the window are separate values, and
 * the tests follow both. Pictures of recipients are downloaded, so they appear only after the
 * event loop has run.
 */
#include "KQComposeAvatarView.h"

#include "../../API/ServiceTestSupport.h"
#include "Clock.h"
#include "Dispatch.h"
#include "DocumentController.h"
#include "HostView.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "PMComposition.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroUser.h"
#include "PopupMenus.h"
#include "SandboxSuite.h"
#include "UITestSupport.h"
#include "WindowInput.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// One solid colour lets a pixel check survive scaling of the picture. The ids must differ to keep
// the accounts apart.
std::shared_ptr<PliroAccount> accountWithPicture(QColor colour, uint64_t id) {
    auto account = std::make_shared<PliroAccount>();
    auto user = std::make_shared<PliroUser>();
    user->setUserID(id);
    account->setUser(user);
    QImage picture(100, 100, QImage::Format_ARGB32);
    picture.fill(colour);
    account->setProfileImage(picture);
    return account;
}

class ComposeAvatarTest : public testsupport::SandboxSuite {
protected:
    // The shared object outlives a single test, so it is reset here as well as at the end. Each
    // test then adds just the accounts it needs.
    void SetUp() override {
        SandboxSuite::SetUp();
        Pliro::resetSharedForTests();
        first = accountWithPicture(Qt::red, 11);
        second = accountWithPicture(Qt::green, 12);
    }
    void TearDown() override {
        // Loops over a copy, because closing a document may take it out of the controller's own
        // list during the loop.
        for (const auto &d : std::vector(toolkit::DocumentController::sharedDocumentController().documents()))
            d->close();
        // Work queued by the closing windows runs before the shared object they may use is reset.
        foundation::dispatch::drainForTests(5);
        Pliro::resetSharedForTests();
    }
    // The order fixes the indices used below: the red account is 0 and the green one 1.
    void addAccounts(int n) {
        if (n >= 1) Pliro::sharedPliro()->addAccountPostsNotification(first, false);
        if (n >= 2) Pliro::sharedPliro()->addAccountPostsNotification(second, false);
    }
    // `settle`: let queued work run (a recipient's avatar may then have arrived).
    std::shared_ptr<KQComposeWindowController> open(const std::shared_ptr<PliroUser> &recipient = nullptr,
                                                    bool settle = true) {
        auto c = PMComposition::create();
        if (recipient) {
            // The recipient is set before the window is made, so the window starts out as a direct
            // message.
            c->setType(3);
            c->setDirectMessageUser(recipient);
        }
        // Registering the document is also what lets TearDown find and close it.
        toolkit::DocumentController::sharedDocumentController().addDocument(c);
        c->makeWindowControllers();
        c->showWindows();
        if (settle) foundation::dispatch::drainForTests(5);
        return c->controller();
    }
    QImage picture(KQComposeWindow &w) {
        w.hostView()->prepareForComposition();
        return w.hostView()->renderImage();
    }
    std::shared_ptr<PliroAccount> first, second;
};

TEST_F(ComposeAvatarTest, MenuNeedsTwoAccountsAndNoRecipient) {
    addAccounts(1);
    auto one = open();
    EXPECT_FALSE(one->composeWindow()->avatarView()->opensMenu());
    // The second account comes in after the first window was opened, and the menu is then checked
    // on a new window.
    Pliro::sharedPliro()->addAccountPostsNotification(second, false);
    auto two = open();
    auto avatar = two->composeWindow()->avatarView();
    EXPECT_TRUE(avatar->opensMenu());
    EXPECT_EQ(avatar->menuLocation(), foundation::Point((50 - 92) / 2.0, 51));
    auto menu = avatar->defaultMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    // Each item carries its account's index, here 1 for the second.
    EXPECT_EQ(menu->actions()[1]->data().toLongLong(), 1);
    EXPECT_FALSE(menu->actions()[1]->icon().isNull());
    // Two accounts are present by now, so it is the recipient alone that rules the menu out.
    auto dm = open(std::make_shared<PliroUser>());
    EXPECT_FALSE(dm->composeWindow()->avatarView()->opensMenu());
}

TEST_F(ComposeAvatarTest, ChoosingAnAccountSetsTheSendingAccount) {
    addAccounts(2);
    auto c = open();
    // Fixes the starting point, so that the change to the second account can be seen.
    c->setAccount(first);
    EXPECT_EQ(c->composeWindow()->selectedAccountIndex(), 0);
    auto menu = c->composeWindow()->avatarView()->defaultMenu();
    menu->actions()[1]->trigger();
    EXPECT_EQ(c->account(), second);
    // A choice from the menu moves both values, the sending account and the selection.
    EXPECT_EQ(c->selectedAccount(), second);
    // The keyboard moves the selection only.
    c->selectNextAccount();
    // From the last account the selection wraps round to the first.
    EXPECT_EQ(c->selectedAccount(), first);
    EXPECT_EQ(c->account(), second);
    const QImage shot = picture(*c->composeWindow());
    // Red although the sending account is the green one: the avatar follows the selection.
    EXPECT_TRUE(uitest::near(uitest::pixelUp(shot, 35, 134 - 35), QColor(Qt::red), 8));
    uitest::saveTestPicture(shot);
}

TEST_F(ComposeAvatarTest, ThePressedAvatarsMenuShowsEachAccountAtFiftyPoints) {
    addAccounts(2);
    auto c = open();
    c->setAccount(first);
    auto window = c->composeWindow();
    window->makeKeyAndOrderFront();
    QCoreApplication::processEvents();
    int redRows = 0;
    // Stays 1 if the menu never opens, so the division at the end is still valid.
    qreal ratio = 1;
    // Has to be in place before the click, as the closure runs when the menu opens. The closure
    // must also choose an item, which closes the menu again.
    popupmenus::NextMenu watch([&](QMenu &menu) {
        const QList<QAction *> items = menu.actions();
        ASSERT_EQ(items.size(), 2);
        EXPECT_TRUE(items[0]->text().isEmpty());
        const QImage shot = menu.grab().toImage();
        uitest::saveTestPicture(shot);
        // The grabbed image is in device pixels while the item geometry is in points; the ratio
        // converts between them.
        ratio = shot.devicePixelRatio();
        // The first item's avatar, down the middle of where it lies.
        const QRect item = menu.actionGeometry(items[0]);
        EXPECT_GE(item.height(), 50);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < int(item.width() * ratio); ++x)
                if (uitest::near(shot.pixelColor(x, y), QColor(Qt::red), 24)) {
                    // A row counts once, at its first red pixel. The other avatar is green, so the
                    // total is the height of the first one alone.
                    ++redRows;
                    break;
                }
        // The second account chosen by a click on its avatar.
        const QPoint at = menu.actionGeometry(items[1]).center();
        QTest::mouseClick(menu.windowHandle(), Qt::LeftButton, {}, at);
    });
    windowinput::click(*window->avatarView());
    EXPECT_TRUE(watch.opened());
    // Back to points: at a ratio of 2, for instance, 96 red rows make 48. The two points of slack
    // allow for soft edges.
    EXPECT_GE(redRows / ratio, 48) << "the avatar is drawn at about 50 points, not at the menus' icon size";
    EXPECT_EQ(c->account(), second);
}

TEST_F(ComposeAvatarTest, PairIsDrawnOnlyOnceTheRecipientsAvatarArrived) {
    addAccounts(1);
    auto recipient = std::make_shared<PliroUser>();
    // The picture comes from the test's own server, so the download really runs and ends by
    // itself.
    recipient->setProfileImageUrl(
        QString::fromStdString(server->baseUrl() + "/pictures/avatar/180/1600000909.png"));
    // No turn of the event loop before the first picture: the download cannot have ended.
    auto c = open(recipient, false);
    c->setAccount(first);
    auto avatar = c->composeWindow()->avatarView();
    // The picture taken next is only meaningful while the download is still running.
    ASSERT_TRUE(avatar->isDownloadingAvatar());
    const QImage before = picture(*c->composeWindow());
    // Nothing in the avatar area while the download runs.
    EXPECT_TRUE(
        uitest::near(uitest::pixelUp(before, 20, 134 - 20), uitest::pixelUp(before, 66, 134 - 20), 3));
    // Each try drains the dispatch queue, so that a finished download can hand its picture to the
    // view.
    ASSERT_TRUE(servicetest::waitFor([&] {
        foundation::dispatch::drainForTests(1);
        return !avatar->directMessageUserAvatar().isNull();
    }));
    EXPECT_FALSE(avatar->isDownloadingAvatar());
    const QImage after = picture(*c->composeWindow());
    // The sender upper left, the recipient lower right.
    EXPECT_TRUE(uitest::near(uitest::pixelUp(after, 10 + 5, 134 - 60 + 45), QColor(Qt::red), 8));
    // The recipient's colours are not known here, so the check is only that this spot no longer
    // looks as it did before the download.
    EXPECT_FALSE(uitest::near(uitest::pixelUp(after, 10 + 45, 134 - 60 + 6),
                              uitest::pixelUp(before, 10 + 45, 134 - 60 + 6), 3));
    uitest::saveTestPicture(after);
}

} // namespace
