// The status screens the shell makes itself: the side bar's first three rows,
// the double click's scroll to the top, the routed "Replies" screen, the
// column's topic push, and rows drawn anew for a new text size.

#include "RootTestSupport.h"

#include "KQPullToRefreshTableView.h"
#include "KQStatusCell.h"
#include "KQTrendStatusStreamViewController.h"
#include "PMAccountCommentsViewController.h"
#include "PMAccountMentionsViewController.h"
#include "PMAccountTimelineViewController.h"
#include "PMMessagesViewController.h"
#include "PMStatusViewController.h"
#include "PMUserPreferences.h"
#include "PUITableViewAdditions.h"
#include "PliroCommentsToMeStream.h"
#include "PliroMentionsStream.h"
#include "PliroPicture.h"
#include "PliroRepliesStream.h"
#include "PliroStatus.h"
#include "PliroTimelineStream.h"
#include "PliroTrendStatusesStream.h"
#include "PliroUserNotificationCenter.h"
#include "UITestSupport.h"

using toolkit::IndexPath;

namespace {

// The account members, showMainWindow and settle come from the base fixture. The tests here add
// their accounts and seed their streams first and then show the window, so that the columns are
// built over data that is already there.
class StatusScreensInShell : public roottest::RootLive {
protected:
    // The base SetUp runs first, so the reset has the last word on which makers are in force when
    // a test builds its window.
    void SetUp() override {
        RootLive::SetUp();
        PMScreenMakers::resetForTests(); // the built-in makers, not the test rows
    }
    // Gives statuses newest first, with ids counting down by one and a single writer shared by
    // them: statuses(80, 9000) runs from 9000 to 8921. The ids are unsigned, so newest must be at
    // least count − 1 or they wrap round.
    static PliroStatusList statuses(int count, uint64_t newest) {
        PliroStatusList list;
        auto writer = std::make_shared<PliroUser>();
        writer->setUserID(901);
        writer->setScreenName(QStringLiteral("writer"));
        for (int i = 0; i < count; ++i) {
            auto s = std::make_shared<PliroStatus>();
            s->setSid(newest - uint64_t(i));
            s->setText(QStringLiteral("status %1 of the seeded timeline").arg(i));
            s->setUser(writer);
            list.push_back(s);
        }
        return list;
    }
    // Lays out, draws (also in the background) and applies the drawings.
    void drawRows() {
        // Layout can queue drawing work, and the drained results have to be composed in turn, so a
        // single pass may leave a row half done. Three rounds let such follow-up work reach the
        // screen.
        for (int i = 0; i < 3; ++i) {
            delegate->window()->hostView()->prepareForComposition();
            foundation::dispatch::drainForTests(5);
        }
    }
    // How tall the ink of a row's text is in the window's picture: the rows of
    // dark pixels between the avatar and the thumbnail, under the name line.
    int textInkHeight(const QImage &picture, const toolkit::View &cell) {
        const double hostHeight = delegate->window()->hostView()->height();
        // Views count y upwards, so the cell's top edge is at its bounds height. The picture
        // counts y downwards, hence the subtraction from the host's height below.
        const auto topLeft = cell.convertPointToView(foundation::Point(0, cell.bounds().height()), nullptr);
        const int left = int(topLeft.x) + 70, right = int(topLeft.x + cell.bounds().width()) - 80;
        // With a host 600 high and an 80 high cell whose top is at 577, the scan runs from 600 −
        // 577 + 30 = 53 up to, but not including, 53 − 30 + 80 − 4 = 99. Points are used as pixel
        // indexes, so the picture must have one pixel per point.
        const int top = int(hostHeight - topLeft.y) + 30, bottom = top - 30 + int(cell.bounds().height()) - 4;
        int first = -1, last = -1;
        // One dark pixel is enough to count a pixel row, so the inner loop stops there. The result
        // spans from the first inked row to the last, gaps included: ink in rows 60 to 71 gives
        // 12.
        for (int y = top; y < bottom && y < picture.height(); ++y)
            for (int x = left; x < right && x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 110) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        // No ink gives 0, which the caller must rule out before it compares two heights.
        return first < 0 ? 0 : last - first + 1;
    }
};

TEST_F(StatusScreensInShell, TheFirstThreeSideBarRowsShowTheAccountsStatusScreens) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto timeline =
        std::dynamic_pointer_cast<PMAccountTimelineViewController>(root->firstColumn()->rootViewController());
    // The cast gives null for a screen of another class, so the assertion both checks the class
    // and guards the calls below.
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->account(), first);
    EXPECT_EQ(timeline->statusStream(), first->timelineStream());

    root->clickSideBarRow(1);
    settle();
    auto mentions =
        std::dynamic_pointer_cast<PMAccountMentionsViewController>(root->firstColumn()->rootViewController());
    ASSERT_TRUE(mentions);
    EXPECT_EQ(mentions->statusStream(), first->statusMentionsStream());

    // Another account and another row are chosen together, so a screen left over from the first
    // account would fail both checks below.
    root->clickSideBarSection(1);
    root->clickSideBarRow(2);
    settle();
    auto comments =
        std::dynamic_pointer_cast<PMAccountCommentsViewController>(root->firstColumn()->rootViewController());
    ASSERT_TRUE(comments);
    EXPECT_EQ(comments->account(), second);
    EXPECT_EQ(comments->statusStream(), second->commentsToMeStream());
    // The messages list is built in too, for the account it is made for.
    auto messages = std::dynamic_pointer_cast<PMMessagesViewController>(PMScreenMakers::makeRow(3, first));
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->account(), first);
}

