// The concrete status screens over the stand-in: segments that keep their
// reading positions, Ctrl+arrow at the ends, the notification types every
// screen answers, the topic and search screens' save button, and the archive
// round trips and drops the column file relies on.

#include "AccountTestSupport.h"
#include "UITestSupport.h"

#include "Control.h"
#include "Event.h"
#include "HostView.h"
#include "KQPullToRefreshTableView.h"
#include "KQStatusCell.h"
#include "KQTrendStatusStreamViewController.h"
#include "KeyedArchiver.h"
#include "PMAccountCommentsViewController.h"
#include "PMAccountMentionsViewController.h"
#include "PMAccountTimelineViewController.h"
#include "PMListViewController.h"
#include "PMRepliesPreviewViewController.h"
#include "PMSearchStatusesStreamViewController.h"
#include "PMStatusViewController.h"
#include "PUIBarButtonItem.h"
#include "PUIColumnContainer.h"
#include "PUITableViewAdditions.h"
#include "PUIToolbarItem.h"
#include "PUIToolbarLabel.h"
#include "PUIToolbarSegmentedControl.h"
#include "PUIToolbarView.h"
#include "PUIViewController.h"
#include "PliroCommentMentionsStream.h"
#include "PliroList.h"
#include "PliroListStream.h"
#include "PliroMentionsStream.h"
#include "PliroRepliesStream.h"
#include "PliroSearchStatusesStream.h"
#include "PliroStatus.h"
#include "PliroTimelineStream.h"
#include "PliroTrendStatusesStream.h"
#include "PliroUser.h"
#include "StringDrawing.h"
#include "UserDefaults.h"
#include "Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using foundation::EdgeInsets;
using foundation::Rect;
using toolkit::IndexPath;

