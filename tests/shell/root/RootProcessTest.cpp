/*
 * Checks what happens here when a second start of the program passes on its URL, and what a click
 * on a notification does. A child process sends its records through the channel, whose receiver
 * gives them to the delegate; the notifications that follow land in the recording backend, where
 * the tests read them. SetUp installs the recording center before it listens, so no record can
 * arrive ahead of it. The click test starts no child and activates its notification through the
 * backend.
 */
#include "RootTestSupport.h"

#include "CheckoutPaths.h"
#include "PliroInstanceChannel.h"
#include "PliroUserNotificationCenter.h"
#include "RecordingNotificationBackend.h"
#include "UserNotification.h"
#include "UserNotificationCenter.h"

#include <QProcess>

#include <algorithm>

namespace {

using namespace roottest;
using toolkit::IndexPath;

// This process holds the instance; later starts of the program hand their URLs
// over to it, as the desktop would start them.
class HandedOver : public RootLive {
protected:
    void SetUp() override {
        RootLive::SetUp();
        backend = std::make_shared<desktop::RecordingNotificationBackend>();
        auto center = desktop::UserNotificationCenter::create(backend);
        center->setApplicationFrontmostOverride(false);
        desktop::UserNotificationCenter::setDefaultCenter(center);
        PliroUserNotificationCenter::setDefaultUserNotificationCenter(nullptr);
        // Taken before any child starts. A failed ASSERT in SetUp skips the test body, but
        // TearDown still runs.
        ASSERT_TRUE(channel.tryTakeInstance());
        ASSERT_TRUE(channel.listen());
        channel.setReceiver([this](const QStringList &records) { delegate->handleInstanceRecords(records); });
    }
    void TearDown() override {
        // Both centers are cleared before the base class drains its queue and takes the shell
        // down.
        PliroUserNotificationCenter::setDefaultUserNotificationCenter(nullptr);
        desktop::UserNotificationCenter::setDefaultCenter(nullptr);
        RootLive::TearDown();
    }
    // Returns once the child has ended. A failed ASSERT leaves only this helper, so the calling
    // test goes on; the QProcess destructor then kills a child that is still running.
    void startAnother(const QString &url) {
        QProcess later;
        later.start(checkout::pliroExecutable(), {url});
        ASSERT_TRUE(later.waitForStarted());
        ASSERT_TRUE(servicetest::waitFor([&] { return later.state() == QProcess::NotRunning; }));
        EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
        // The child may be gone before its records have been handled on this side.
        servicetest::spin();
    }

    // The accounts' own unread checks against the stand-in show notifications
    // too ("You have 2 new followers"): only those with the title count.
    std::vector<std::shared_ptr<desktop::UserNotification>> shownTitled(const QString &title) const {
        std::vector<std::shared_ptr<desktop::UserNotification>> out;
        for (const auto &n : backend->shown())
            if (n->title() == title) out.push_back(n);
        return out;
    }

    PliroInstanceChannel channel;
    std::shared_ptr<desktop::RecordingNotificationBackend> backend;
};

TEST_F(HandedOver, PostNotificationShowsItsTitleQuietly) {
    addTwoAccounts();
    showMainWindow();
    startAnother("pliromac://post_notification?title=Hello%20there");
    // The query is percent-decoded on the way: Hello%20there arrives as "Hello there".
    const auto hello = shownTitled("Hello there");
    ASSERT_EQ(hello.size(), 1u);
    const auto &n = hello[0];
    EXPECT_TRUE(n->soundName().isEmpty());
    EXPECT_FALSE(n->userInfo().contains(PliroUserNotificationCenterUserInfoImportantFlagKey));
    EXPECT_FALSE(n->userInfo().contains(PliroUserNotificationUserInfoItemTypeKey));
    EXPECT_FALSE(n->userInfo().contains(PliroUserNotificationUserInfoAccountUserIDKey));
    // A bare key shows nothing.
    const size_t before = backend->shown().size();
    startAnother("pliromac://post_notification?title");
    // Compares the count of everything shown, not of one title, so a notification with an empty
    // title would be noticed too.
    EXPECT_EQ(backend->shown().size(), before);
}

TEST_F(HandedOver, AUserURLBeforeTheWindowGoesOutOnceAfterTheColumnsAreBack) {
    addTwoAccounts();
    // Written before the window exists, so showMainWindow restores it: the first column plus this
    // one make the 2 expected in columnsAtPush.
    ASSERT_TRUE(PMColumnFile::write(PMColumnFile::defaultPath(), {std::make_shared<RowScreen>(second, 2)}));
    startAnother("pliromac://user?name=Alice_Chen");
    ASSERT_EQ(PMSchemeManager::sharedManager().pendingURLs().size(), 1u);
    auto root = showMainWindow();
    ASSERT_EQ(root->pushedUsers, std::vector<QString>{"Alice_Chen"});
    EXPECT_EQ(root->columnsAtPush, std::vector<size_t>{2});
    // Showing the window again must not replay the URL, so the push count stays at 1.
    delegate->showMainWindow();
    settle();
    EXPECT_EQ(root->pushedUsers.size(), 1u);
}

TEST_F(HandedOver, AClickedNotificationChoosesTheColumnShowingItsComments) {
    addTwoAccounts();
    auto root = showMainWindow();
    delegate->applicationDidFinishLaunching(); // its observers
    settle();
    auto comments = std::make_shared<RowScreen>(second, 2);
    comments->types = {8};
    root->addColumnWithViewController(comments);
    // Taken after the column was added, so the later comparison shows that the click left the
    // selection where it stood then.
    const IndexPath before = root->selectedIndexPath();

    auto n = std::make_shared<desktop::UserNotification>();
    n->setTitle("3 new comments");
    n->setUserInfo({{PliroUserNotificationUserInfoItemTypeKey, 8},
                    {PliroUserNotificationUserInfoAccountUserIDKey, qulonglong(second->user()->userID())}});
    auto center = desktop::UserNotificationCenter::defaultCenter();
    ASSERT_TRUE(PliroUserNotificationCenter::defaultUserNotificationCenter());
    center->deliver(n);
    ASSERT_EQ(shownTitled("3 new comments").size(), 1u);
    // Hidden first, so that the visibility check at the end proves the click brought the window
    // back.
    delegate->window()->orderOut();
    backend->activate(n, desktop::UserNotification::ActivationType::ContentsClicked);
    settle();
    EXPECT_EQ(comments->asked, std::vector<int64_t>{8});
    EXPECT_EQ(root->selectedIndexPath(), before);
    EXPECT_TRUE(delegate->window()->isVisible());
    // The clicked one is withdrawn (the accounts' own may be too).
    const auto &withdrawn = backend->withdrawn();
    EXPECT_NE(std::find(withdrawn.begin(), withdrawn.end(), n), withdrawn.end());
}

} // namespace
