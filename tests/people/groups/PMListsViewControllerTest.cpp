#include "ListsScreenSupport.h"

#include "KQPullDownView.h"
#include "KeyedArchiver.h"
#include "PMListCell.h"
#include "PMListViewController.h"
#include "PMListsViewController.h"
#include "PMScopeAccessDeniedCell.h"
#include "PliroList.h"

#include <limits>

using namespace liststest;
using peopletest::savePicture;
using toolkit::IndexPath;

namespace {

class PMListsViewControllerTest : public ListsScreenTest {
protected:
    // The account has to be set before the screen is shown, because showing it starts the first
    // load. The wait covers a refused load too: it looks only at whether loading has ended, not at
    // the result.
    std::shared_ptr<PMListsViewController> showLists() {
        auto s = std::make_shared<PMListsViewController>();
        s->setAccount(account);
        column->show(s);
        EXPECT_TRUE(servicetest::waitFor([&] { return !account->isLoadingLists(); }));
        servicetest::spin();
        compose();
        return s;
    }
    // Counts since the last clearRequests, so a case that checks the number has to clear before
    // its first load.
    size_t listLoads() { return server->requestsTo("friendships/groups.json").size(); }
    // Composes first so that the table has laid out its current rows; the result is null if there
    // is no cell for the row.
    std::shared_ptr<toolkit::TableViewCell> rowCell(PMListsViewController &s, qint64 row) {
        compose();
        return s.tableView()->cellForRow(IndexPath(0, row));
    }
    // Starts a pull as the pull-down view does when let go armed.
    void pull(PMListsViewController &s) {
        auto pullView = s.tableView()->pullView();
        ASSERT_TRUE(pullView);
        // The state is set by hand before the screen is told, since no real drag takes place. From
        // here on it is up to the screen to end the Loading state, which is what pullSpinning
        // looks at.
        pullView->setState(KQPullDownView::Loading);
        s.pullToRefreshViewShouldRefresh(*pullView);
    }
    bool pullSpinning(PMListsViewController &s) {
        return s.tableView()->pullView()->state() == KQPullDownView::Loading;
    }
    // The running load's end; the header idles a moment after it.
    void waitForLoadEnd() {
        ASSERT_TRUE(servicetest::waitFor([&] { return !account->isLoadingLists(); }));
        servicetest::spin();
        // The header's delay runs on the virtual clock, so waiting for the network alone would
        // leave it in Loading. 0.15 s is enough to carry it past the delay.
        advance(0.15);
    }
    // A server error, as opposed to the refusal that setListsForbidden brings about: the load
    // fails, but it says nothing about access.
    sandbox::Answer failure() {
        sandbox::Answer a;
        a.path = "friendships/groups.json";
        a.status = 500;
        a.body = R"({"error":"boom","error_code":10001,"request":"/2/friendships/groups.json"})";
        return a;
    }
};

} // namespace

TEST_F(PMListsViewControllerTest, TheFriendCircleLeadsAndTheOtherRowsCountTheirMembers) {
    auto s = showLists();
    EXPECT_EQ(s->title(), "Lists");
    EXPECT_FALSE(s->showsToolbar());
    EXPECT_TRUE(s->view()->movesWindowWhenDragged());
    EXPECT_TRUE(s->tableView()->movesWindowWhenDragged());
    const auto &lists = account->lists();
    ASSERT_EQ(lists.size(), 4u); // the circle and the demo user's three lists
    ASSERT_EQ(s->tableView()->numberOfRowsInSection(0), 4);
    QStringList seconds;
    for (qint64 row = 0; row < 4; ++row) {
        auto cell = std::dynamic_pointer_cast<PMListCell>(rowCell(*s, row));
        ASSERT_TRUE(cell);
        // Compares pointers: the cell must hold the account's own list object in the same order,
        // not a copy of it.
        EXPECT_EQ(cell->list(), lists[size_t(row)]);
        EXPECT_EQ(cell->frame().height(), 52);
        EXPECT_TRUE(cell->movesWindowWhenDragged());
        seconds << PMListCell::detailText(*cell->list());
    }
    // The first row has no member count in front of its text. The last list has no description and
    // gets the placeholder after its count.
    EXPECT_EQ(
        seconds,
        (QStringList{QString::fromUtf8("最新好友动态"), QString::fromUtf8("3人 - 工作上的朋友"),
                     QString::fromUtf8("3人 - News and developers"), QString::fromUtf8("3人 - 暂无描述")}));
    savePicture(screenPicture(), "lists");
}

