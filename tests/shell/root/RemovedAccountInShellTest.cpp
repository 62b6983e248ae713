// An account removed in the Account pane takes every screen acting for it along:
// its user screens in a second column and in a satellite window close, the
// column file forgets them, and nothing carries its token afterwards.

#include "RootTestSupport.h"

#include "KQUserViewController.h"
#include "PMAccountPreferencesController.h"
#include "PMGoToUserSheet.h"
#include "PMPreferencesWindowController.h"
#include "PliroHTTPRequest.h"
#include "PliroMac2Window.h"
#include "WindowInput.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QTableView>
#include <QToolBar>

namespace {

using namespace roottest;

void savePicture(const QImage &image, const QString &suffix) {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QDir().mkpath(QStringLiteral("test-output"));
    image.save(QStringLiteral("test-output/%1.%2%3.png")
                   .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()), suffix));
}

class RemovedAccountInShell : public RootLive {
protected:
    void SetUp() override {
        RootLive::SetUp();
        PMScreenMakers::resetForTests(); // the program's own screens
    }
    void TearDown() override {
        if (auto prefs = delegate->preferencesWindow()) prefs->window()->hide();
        RootLive::TearDown();
    }
    // Bounded by real time: the stand-in answers on its own thread.
    bool waitFor(const std::function<bool()> &done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 30000) {
            foundation::dispatch::drainForTests(0.02);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
        return done();
    }
    // Ctrl+U, the name typed into the sheet and Return: the user's screen is pushed
    // onto the first column; answers it once its user has loaded.
    std::shared_ptr<KQUserViewController> goToUser(const std::shared_ptr<RecordingRoot> &root,
                                                   const QString &name) {
        windowinput::keyInto(*delegate->window(), Qt::Key_U, Qt::ControlModifier);
        PMGoToUserSheet *sheet = delegate->gotoUserPanel();
        if (!sheet || !sheet->isVisible() || !sheet->windowHandle()) return nullptr;
        for (const QChar c : name)
            QTest::keyClick(sheet->windowHandle(), char(c.unicode()));
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Return);
        // Offscreen, no window manager hands the activation back once the sheet is gone.
        delegate->window()->makeKeyAndOrderFront();
        settle();
        auto user = std::dynamic_pointer_cast<KQUserViewController>(root->firstColumn()->topViewController());
        if (!user || !waitFor([&] { return user->userIsLoaded(); })) return nullptr;
        settle();
        return user;
    }
    static qsizetype columnFileItems() {
        QFile file(PMColumnFile::defaultPath());
        if (!file.open(QIODevice::ReadOnly)) return -1;
        bool ok = false;
        const auto items = foundation::KeyedUnarchiver::unarchiveArray(file.readAll(), &ok);
        return ok ? qsizetype(items.size()) : -1;
    }
    static size_t requestsWith(const std::vector<sandbox::RecordedRequest> &log, const std::string &token,
                               size_t from = 0) {
        size_t n = 0;
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].header("Authorization").value_or("") == "OAuth2 " + token) ++n;
        return n;
    }
};