namespace {

// The column a screen is shown in: it asks for a toolbar.
class Column : public PUIViewController, public PUIColumnContainer {
public:
    // Bottom to top: the front is the root screen and the back is the one on top. Earlier screens
    // stay in the view tree when another is pushed, since nothing here removes them.
    std::vector<std::shared_ptr<PUIViewController>> stack;
    // The order matters. The screen joins the stack and gets its bounds and parent before its view
    // is asked for, so by the time it appears it can find the column, its toolbar wish and whether
    // it is the root. The column itself must be owned by a shared_ptr, or shared_from_this()
    // fails.
    void push(const std::shared_ptr<PUIViewController> &c) {
        stack.push_back(c);
        c->setInitialBounds(view()->bounds());
        c->setParentViewController(std::static_pointer_cast<toolkit::ViewController>(shared_from_this()));
        view()->addSubview(c->view());
        c->viewWillAppear(false);
        c->viewDidAppear(false);
    }
    std::shared_ptr<PUIViewController> topViewController() const override {
        return stack.empty() ? nullptr : stack.back();
    }
    bool isRoot(const PUIViewController &c) const override {
        return !stack.empty() && stack.front().get() == &c;
    }
    bool popViewControllerAnimated(bool) override { return false; }
    bool needsToolbar() const override { return true; }
    EdgeInsets toolbarContentInsets() const override { return EdgeInsets(0, leftInset, 0, 0); }
    // Space kept free at the left of the toolbar. It is read when a screen asks for the insets, so
    // a test sets it before pushing.
    double leftInset = 0;
};

// Builds a list from newest to oldest with consecutive ids, so a row's id tells its position: with
// newestID 300, row 3 is 297. The count must not exceed newestID + 1, or the unsigned ids wrap
// round. A count of zero gives an empty list.
PliroStatusList makeStatuses(int count, uint64_t newestID, const QString &prefix) {
    PliroStatusList list;
    auto writer = std::make_shared<PliroUser>();
    writer->setUserID(900);
    writer->setScreenName(QStringLiteral("writer"));
    for (int i = 0; i < count; ++i) {
        auto s = std::make_shared<PliroStatus>();
        s->setSid(newestID - uint64_t(i));
        // The first arg() fills %1 and the second fills both places of %2, so the row number
        // appears at each end of the text. A prefix must not contain a place marker of its own, as
        // the second call would fill that too.
        s->setText(QStringLiteral("%1 %2: a status long enough to wrap once in a narrow column, 第%2条")
                       .arg(prefix)
                       .arg(i));
        s->setUser(writer);
        list.push_back(s);
    }
    return list;
}

std::shared_ptr<PliroStatus> oneStatus(uint64_t id, const QString &text) {
    return std::static_pointer_cast<PliroStatus>(makeStatuses(1, id, text).front());
}

// Holds one account, one window and one column for each test. The account id, the clock and the
// test server come from the base fixture, so that is set up first and torn down last.
class FamilyTest : public accounttest::AccountsLive {
protected:
    void SetUp() override {
        AccountsLive::SetUp();
        account = accountFor(uid);
        auto user = std::make_shared<PliroUser>();
        user->setUserID(uid);
        user->setScreenName(QStringLiteral("pliro_demo"));
        account->setUser(user);
        // Registers the account with the shared Pliro object. Screens read back from an archive
        // find their account there, and unarchiving yields nothing once it has been removed.
        Pliro::sharedPliro()->addAccountPostsNotification(account, false);
        window = toolkit::Window::create(Rect(0, 0, 400, 600));
        window->makeKeyAndOrderFront();
        column->setInitialBounds(Rect(0, 0, 400, 600));
        column->setColumnIdentifier(QStringLiteral("family-column"));
        window->rootView()->addSubview(column->view());
    }
    // The window is closed first, then animations and queued work run out while the column,
    // account and clock still exist. Releasing the objects earlier would let late callbacks meet a
    // half-dismantled screen.
    void TearDown() override {
        window->close();
        uitest::runAnimationFrames(*clock, 1);
        foundation::dispatch::drainForTests(5);
        column.reset();
        window.reset();
        account.reset();
        AccountsLive::TearDown();
    }
    // Pushes a screen and lets it settle: a layout pass, half a second of virtual time for
    // animations, then the queued work. Data put into a stream before this call is there when the
    // first layout runs.
    void show(const std::shared_ptr<PUIViewController> &screen) {
        column->push(screen);
        window->hostView()->prepareForComposition();
        uitest::runAnimationFrames(*clock, 0.5);
        foundation::dispatch::drainForTests(5);
    }
    // Sends the key through the host widget, so the whole route from Qt event to screen is
    // covered, not just the screen's handler. The 0.3 s of frames afterwards let the segment knob
    // reach its place before a test compares its frame.
    void ctrlArrow(Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(window->hostView(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
        QApplication::sendEvent(window->hostView(), &release);
        uitest::runAnimationFrames(*clock, 0.3);
        window->hostView()->prepareForComposition();
    }
    // Returns 0 both when no row is visible and when the visible row has no status, such as the
    // closing row. The ids used in these tests are far above 0, so the two cases cannot be
    // mistaken for a status.
    static uint64_t firstVisibleStatusID(KQStatusListViewController &screen) {
        const auto path = PUITableViewAdditions::indexPathForVisibleRow(*screen.tableView());
        if (!path) return 0;
        auto s = screen.statusAtIndexPath(*path);
        return s ? s->sid() : 0;
    }
    // Rows draw in the background: their drawings are waited for.
    QImage picture() {
        // Several rounds, because a finished background drawing can ask for another composition,
        // which in turn can queue more work. Tests also call this just to settle the table and
        // ignore the image.
        for (int i = 0; i < 3; ++i) {
            window->hostView()->prepareForComposition();
            foundation::dispatch::drainForTests(5);
            QApplication::processEvents();
        }
        return window->hostView()->renderImage();
    }

    std::shared_ptr<PliroAccount> account;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<Column> column = std::make_shared<Column>();
};

// Makes a screen that has been given nothing but its account. The common return type lets each
// instantiation serve as a factory in the table of the notification test.
template <class S>
std::shared_ptr<KQStatusStreamViewController> plain(const std::shared_ptr<PliroAccount> &a) {
    auto s = std::make_shared<S>();
    s->setAccount(a);
    return s;
}

// --- notification types ---------------------------------------------------------------

TEST_F(FamilyTest, EveryScreenAnswersItsNotificationTypes) {
    struct Case {
        const char *name;
        std::function<std::shared_ptr<KQStatusStreamViewController>(const std::shared_ptr<PliroAccount> &)>
            make;
        std::vector<int64_t> answered;
    };
    const std::vector<Case> cases = {
        {"timeline", plain<PMAccountTimelineViewController>, {10}},
        {"mentions", plain<PMAccountMentionsViewController>, {1, 2, 6, 7}},
        {"comments", plain<PMAccountCommentsViewController>, {3, 8}},
        {"status", plain<PMStatusViewController>, {}},
        {"topic", plain<KQTrendStatusStreamViewController>, {}},
        {"search", plain<PMSearchStatusesStreamViewController>, {}},
        {"list", plain<PMListViewController>, {}},
    };
    for (const auto &c : cases) {
        auto screen = c.make(account);
        // The range goes one past the answered types at both ends, and the gaps 4, 5 and 9 are
        // answered by none of the screens. One screen takes all twelve questions in turn, so its
        // answers must not depend on the segment an earlier question selected.
        for (int64_t type = 0; type <= 11; ++type) {
            const bool expected = std::find(c.answered.begin(), c.answered.end(), type) != c.answered.end();
            EXPECT_EQ(screen->respondsToUserNotificationType(type), expected) << c.name << " type " << type;
        }
    }
}

// The question has a side effect on the mentions screen: answering a type also selects the segment
// that shows it, so 7 switches to the comment mentions and 1 switches back. The comments screen
// answers 3 but leaves the reader's chosen segment alone.
TEST_F(FamilyTest, MentionNotificationsChooseTheirSegmentCommentsKeepIt) {
    auto mentions = std::make_shared<PMAccountMentionsViewController>();
    mentions->setAccount(account);
    show(mentions);
    EXPECT_EQ(mentions->statusStream(), account->statusMentionsStream());
    EXPECT_TRUE(mentions->respondsToUserNotificationType(7)); // grouped comment mentions
    EXPECT_EQ(mentions->currentSegmentIndex(), 1);
    EXPECT_EQ(mentions->statusStream(), account->commentMentionsStream());
    EXPECT_TRUE(mentions->respondsToUserNotificationType(1));
    EXPECT_EQ(mentions->currentSegmentIndex(), 0);

    auto comments = std::make_shared<PMAccountCommentsViewController>();
    comments->setAccount(account);
    comments->setSelectedSegment(1);
    EXPECT_TRUE(comments->respondsToUserNotificationType(3));
    EXPECT_EQ(comments->currentSegmentIndex(), 1);
}

// --- segments -------------------------------------------------------------------------

TEST_F(FamilyTest, SegmentsKeepTheirReadingPositionsAndCtrlArrowsStopAtTheEnds) {
    // The id ranges do not overlap, 5000 down to 4941 and 8000 down to 7941, so a single id shows
    // which stream a row came from.
    account->statusMentionsStream()->setStatuses(makeStatuses(60, 5000, QStringLiteral("mention")));
    account->commentMentionsStream()->setStatuses(makeStatuses(60, 8000, QStringLiteral("comment")));
    auto screen = std::make_shared<PMAccountMentionsViewController>();
    screen->setAccount(account);
    show(screen);
    ASSERT_TRUE(screen->toolbar());
    EXPECT_EQ(screen->toolbar()->toolbarItem()->titleView(), screen->segment());
    EXPECT_EQ(screen->segment()->frame().height(), 24);
    // Keys are delivered to the first responder, so the table must hold that role for the arrows
    // to reach the screen.
    window->hostView()->makeFirstResponder(screen->tableView());

    // One table serves both segments, so this pointer stays valid while its contents are
    // exchanged. It also means the table cannot remember two positions itself: the screen has to
    // save one before each switch and restore the other after it.
    auto table = screen->tableView();
    table->scrollToRow(IndexPath(0, 20), toolkit::TableView::ScrollPosition::Top, false);
    // Moves 13 points away from the row's edge, so a restore that merely brought the right row to
    // the top would fail the offset check further down.
    table->setContentOffset(foundation::Point(0, table->contentOffset().y - 13));
    window->hostView()->prepareForComposition();
    const uint64_t readInStatuses = firstVisibleStatusID(*screen);
    const double offsetInStatuses = PUITableViewAdditions::relativeOffset(*table);
    ASSERT_NE(readInStatuses, 0u);

    ctrlArrow(Qt::Key_Left); // at the first segment: nothing
    EXPECT_EQ(screen->currentSegmentIndex(), 0);
    EXPECT_EQ(firstVisibleStatusID(*screen), readInStatuses);

    ctrlArrow(Qt::Key_Right);
    EXPECT_EQ(screen->currentSegmentIndex(), 1);
    EXPECT_EQ(screen->statusStream(), account->commentMentionsStream());
    EXPECT_EQ(screen->segment()->knobIndex(), 1);
    // A segment never read opens at the top.
    EXPECT_EQ(firstVisibleStatusID(*screen), account->commentMentionsStream()->statuses()->front()->sid());
    table->scrollToRow(IndexPath(0, 7), toolkit::TableView::ScrollPosition::Top, false);
    window->hostView()->prepareForComposition();
    const uint64_t readInComments = firstVisibleStatusID(*screen);

    ctrlArrow(Qt::Key_Right); // at the last segment: nothing
    EXPECT_EQ(screen->currentSegmentIndex(), 1);

    ctrlArrow(Qt::Key_Left);
    EXPECT_EQ(screen->currentSegmentIndex(), 0);
    EXPECT_EQ(firstVisibleStatusID(*screen), readInStatuses);
    // The same status is not enough: its distance from the top must also return, within half a
    // point.
    EXPECT_NEAR(PUITableViewAdditions::relativeOffset(*table), offsetInStatuses, 0.5);
    ctrlArrow(Qt::Key_Right);
    EXPECT_EQ(firstVisibleStatusID(*screen), readInComments);
    EXPECT_EQ(screen->segment()->knob()->frame(), screen->segment()->knobFrameWithIndex(1));
    uitest::saveTestPicture(picture());
}

// Events go straight to performKeyAction here because its return value is the subject: false tells
// the caller that the key was not used. Code 124 steps to the next segment, and each code is
// refused at its own end without changing the index.
TEST_F(FamilyTest, KeysAnswerFalseAtTheEndsOfTwoAndThreeSegments) {
    const auto key = [](uint16_t code) {
        toolkit::Event e(toolkit::EventType::KeyDown);
        e.setModifierFlags(toolkit::Event::CommandKeyMask);
        e.setKeyCode(code);
        return e;
    };
    for (const bool privileged : {false, true}) {
        SCOPED_TRACE(privileged);
        // The token decides the number of segments: with one there are three, ending in Likes, and
        // without one two, ending in Reposts.
        account->setSuperpowerToken(privileged ? QStringLiteral("privileged") : QString());
        auto screen = std::make_shared<PMStatusViewController>();
        screen->setStatus(oneStatus(77, QStringLiteral("base")));
        screen->setAccount(account);
        const int64_t n = privileged ? 3 : 2;
        EXPECT_EQ(screen->numberOfSegments(), n);
        EXPECT_FALSE(screen->performKeyAction(key(123)));
        for (int64_t i = 1; i < n; ++i)
            EXPECT_TRUE(screen->performKeyAction(key(124)));
        EXPECT_EQ(screen->currentSegmentIndex(), n - 1);
        EXPECT_FALSE(screen->performKeyAction(key(124)));
        EXPECT_EQ(screen->currentSegmentIndex(), n - 1);
        EXPECT_EQ(screen->segmentTitle(n - 1),
                  privileged ? QStringLiteral("Likes") : QStringLiteral("Reposts"));
        // A copy made once the authorization is gone keeps to its two segments.
        account->setSuperpowerToken(QString());
        // The token is cleared before copying, so in the privileged round the original stands at
        // index 2 while the copy has segments 0 and 1. The copy must bring the index down to 1 and
        // not carry over one that is out of range. In the other round 1 is simply kept.
        auto copy = std::dynamic_pointer_cast<PMStatusViewController>(screen->copy());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->currentSegmentIndex(), 1);
        EXPECT_EQ(copy->status(), screen->status());
    }
}

// --- the one-status screen and the preview --------------------------------------------

TEST_F(FamilyTest, OneStatusScreenShowsItsStatusAboveTheComments) {
    auto base = oneStatus(900, QStringLiteral("the status"));
    auto screen = std::make_shared<PMStatusViewController>();
    screen->setStatus(base);
    screen->setAccount(account);
    screen->setTitle(QStringLiteral("Replies"));
    ASSERT_TRUE(screen->repliesStream());
    EXPECT_EQ(screen->statusStream(), screen->repliesStream());
    EXPECT_EQ(screen->repliesStream()->baseStatus(), base);
    screen->repliesStream()->setStatuses(makeStatuses(20, 300, QStringLiteral("comment")));
    show(screen);

    auto table = screen->tableView();
    // Section 0 holds the status itself, section 1 the comments and section 2 a single closing
    // row. Code that turns an index path into a comment must therefore allow for the section.
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->numberOfRowsInSection(1), 20);
    EXPECT_EQ(table->numberOfRowsInSection(2), 1);
    auto cell = std::dynamic_pointer_cast<KQStatusCell>(table->cellForRow(IndexPath(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->status(), base);
    EXPECT_TRUE(cell->isSpecial());
    EXPECT_TRUE(cell->alwaysShowsControls());
    auto comment = std::dynamic_pointer_cast<KQStatusCell>(table->cellForRow(IndexPath(1, 0)));
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->status()->sid(), 300u);
    EXPECT_FALSE(comment->isSpecial());
    ASSERT_TRUE(screen->pinchPreviewController());
    // The status row refuses a pinch preview, although the screen does have a preview controller
    // for its other rows.
    EXPECT_FALSE(
        screen->pinchPreviewControllerWillStartPreviewForCell(*screen->pinchPreviewController(), cell));
    uitest::saveTestPicture(picture());

    // The reading position is a comment's, in the comments' section.
    table->scrollToRow(IndexPath(1, 3), toolkit::TableView::ScrollPosition::Top, false);
    picture();
    ASSERT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*table), IndexPath(1, 3));
    screen->saveScrollPosition();
    // The record counts rows within the comments' section, so section 1, row 3 is stored as 3 and
    // not 4. Its id is 300 - 3 = 297, which lets the place be found by status as well as by row.
    EXPECT_EQ(screen->saveScrollPositionRecord().possibleRow, 3u);
    EXPECT_EQ(screen->saveScrollPositionRecord().statusID, 297u);
    // Leaves the saved place first; otherwise a restore that did nothing would pass.
    table->scrollToTop(false);
    picture();
    screen->reloadAndTryToRestoreScrollPosition();
    picture();
    EXPECT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*table), IndexPath(1, 3));
}