// Needs no window or service, as detailText works from the list object alone.
TEST(PMListCellText, SecondLines) {
    struct Case {
        const char *description;
        int64_t members;
        const char *line;
    };
    // The largest int64 as a member count leaves out the count and its dash, so "d" stays "d"; any
    // other number, zero and negative ones included, is put in front. An empty description becomes
    // the placeholder in both forms.
    const Case cases[] = {
        {"d", std::numeric_limits<int64_t>::max(), "d"},
        {"", std::numeric_limits<int64_t>::max(), "暂无描述"},
        {"", 0, "0人 - 暂无描述"},
        {"d", -2, "-2人 - d"}, // shown as it comes
        {"d", 12345, "12345人 - d"},
    };
    for (const auto &c : cases) {
        PliroList list;
        list.setDescription(QString::fromUtf8(c.description));
        list.setMemberCount(c.members);
        EXPECT_EQ(PMListCell::detailText(list), QString::fromUtf8(c.line)) << c.line;
    }
}

TEST_F(PMListsViewControllerTest, ARefusedAccountShowsOneTallNoticeRowThatOpensNothing) {
    // Set before the screen is shown, so the very first load is the refused one and no list rows
    // come before the notice.
    server->setListsForbidden(demo, true);
    auto s = showLists();
    ASSERT_TRUE(account->listsAccessDenied());
    ASSERT_EQ(s->tableView()->numberOfRowsInSection(0), 1);
    auto cell = std::dynamic_pointer_cast<PMScopeAccessDeniedCell>(rowCell(*s, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().height(), 120);
    click(*cell->view(), 1); // the notice's middle, away from its button
    EXPECT_TRUE(column->pushes.isEmpty());
    EXPECT_EQ(shell.preferences->selections, 0);
    savePicture(screenPicture(), "refused");

    // The pill opens the Account pane; a later successful pull brings the lists back.
    click(*cell->view()->preferenceButton());
    EXPECT_EQ(shell.preferences->pane, 1);
    // The refusal is lifted on the service only; the screen keeps its notice until the pull has
    // loaded the lists again.
    server->setListsForbidden(demo, false);
    pull(*s);
    waitForLoadEnd();
    EXPECT_FALSE(pullSpinning(*s));
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 4);
}

TEST_F(PMListsViewControllerTest, APullDuringALoadSendsNothingAndEveryEndStopsTheIndicator) {
    server->clearRequests();
    sandbox::Answer slow;
    slow.path = "friendships/groups.json";
    // Holds the first load open long enough for the pull below to fall inside it. showLists would
    // wait for the end and miss that moment.
    slow.delayMs = 300;
    server->setNextAnswers(slow);
    auto s = std::make_shared<PMListsViewController>();
    s->setAccount(account);
    column->show(s);
    ASSERT_TRUE(account->isLoadingLists()) << "the first load starts with the view";
    pull(*s);
    // The header spins although the pull sent no request; the end of the load already running has
    // to stop it.
    EXPECT_TRUE(pullSpinning(*s));
    waitForLoadEnd();
    EXPECT_FALSE(pullSpinning(*s)) << "stopped on success";
    EXPECT_EQ(listLoads(), 1u);
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 4);

    // Refused: stopped, with the notice.
    server->setListsForbidden(demo, true);
    pull(*s);
    waitForLoadEnd();
    EXPECT_FALSE(pullSpinning(*s));
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 1);

    // Failed otherwise: stopped, the notice kept.
    server->setNextAnswers(failure());
    pull(*s);
    EXPECT_TRUE(pullSpinning(*s));
    waitForLoadEnd();
    EXPECT_FALSE(pullSpinning(*s));
    // The first load, the refused pull and the failed pull make three; the pull during the first
    // load is not among them.
    EXPECT_EQ(listLoads(), 3u);
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(account->listsAccessDenied());
}