TEST_F(RemovedAccountInShell, ItsColumnAndSatelliteGoAndNothingSendsItsTokenAfterwards) {
    // Requests on their way, by the client's own account of them.
    int running = 0;
    auto &center = foundation::NotificationCenter::defaultCenter();
    const auto sent = center.addObserver(PliroHTTPRequestDidSendNotification, nullptr,
                                         [&](const foundation::Notification &) { ++running; });
    const auto done = center.addObserver(PliroHTTPRequestDidCompleteNotification, nullptr,
                                         [&](const foundation::Notification &) { --running; });
    addTwoAccounts();
    const std::string removedToken = first->oAuth2Token().toStdString();
    auto root = showMainWindow();
    auto window = delegate->window();

    // Alice's screen for the first account: in a new column (Ctrl+Alt+T), then again in
    // a satellite window (Ctrl+Shift+T); the first column is back at its Timeline each time.
    ASSERT_TRUE(goToUser(root, QStringLiteral("Alice_Chen")));
    windowinput::keyInto(*window, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    settle();
    ASSERT_TRUE(goToUser(root, QStringLiteral("Alice_Chen")));
    windowinput::keyInto(*window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    ASSERT_EQ(root->columns().size(), 2u);
    auto column = std::dynamic_pointer_cast<KQUserViewController>(root->columns()[1]->rootViewController());
    ASSERT_TRUE(column);
    ASSERT_EQ(PMSatelliteWindow::satelliteWindows().size(), 1u);
    auto satellite = PMSatelliteWindow::satelliteWindows()[0];
    auto inSatellite = std::dynamic_pointer_cast<KQUserViewController>(
        satellite->columnViewController()->rootViewController());
    ASSERT_TRUE(inSatellite);
    EXPECT_EQ(column->account(), first);
    EXPECT_EQ(inSatellite->account(), first);
    EXPECT_EQ(columnFileItems(), 1);
    EXPECT_GT(requestsWith(server.requests(), removedToken), 0u);
    savePicture(window->hostView()->renderImage(), QStringLiteral("-before"));

    // Preferences (Ctrl+,) from the main window, which the satellite took the activation
    // from when it opened; the Account pane, the first account's row, Remove, and the
    // alert's own Remove button.
    window->makeKeyAndOrderFront();
    windowinput::keyInto(*window, Qt::Key_Comma, Qt::ControlModifier);
    auto prefs = delegate->preferencesWindow();
    ASSERT_TRUE(prefs && prefs->isVisible());
    QTest::mouseClick(prefs->toolbar()->widgetForAction(prefs->toolbar()->actions().at(1)), Qt::LeftButton);
    auto pane = std::dynamic_pointer_cast<PMAccountPreferencesController>(prefs->viewControllers()[1]);
    ASSERT_TRUE(pane);
    QTableView *table = pane->accountsTableView();
    const QRect firstRow = table->visualRect(table->model()->index(0, 2));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, firstRow.center());
    ASSERT_EQ(pane->selectedAccount(), first);
    auto *remove = pane->view()->findChild<QAbstractButton *>(QStringLiteral("removeButton"));
    ASSERT_TRUE(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    auto confirm = pane->shownAlert();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->defaultButtonTitle(), QStringLiteral("Remove"));
    savePicture(confirm->window()->widget()->grab().toImage(), QStringLiteral("-confirm"));
    // What was sent before the removal has arrived: from here on the log holds only later requests.
    ASSERT_TRUE(waitFor([&] { return running == 0; }));
    const size_t removedAt = server.requests().size();
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(confirm), toolkit::Alert::DefaultReturn));
    prefs->window()->hide();
    settle();

    ASSERT_EQ(Pliro::sharedPliro()->accounts().size(), 1u);
    EXPECT_EQ(root->columns().size(), 1u) << "the second column is gone";
    EXPECT_TRUE(PMSatelliteWindow::satelliteWindows().empty()) << "the satellite window closed";
    EXPECT_EQ(columnFileItems(), 0);
    auto timeline =
        std::dynamic_pointer_cast<PUIAccountViewController>(root->firstColumn()->rootViewController());
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->account(), second);

    // Two heartbeats: the remaining account polls, the removed one sends nothing.
    const auto pollsOfSecond = [&] {
        size_t n = 0;
        for (const auto &r : server.requestsTo("remind/unread_count.json"))
            if (r.queryValue("uid") == std::to_string(second->user()->userID())) ++n;
        return n;
    };
    const size_t polledBefore = pollsOfSecond();
    clock->advance(30);
    settle();
    clock->advance(30);
    settle();
    EXPECT_TRUE(waitFor([&] { return pollsOfSecond() >= polledBefore + 2; }));
    EXPECT_EQ(requestsWith(server.requests(), removedToken, removedAt), 0u);
    savePicture(window->hostView()->renderImage(), QStringLiteral("-after"));
}

} // namespace