TEST_F(FamilyTest, TheOneStatusScreensSegmentsFitANarrowColumn) {
    // The segments are tested at their widest, with all three titles, which takes an authorized
    // token.
    account->setSuperpowerToken(servicetest::q(server.issueToken(uid, true)));
    // Pushed (a back arrow) into a 380 pt column: the first, a snapped and a satellite's.
    QImage tops(380, 3 * 60, QImage::Format_ARGB32);
    tops.fill(Qt::white);
    int shown = 0;
    for (const double inset : {0.0, 24.0, 68.0}) {
        SCOPED_TRACE(inset);
        auto narrow = toolkit::Window::create(Rect(0, 0, 380, 500));
        narrow->makeKeyAndOrderFront();
        auto holder = std::make_shared<Column>();
        holder->leftInset = inset;
        holder->setInitialBounds(Rect(0, 0, 380, 500));
        holder->setColumnIdentifier(QStringLiteral("narrow-column"));
        narrow->rootView()->addSubview(holder->view());
        // A first screen is needed below the status screen: isRoot() compares with the front of
        // the stack, and a root screen would leave the back arrow out of the space being tested.
        holder->push(plain<PMAccountTimelineViewController>(account));
        auto screen = std::make_shared<PMStatusViewController>();
        screen->setStatus(oneStatus(900, QStringLiteral("the status")));
        screen->setAccount(account);
        holder->push(screen);
        narrow->hostView()->prepareForComposition();
        uitest::runAnimationFrames(*clock, 0.3);
        narrow->hostView()->prepareForComposition();

        auto bar = screen->toolbar();
        ASSERT_TRUE(bar);
        auto segment = screen->segment();
        ASSERT_TRUE(segment);
        const QStringList titles = segment->titles().value_or(QStringList());
        ASSERT_EQ(titles, (QStringList{"Comments", "Reposts", "Likes"}));
        ASSERT_TRUE(bar->leftView());
        const Rect frame = segment->frame();
        EXPECT_GE(frame.minX(), bar->leftView()->frame().maxX()) << "clear of the back arrow";
        // Its right end clear of the column's edge, as the arrow is of the left one.
        EXPECT_LE(frame.maxX(), bar->bounds().width() - 10) << "its right end inside the column";
        EXPECT_LE(segment->knobFrameWithIndex(2).maxX(), frame.width());
        // Each segment gets an equal whole-point share, so a control 200 points wide leaves 66 for
        // a title. The widest title has to fit into that share, measured in the font the control
        // draws with.
        const double each = std::floor(frame.width() / 3);
        for (const QString &title : titles)
            EXPECT_LE(toolkit::StringDrawing::size(title, PUIToolbarSegmentedControl::titleFont()).width,
                      each)
                << title.toStdString();
        QPainter(&tops).drawImage(QPoint(0, 60 * shown++),
                                  narrow->hostView()->renderImage().copy(0, 0, 380, 60));
        narrow->close();
        foundation::dispatch::drainForTests(2);
    }
    uitest::saveTestPicture(tops);
}