TEST_F(PMListsViewControllerTest, APressShowsThePressedLookAndADragMovesTheWindowInstead) {
    auto s = showLists();
    auto cell = std::dynamic_pointer_cast<PMListCell>(rowCell(*s, 1));
    ASSERT_TRUE(cell);
    const QPoint p = at(*cell);
    moveTo(p);
    // Lets the hover fade finish before the idle colour is read, so the later difference comes
    // from the press and not from the pointer's arrival.
    advance(0.35);
    const QColor idle = screenPicture().pixelColor(p.x() - 100, p.y());
    press(p);
    EXPECT_TRUE(cell->isTracking());
    advance(0.35); // the hover's redraw fades in first
    const QColor pressed = screenPicture().pixelColor(p.x() - 100, p.y());
    EXPECT_NE(idle, pressed) << "the pressed background";
    savePicture(screenPicture(), "pressed");
    const QPoint before = window->hostView()->QWidget::window()->pos();
    // Ten moves of 4 pixels with the button held. The row has to give up its press for the window
    // drag, so the release at the end must not open the list.
    for (int dx = 4; dx <= 40; dx += 4)
        moveTo(p + QPoint(dx, 0), Qt::LeftButton);
    release(p + QPoint(40, 0));
    EXPECT_FALSE(cell->isTracking());
    EXPECT_NE(window->hostView()->QWidget::window()->pos(), before) << "the window moved";
    EXPECT_TRUE(column->pushes.isEmpty());
}

TEST_F(PMListsViewControllerTest, AClickPushesTheListTimelineWhichLoadsItsStatuses) {
    auto s = showLists();
    server->clearRequests();
    auto cell = std::dynamic_pointer_cast<PMListCell>(rowCell(*s, 1));
    ASSERT_TRUE(cell);
    click(*cell);
    ASSERT_EQ(column->pushes, QStringList{"screen:PMListViewController"});
    auto timeline = std::dynamic_pointer_cast<PMListViewController>(column->topViewController());
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->list(), account->lists()[1]);
    EXPECT_EQ(timeline->account(), account);
    // The timeline loads without further help once it is pushed. Its request has to carry the id
    // of the list that was clicked, which ties the screen to row 1.
    ASSERT_TRUE(servicetest::waitFor(
        [&] { return !server->requestsTo("friendships/groups/timeline.json").empty(); }));
    EXPECT_EQ(server->requestsTo("friendships/groups/timeline.json").front().queryValue("list_id"),
              account->lists()[1]->listID().toStdString());
}

TEST_F(PMListsViewControllerTest, TheArchiveNamesTheAccountAndAGoneAccountGivesNoScreen) {
    auto s = std::make_shared<PMListsViewController>();
    s->setAccount(account);
    // The archive refers to the account instead of holding it, so the account must be registered
    // for the unarchiver to find it.
    registerAccount();
    const QByteArray data = foundation::KeyedArchiver::archivedData(s);
    auto back = foundation::KeyedUnarchiver::unarchive<PMListsViewController>(data);
    ASSERT_TRUE(back);
    // A comparison of shared pointers: the restored screen uses the registered account itself, not
    // a second one built from the archive.
    EXPECT_EQ(back->account(), account);
    auto copy = std::dynamic_pointer_cast<PMListsViewController>(s->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->account(), account);
    unregisterAccount();
    // The same bytes that worked above now give null, so the result depends on the registration at
    // the time of reading. Unreadable data ends in null as well.
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchiveObject(data));
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchiveObject(QByteArray("garbage")));
}