TEST_F(StatusScreensInShell, ClickingTheChosenRowAgainScrollsTheTimelineToTheTop) {
    addTwoAccounts();
    // Eighty rows leave plenty of content below row 40, so that row can really be brought to the
    // top edge.
    first->timelineStream()->setStatuses(statuses(80, 9000));
    auto root = showMainWindow();
    auto timeline =
        std::dynamic_pointer_cast<PMAccountTimelineViewController>(root->firstColumn()->rootViewController());
    ASSERT_TRUE(timeline);
    auto table = timeline->tableView();
    // The click and the routed selection must end in the same scroll. Each pass moves the table
    // away from the top again first.
    for (const bool viaRouting : {false, true}) {
        SCOPED_TRACE(viaRouting);
        table->scrollToRow(IndexPath(0, 40), toolkit::TableView::ScrollPosition::Top, false);
        settle();
        // Without this check, a table that had failed to scroll down would pass the final
        // comparison with row 0.
        ASSERT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*table)->row, 40);
        if (viaRouting)
            root->setSelectedIndexPathForSideBar(root->selectedIndexPath());
        else
            root->clickSideBarRow(0); // the chosen row again: a double click
        settle();
        EXPECT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*table)->row, 0);
    }
}

TEST_F(StatusScreensInShell, ARoutedStatusOpensItsRepliesAndATopicPushesItsScreen) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto status = statuses(1, 4242).front();
    // The notification carries just an id, so the status has to be in the account's stream
    // beforehand. The pointer comparison below then shows that the screen got this very object and
    // not a copy.
    first->timelineStream()->addStatus(status);
    root->userActivatedNotificationWithType(0, first,
                                            {{PliroUserNotificationUserInfoItemIDKey, qulonglong(4242)}});
    settle();
    auto replies =
        std::dynamic_pointer_cast<PMStatusViewController>(root->firstColumn()->topViewController());
    ASSERT_TRUE(replies);
    EXPECT_EQ(replies->status(), status);
    EXPECT_EQ(replies->account(), first);
    EXPECT_EQ(replies->title(), QStringLiteral("Replies"));
    EXPECT_EQ(replies->statusStream(), replies->repliesStream());

    auto column = root->firstColumn();
    // The name is passed bare, and the screen's title adds the # on both sides while the stream
    // keeps the bare name.
    EXPECT_TRUE(column->pushTrendViewControllerWithTrendName(QStringLiteral("天气"), first));
    settle();
    auto topic = std::dynamic_pointer_cast<KQTrendStatusStreamViewController>(column->topViewController());
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->title(), QStringLiteral("#天气#"));
    EXPECT_EQ(topic->trendStream()->trendName(), QStringLiteral("天气"));
    EXPECT_EQ(topic->account(), first);
    // The same topic on top is not pushed again.
    EXPECT_FALSE(column->pushTrendViewControllerWithTrendName(QStringLiteral("天气"), first));
    // The root screen, the replies and one topic make three. A second push of the topic would make
    // four.
    EXPECT_EQ(column->viewControllers().size(), 3u);
}

TEST_F(StatusScreensInShell, ATextSizeChangeRedrawsTheRowWhoseThumbnailSetsItsHeight) {
    const auto preferences = PMUserPreferences::sharedPreferences();
    preferences->setShowsThumbImage(true);
    preferences->setPlaceThumbImageOnSideOfCell(true);
    preferences->setFontSize(14);
    addTwoAccounts();
    auto list = statuses(3, 9000);
    // One short line beside one picture: the picture sets the row's height.
    auto picture = std::make_shared<PliroPicture>();
    // The address is on the local machine, so the layout is tested without any outside server.
    picture->setThumbnailImage(QStringLiteral("http://127.0.0.1:1/thumbnail/side.jpg"));
    list[0]->setPics({picture});
    list[0]->setThumbnailPic(picture->thumbnailImage());
    // Tall letters and one that hangs below the line make the ink cover nearly the full height of
    // the font.
    list[0]->setText(QStringLiteral("Hdp by the lake"));
    first->timelineStream()->setStatuses(list);
    auto root = showMainWindow();
    auto timeline =
        std::dynamic_pointer_cast<PMAccountTimelineViewController>(root->firstColumn()->rootViewController());
    ASSERT_TRUE(timeline);
    // The cell is looked up at each call, because the table may put another one in its place when
    // the text size changes.
    auto row = [&] {
        return std::dynamic_pointer_cast<KQStatusCell>(
            timeline->tableView()->cellForRow(IndexPath(timeline->dataSection(), 0)));
    };
    drawRows();
    ASSERT_TRUE(row());
    const double height = row()->frame().height();
    const int before = textInkHeight(delegate->window()->hostView()->renderImage(), *row());
    // Proves that real text was measured. With 0 here, the growth check at the end would pass on
    // any ink at all.
    ASSERT_GT(before, 5);

    // As the Advanced pane sets it: the change is announced to the columns.
    preferences->setValue(QStringLiteral("fontSize"), 18);
    settle();
    drawRows();
    ASSERT_TRUE(row());
    EXPECT_EQ(row()->frame().height(), height) << "the thumbnail still sets the height";
    const QImage after = delegate->window()->hostView()->renderImage();
    uitest::saveTestPicture(after);
    // Ideal growth is 18 / 14, about 1.29, and a row that kept its old drawing gives 1. The limit
    // of 1.15 lies between them and leaves room for whole pixels: 14 rows before need at least 17
    // after.
    EXPECT_GT(textInkHeight(after, *row()), before * 1.15) << "drawn at 18 pt, not 14";
    // The preferences are one shared object, so the size is put back for whatever runs next in
    // this process.
    preferences->setValue(QStringLiteral("fontSize"), 14);
}

} // namespace