// The preview goes straight into the window, with no column around it. Its height of 300 is split
// into 292 for the table and 8 for the separator, whose y of 292 places it directly after the
// table.
TEST_F(FamilyTest, RepliesPreviewIsStrippedDown) {
    auto preview = std::make_shared<PMRepliesPreviewViewController>();
    preview->setNeedsSeparator(true);
    preview->setStatus(oneStatus(900, QStringLiteral("the status")));
    preview->setAccount(account);
    preview->repliesStream()->setStatuses(makeStatuses(3, 300, QStringLiteral("comment")));
    preview->setInitialBounds(Rect(0, 0, 400, 300));
    preview->setColumnIdentifier(QStringLiteral("preview-column"));
    window->rootView()->addSubview(preview->view());
    window->hostView()->prepareForComposition();
    EXPECT_FALSE(preview->toolbar());
    EXPECT_FALSE(preview->canPullToRefresh());
    EXPECT_FALSE(preview->supportsAutoRefreshing());
    EXPECT_FALSE(preview->enablesUnreadbar());
    EXPECT_FALSE(preview->pinchPreviewController());
    EXPECT_EQ(preview->tableView()->frame(), Rect(0, 0, 400, 292));
    ASSERT_TRUE(preview->separator());
    EXPECT_EQ(preview->separator()->frame(), Rect(0, 292, 400, 8));
    preview->tableView()->reloadData();
    // Without the status row the comments move up to section 0 and the closing row to section 1,
    // so the cell fetched below is the first comment, where the full screen would have its status.
    EXPECT_EQ(preview->tableView()->numberOfSections(), 2); // no status row
    auto cell = std::dynamic_pointer_cast<KQStatusCell>(preview->tableView()->cellForRow(IndexPath(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->viewRepliesButtonHidden());
}

// --- titles and the save button -------------------------------------------------------

TEST_F(FamilyTest, TheTimelineTitlesItsToolbarInAColumnThatHasOne) {
    auto screen = plain<PMAccountTimelineViewController>(account);
    show(screen);
    ASSERT_TRUE(screen->toolbar());
    EXPECT_EQ(screen->toolbar()->toolbarItem()->title(), QStringLiteral("Timeline"));
    auto label = std::dynamic_pointer_cast<PUIToolbarLabel>(screen->toolbar()->centerView());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Timeline"));
    EXPECT_GT(label->frame().width(), 0);
    EXPECT_EQ(label->superview(), screen->toolbar());
}

TEST_F(FamilyTest, TopicAndSearchTitlesAndTheirSaveButton) {
    struct Case {
        const char *name;
        std::shared_ptr<KQStatusStreamViewController> screen;
        QString title;
    };
    auto trend = std::make_shared<PliroTrendStatusesStream>();
    trend->setAccount(account);
    trend->setTrendName(QStringLiteral("天气"));
    auto topic = std::make_shared<KQTrendStatusStreamViewController>();
    topic->setStatusStream(trend);
    // The plain name is set as the title on purpose: the topic's own name wins and is shown
    // between number signs, so the title set here must not come through.
    topic->setTitle(QStringLiteral("天气"));
    topic->setAccount(account);
    auto search = std::make_shared<PliroSearchStatusesStream>();
    search->setAccount(account);
    search->setKeyword(QStringLiteral("rain"));
    auto found = std::make_shared<PMSearchStatusesStreamViewController>();
    found->setStatusStream(search);
    found->setAccount(account);
    const std::vector<Case> cases = {{"topic", topic, QStringLiteral("#天气#")},
                                     {"search", found, QStringLiteral("rain")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.screen);
        EXPECT_EQ(c.screen->title(), c.title);
        EXPECT_EQ(c.screen->toolbar()->toolbarItem()->title(), c.title);
        auto button = c.screen->toolbar()->toolbarItem()->rightBarButtonItem();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->title(), QStringLiteral("Save"));
        toolkit::Control sender;
        // Runs the button's action by hand, with a bare control as the sender, instead of clicking
        // it. The action toggles, so the second run undoes the first and each case leaves the
        // saved searches as it found them.
        button->action()(*button->target(), sender);
        ASSERT_TRUE(account->savedSearches());
        EXPECT_TRUE(account->savedSearches()->contains(c.title)); // the search key is the title
        // The button is fetched again, since the item may have been given a new one when the
        // search was saved; the old pointer could still carry the old title.
        button = c.screen->toolbar()->toolbarItem()->rightBarButtonItem();
        EXPECT_EQ(button->title(), QStringLiteral("Unsave"));
        button->action()(*button->target(), sender);
        EXPECT_FALSE(account->savedSearches()->contains(c.title));
        EXPECT_EQ(c.screen->toolbar()->toolbarItem()->rightBarButtonItem()->title(), QStringLiteral("Save"));
    }
    // Without a topic or keyword: the creator's title, else the kind of screen.
    auto bare = std::make_shared<KQTrendStatusStreamViewController>();
    EXPECT_EQ(bare->title(), QStringLiteral("Topic"));
    bare->setTitle(QStringLiteral("given"));
    EXPECT_EQ(bare->title(), QStringLiteral("given"));
    EXPECT_EQ(std::make_shared<PMSearchStatusesStreamViewController>()->title(), QStringLiteral("Search"));
}

// --- archives -------------------------------------------------------------------------

std::shared_ptr<PUIViewController> roundTrip(const std::shared_ptr<PUIViewController> &screen) {
    return foundation::KeyedUnarchiver::unarchive<PUIViewController>(
        foundation::KeyedArchiver::archivedData(screen));
}

TEST_F(FamilyTest, ScreensComeBackFromTheColumnArchive) {
    auto list = std::make_shared<PliroList>();
    list->setListID(QStringLiteral("4401"));
    list->setName(QStringLiteral("friends"));
    list->setAccount(account);
    // The account must own the list before the round trip: the restored screen is expected to hold
    // this very object, found again through the account, not a copy.
    account->lists().push_back(list);
    auto listScreen = std::make_shared<PMListViewController>();
    listScreen->setAccount(account);
    listScreen->setList(list);
    auto statusScreen = std::make_shared<PMStatusViewController>();
    statusScreen->setStatus(oneStatus(901, QStringLiteral("archived")));
    statusScreen->setAccount(account);

    const std::vector<std::shared_ptr<KQStatusStreamViewController>> screens = {
        plain<PMAccountTimelineViewController>(account), plain<PMAccountMentionsViewController>(account),
        plain<PMAccountCommentsViewController>(account), statusScreen, listScreen};
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen->className().toStdString());
        auto back = std::dynamic_pointer_cast<KQStatusStreamViewController>(roundTrip(screen));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->className(), screen->className());
        EXPECT_EQ(back->account(), account);
        EXPECT_EQ(back->title(), screen->title());
        EXPECT_EQ(back->disablesAutomaticRefreshing(), screen->disablesAutomaticRefreshing());
        EXPECT_TRUE(back->statusStream());
    }
    auto timeline = std::dynamic_pointer_cast<KQStatusStreamViewController>(roundTrip(screens[0]));
    // Compared by pointer: the restored timeline has to join the account's own stream. A private
    // stream would miss what the account loads later.
    EXPECT_EQ(timeline->statusStream(), account->timelineStream());
    auto restoredList = std::dynamic_pointer_cast<PMListViewController>(roundTrip(listScreen));
    ASSERT_TRUE(restoredList);
    EXPECT_EQ(restoredList->list(), list);
    EXPECT_EQ(restoredList->title(), QStringLiteral("friends"));
    auto restoredStatus = std::dynamic_pointer_cast<PMStatusViewController>(roundTrip(statusScreen));
    ASSERT_TRUE(restoredStatus);
    EXPECT_EQ(restoredStatus->status()->sid(), 901u);

    // Gone: the list, then the account.
    account->lists().clear();
    // The account is still registered here, so the missing list alone causes the drop.
    EXPECT_FALSE(roundTrip(listScreen));
    // The archive is made while the account still exists, so the null result below comes from
    // reading it back and not from a failure to write it.
    const QByteArray timelineArchive = foundation::KeyedArchiver::archivedData(screens[0]);
    Pliro::sharedPliro()->removeAccount(account);
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchive<PUIViewController>(timelineArchive));
}

// A one-status screen whose archived "status" is something else.
class WrongStatusScreen : public PMStatusViewController {
public:
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override {
        PMStatusViewController::encodeWithCoder(coder);
        // Runs after the base class has written a proper archive, so the rest of the screen's data
        // is intact and the object under this key is the one thing wrong. The status needs a
        // writer for this, which oneStatus() provides.
        coder.encodeObject(status()->user(), QStringLiteral("status"));
    }
};

// The key is present but holds a user, so decoding has to check the type of what it finds and give
// up the whole screen. A check for a missing key would not be enough.
TEST_F(FamilyTest, OneStatusScreenWithoutAStatusInItsArchiveIsDropped) {
    auto screen = std::make_shared<WrongStatusScreen>();
    screen->setStatus(oneStatus(902, QStringLiteral("x")));
    screen->setAccount(account);
    EXPECT_FALSE(roundTrip(screen));
}

} // namespace
