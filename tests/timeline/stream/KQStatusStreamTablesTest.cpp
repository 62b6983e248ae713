// The stream screen over a stream held in memory: the unread bar's texts,
// frames and slide, two screens of one stream, the row cap, saved positions
// with bad values, notifications that are not the screen's, the row menu, the
// table's hover rule and the archive.

#include "KQStatusMenuItems.h"
#include "KeyedArchiver.h"
#include "PMStatusGapCell.h"
#include "PMTimelineStatusesUnreadBar.h"
#include "PUIToolbarView.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroConcreteStatusesStream.h"
#include "PliroDummyGapStatus.h"
#include "PliroTimelineStream.h"
#include "StatusFixtures.h"
#include "StreamScreenHost.h"
#include "UserDefaults.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using foundation::Rect;
using streamtest::StreamWindow;
using toolkit::IndexPath;

namespace {

class MemoryStream : public PliroConcreteStatusesStream {
public:
    QString autosaveName() const override { return QStringLiteral("statuses/test/memory.scrollPosition"); }
    int64_t maxCount() const override { return cap; }
    bool canLoadNewer() const override { return false; }
    int64_t cap = 500;
};

PliroStatusList statusesFrom(uint64_t newest, int count) {
    PliroStatusList list;
    for (int i = 0; i < count; ++i)
        list.push_back(
            statustest::status(QStringLiteral("Status number %1 of the memory stream").arg(newest - i), 0,
                               newest - uint64_t(i)));
    return list;
}

class StreamTables : public ::testing::Test {
protected:
    void SetUp() override {
        defaults = std::make_unique<streamtest::FreshUserDefaults>();
        clock = foundation::VirtualClock::installNew();
        clock->advance(1424700000 - clock->now());
    }
    void TearDown() override {
        foundation::dispatch::drainForTests(5);
        Pliro::resetSharedForTests();
        foundation::Clock::install(nullptr);
        defaults.reset();
    }
    void advance(double seconds) { uitest::runAnimationFrames(*clock, seconds); }
    std::shared_ptr<KQStatusStreamViewController> screenOf(const std::shared_ptr<PliroStream> &stream) {
        auto screen = std::make_shared<KQStatusStreamViewController>();
        screen->setStatusStream(stream);
        return screen;
    }
    // Newer statuses on top, inserted 0.1 s later; the recount lands on the next turns.
    void arrive(MemoryStream &stream, const PliroStatusList &statuses,
                std::initializer_list<StreamWindow *> windows) {
        stream.addStatuses(statuses, PliroConcreteStatusesStream::AddingNewer);
        advance(0.1);
        for (auto *w : windows)
            w->settle();
    }

    std::unique_ptr<streamtest::FreshUserDefaults> defaults;
    std::shared_ptr<foundation::VirtualClock> clock;
};

// --- the bar ---------------------------------------------------------------------------------------

struct HintCase {
    const char *name;
    int64_t count;
    const char *format; // null: the default
    const char *expected;
};

class UnreadBarHint : public ::testing::TestWithParam<HintCase> {};

TEST_P(UnreadBarHint, CountAndFormat) {
    const auto &c = GetParam();
    const QString format = c.format ? QString::fromUtf8(c.format) : QString();
    EXPECT_EQ(PMTimelineStatusesUnreadBar::unreadHint(c.count, format), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadBarHint,
                         ::testing::Values(HintCase{"One", 1, "%@ New Statuses", "1 New Statuses"},
                                           HintCase{"Below1000", 999, "%@ New Statuses", "999 New Statuses"},
                                           HintCase{"At1000", 1000, "%@ New Statuses", "999+ New Statuses"},
                                           HintCase{"Far", 123456, "%@ Mentions", "999+ Mentions"},
                                           HintCase{"Negative", -4, "%@ New Statuses", "0 New Statuses"},
                                           HintCase{"DefaultFormat", 12, nullptr, "12 New Statuses"}),
                         [](const auto &info) { return std::string(info.param.name); });

class UnreadBarFrames : public StreamTables, public ::testing::WithParamInterface<bool> {};

TEST_P(UnreadBarFrames, SlidesInUnderTheToolbarAndAwayAtZero) {
    const bool toolbar = GetParam();
    streamtest::RecordingShell shell;
    auto stream = std::make_shared<MemoryStream>();
    stream->addStatuses(statusesFrom(100, 6), PliroConcreteStatusesStream::AddingNewer);
    StreamWindow w(400, 360, toolbar);
    auto screen = screenOf(stream);
    w.show(screen);
    const double t = toolbar ? 36 : 0;
    EXPECT_EQ(screen->toolbarViewHeight(), t);
    EXPECT_EQ(screen->unreadBarHiddenFrame(), Rect(0, 360 - t, 400, 25));
    EXPECT_EQ(screen->unreadBarVisibleFrame(), Rect(0, 360 - t - 25, 400, 25));

    // Reading at the end of the list when two newer statuses arrive.
    auto table = screen->tableView();
    table->scrollToRow(IndexPath(1, 0), toolkit::TableView::ScrollPosition::ToVisible, false);
    w.settle();
    ASSERT_TRUE(table->cellForRow(IndexPath(1, 0)));
    stream->addStatuses(statusesFrom(102, 2), PliroConcreteStatusesStream::AddingNewer);
    advance(0.1);
    EXPECT_EQ(screen->unreadBar(), nullptr); // the count is applied on a later turn
    w.settle();
    auto bar = screen->unreadBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->unreadCount(), 2);
    EXPECT_EQ(bar->hintFormat(), QStringLiteral("%@ New Statuses"));
    EXPECT_TRUE(bar->movesWindowWhenDragged());
    EXPECT_EQ(shell.dockUpdates, 1);
    const auto &subviews = screen->view()->subviews();
    const auto at = std::find(subviews.begin(), subviews.end(), bar) - subviews.begin();
    if (toolbar) {
        EXPECT_EQ(subviews.at(size_t(at + 1)), screen->toolbar()); // under the toolbar
    } else {
        EXPECT_EQ(subviews.at(size_t(at - 1)), screen->tableView()); // above the table
    }
    advance(0.25);
    w.settle();
    EXPECT_EQ(bar->frame(), screen->unreadBarVisibleFrame());
    for (const auto &p : table->indexPathsForVisibleRows())
        if (auto cell = std::dynamic_pointer_cast<KQStatusCell>(table->cellForRow(p))) {
            EXPECT_EQ(cell->status(), stream->statuses()->at(size_t(p.row))) << p.row;
            EXPECT_EQ(cell->content()->attributedText(),
                      PliroBaseStatusStatusListAdditions::attributedText(*cell->status()));
        }
    for (int i = 0; i < 5; ++i) {
        advance(0.02);
        w.settle();
    }
    uitest::saveTestPicture(w.host()->renderImage()); // the rows, the bar and the loading row

    screen->updateStatusesUnreadCounterWithCount(2); // the same count: nothing new
    EXPECT_EQ(shell.dockUpdates, 1);
    table->scrollToTop(false); // reading the new rows
    w.settle();
    EXPECT_EQ(stream->viewedMostRecentID(), 102u);
    EXPECT_EQ(screen->unreadBar(), nullptr);
    EXPECT_EQ(screen->currentUnreadCount(), 0);
    EXPECT_EQ(bar->superview(), screen->view()); // still sliding away
    advance(0.25);
    EXPECT_EQ(bar->superview(), nullptr);
    EXPECT_EQ(bar->frame(), screen->unreadBarHiddenFrame());
    EXPECT_EQ(shell.dockUpdates, 1); // the dock is not asked when the bar goes
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadBarFrames, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "WithToolbar" : "WithoutToolbar"; });

TEST_F(StreamTables, NoBarWhileFindingOrWhenTheScreenTurnsItOff) {
    auto stream = std::make_shared<MemoryStream>();
    stream->addStatuses(statusesFrom(100, 3), PliroConcreteStatusesStream::AddingNewer);
    StreamWindow w(400, 600);
    auto screen = screenOf(stream);
    screen->setEnablesUnreadbar(false);
    w.show(screen);
    stream->setViewedMostRecentID(98);
    screen->updateStatusesUnreadCounterWithLastReadedStatus(nullptr);
    foundation::dispatch::drainForTests(5);
    EXPECT_EQ(screen->unreadBar(), nullptr);
    // Finding shows none either.
    screen->setEnablesUnreadbar(true);
    screen->startFind();
    screen->textField()->setText(QStringLiteral("Status"));
    screen->textViewDidChange(*screen->textField());
    ASSERT_TRUE(screen->findMode());
    screen->updateStatusesUnreadCounterWithLastReadedStatus(nullptr);
    foundation::dispatch::drainForTests(5);
    EXPECT_EQ(screen->unreadBar(), nullptr);
}

TEST_F(StreamTables, TwoScreensOfOneStreamAgreeWithoutAnEcho) {
    streamtest::RecordingShell shell;
    int posts = 0;
    auto stream = std::make_shared<MemoryStream>();
    stream->addStatuses(statusesFrom(100, 10), PliroConcreteStatusesStream::AddingNewer);
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        KQStatusStreamUnreadBarDidChangeCountNotification, stream,
        [&](const foundation::Notification &) { ++posts; });
    StreamWindow a(400, 500), b(400, 500);
    auto one = screenOf(stream), two = screenOf(stream);
    a.show(one);
    b.show(two);
    EXPECT_EQ(stream->viewedMostRecentID(), 100u);

    arrive(*stream, statusesFrom(103, 3), {&a, &b});
    ASSERT_TRUE(one->unreadBar());
    ASSERT_TRUE(two->unreadBar());
    EXPECT_EQ(one->currentUnreadCount(), 3);
    EXPECT_EQ(two->currentUnreadCount(), 3);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(shell.dockUpdates, 1);

    // Reading the new rows in one window clears the other's bar too.
    one->tableView()->scrollToTop(false);
    a.settle();
    b.settle();
    EXPECT_EQ(stream->viewedMostRecentID(), 103u);
    EXPECT_EQ(one->unreadBar(), nullptr);
    EXPECT_EQ(two->unreadBar(), nullptr);
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(shell.dockUpdates, 1);
}

TEST_F(StreamTables, ScrollToTopWithHumanityShowsTheOldestUnreadRowClampedToTheRowsShown) {
    auto stream = std::make_shared<MemoryStream>();
    stream->addStatuses(statusesFrom(100, 40), PliroConcreteStatusesStream::AddingNewer);
    StreamWindow w(400, 300);
    auto screen = screenOf(stream);
    w.show(screen);
    arrive(*stream, statusesFrom(106, 6), {&w});
    auto table = screen->tableView();
    EXPECT_EQ(stream->unreadCount(), 6);
    table->scrollToRow(IndexPath(0, 30), toolkit::TableView::ScrollPosition::Top, false); // far down
    w.settle();
    screen->unreadBarPressed();
    advance(0.5);
    w.settle();
    // Coming from below, the oldest unread row is the one that just comes into view on top.
    const auto rows = table->indexPathsForVisibleRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), IndexPath(0, 5));

    // More unread than rows shown: the last row shown, no more.
    stream->cap = 3;
    table->reloadData();
    w.settle();
    table->scrollToRow(IndexPath(1, 0), toolkit::TableView::ScrollPosition::ToVisible, false);
    w.settle();
    screen->scrollToTopWithHumanity();
    advance(0.5);
    w.settle();
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    const auto shown = table->indexPathsForVisibleRows();
    EXPECT_NE(std::find(shown.begin(), shown.end(), IndexPath(0, 2)), shown.end());
}

TEST_F(StreamTables, RowsAreCappedAndGapsGetTheirRow) {
    auto stream = std::make_shared<MemoryStream>();
    stream->cap = 5;
    PliroStatusList list = statusesFrom(100, 8);
    auto gap = std::make_shared<PliroDummyGapStatus>();
    gap->setSid(96);
    list.insert(list.begin() + 2, gap);
    stream->addStatuses(list, PliroConcreteStatusesStream::AddingNewer);
    StreamWindow w(400, 800);
    auto screen = screenOf(stream);
    int reachedTop = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        StreamViewDidReachTopNotification, nullptr, [&](const foundation::Notification &n) {
            if (n.object == screen) ++reachedTop;
        });
    w.show(screen);
    EXPECT_GT(stream->statuses()->size(), 5u);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 5);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(1), 1);
    EXPECT_GE(reachedTop, 1);
    if (gap->isGap()) {
        auto cell =
            std::dynamic_pointer_cast<PMStatusGapCell>(screen->tableView()->cellForRow(IndexPath(0, 2)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->gapStatus(), gap);
        EXPECT_TRUE(cell->loading());
        EXPECT_EQ(cell->frame().height(), 48);
    }
    // An empty list shows only the 40 pt loading row.
    auto empty = std::make_shared<MemoryStream>();
    StreamWindow e(400, 300);
    auto none = screenOf(empty);
    e.show(none);
    EXPECT_EQ(none->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(none->tableView()->rectForRow(IndexPath(1, 0)).height(), 40);
}

TEST_F(StreamTables, NotificationsOfOtherStreamsOrWithBadUserInfoChangeNothing) {
    auto stream = std::make_shared<MemoryStream>();
    auto other = std::make_shared<MemoryStream>();
    stream->addStatuses(statusesFrom(100, 5), PliroConcreteStatusesStream::AddingNewer);
    StreamWindow w(400, 600);
    auto screen = screenOf(stream);
    w.show(screen);
    auto &center = foundation::NotificationCenter::defaultCenter();
    // Another stream's news, then the screen's own stream's with missing or wrong user info.
    other->addStatuses(statusesFrom(300, 4), PliroConcreteStatusesStream::AddingNewer);
    other->addStatuses(statusesFrom(310, 2), PliroConcreteStatusesStream::AddingNewer);
    center.post(PliroStatusStreamDidReceiveNewStatusesNotificationKey, stream, {});
    center.post(PliroStatusStreamDidReceiveNewStatusesNotificationKey, stream,
                {{PliroStatusStreamNotificationAddingTypeKey, QStringLiteral("zero")},
                 {PliroStatusStreamNotificationStatusesArrayKey, 7}});
    center.post(PliroStatusStreamDidReceiveRequestErrorNotificationKey, other, {});
    center.post(PliroStatusStreamDidRemoveStatusNotificationKey, stream, {});
    center.post(KQStatusStreamUnreadBarDidChangeCountNotification, other, {});
    advance(0.2);
    w.settle();
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 5);
    EXPECT_FALSE(stream->isStreamEnded());
    EXPECT_EQ(screen->unreadBar(), nullptr);
}

// --- reading position with bad values ----------------------------------------------------------------

struct PositionCase {
    const char *name;
    QVariantMap saved;
    qint64 row;       // expected first visible row
    bool keepsOffset; // the saved offset -12 applies
};

class SavedPosition : public StreamTables, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(SavedPosition, IsClampedOrIgnored) {
    const auto &c = GetParam();
    auto stream = std::make_shared<MemoryStream>();
    foundation::UserDefaults::standard().setDictionary(c.saved, stream->autosaveName());
    StreamWindow w(400, 300);
    auto screen = screenOf(stream);
    w.show(screen);
    stream->addStatuses(statusesFrom(100, 30), PliroConcreteStatusesStream::AddingNewer); // a first page
    w.settle();
    auto table = screen->tableView();
    EXPECT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*table), IndexPath(0, c.row));
    EXPECT_DOUBLE_EQ(PUITableViewAdditions::relativeOffset(*table), c.keepsOffset ? 12 : 0);
}

QVariantMap position(QVariant id, QVariant offset, QVariant row) {
    QVariantMap m;
    if (id.isValid()) m.insert(KQStatusStreamViewController::kStatusIDKey, id);
    if (offset.isValid()) m.insert(KQStatusStreamViewController::kRelativeOffsetKey, offset);
    if (row.isValid()) m.insert(KQStatusStreamViewController::kPossibleRowKey, row);
    return m;
}

const QVariant none;
const QVariant id90 = QVariant::fromValue<qint64>(90); // row 10
const QVariant offset12 = 12.0;                        // row 10's top 12 pt above the visible top

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedPosition,
    ::testing::Values(
        PositionCase{"Exact", position(id90, offset12, 10), 10, true},
        PositionCase{"RowMovedFoundByID", position(id90, offset12, 4), 10, true},
        PositionCase{"RowOutOfRange", position(id90, offset12, QVariant::fromValue<qint64>(1LL << 40)), 10,
                     true},
        PositionCase{"NegativeRow", position(QVariant::fromValue<qint64>(100), offset12, -7), 0, true},
        PositionCase{"RowOfWrongType", position(id90, offset12, QStringLiteral("ten")), 10, true},
        PositionCase{"NonFiniteOffset", position(id90, std::numeric_limits<double>::infinity(), 10), 10,
                     false},
        PositionCase{"IDMissing", position(none, offset12, 10), 0, false},
        PositionCase{"IDOfWrongType", position(QStringLiteral("90"), offset12, 10), 0, false},
        PositionCase{"IDGone", position(QVariant::fromValue<qint64>(5000), offset12, 10), 0, false},
        PositionCase{"OnlyOtherKeys", QVariantMap{{QStringLiteral("other"), 1}}, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

// --- the row menu -----------------------------------------------------------------------------------------

QStringList menuTitles(QMenu &menu) {
    QStringList titles;
    for (QAction *a : menu.actions())
        titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return titles;
}

TEST_F(StreamTables, TheRowMenuListsSourceAndActiveRangesOnce) {
    auto screen = std::make_shared<KQStatusStreamViewController>();
    auto quoted = statustest::status(QStringLiteral("@bob and #tea&cake# again"), 0, 5);
    auto s = statustest::repost(QStringLiteral("@bob and @bob again #tea&cake#"), quoted, 6);
    s->setSource(QStringLiteral("Pliro Web"));
    s->setSourceUrl(QStringLiteral("http://pliro.test/app"));
    QMenu menu;
    screen->addMenuItemsForStatus(s, menu);
    const QStringList titles = menuTitles(menu);
    ASSERT_GE(titles.size(), 13);
    QStringList items;
    for (const auto &item : KQStatusMenuItems::items())
        items << item.title;
    EXPECT_EQ(titles.mid(0, 11), items);
    EXPECT_EQ(titles.mid(11, 2), (QStringList{QStringLiteral("-"), QStringLiteral("From Pliro Web")}));
    EXPECT_EQ(titles.count(QStringLiteral("@bob")), 1);
    // A raw "&" stays in the data and shows doubled; the tag is the flavor.
    int topics = 0;
    for (QAction *a : menu.actions()) {
        if (a->data().toString() == QStringLiteral("#tea&cake#")) {
            ++topics;
            EXPECT_EQ(a->text(), QStringLiteral("#tea&&cake#"));
            EXPECT_EQ(a->property("tag").toInt(), 5);
        }
        if (a->text() == QStringLiteral("@bob")) {
            EXPECT_EQ(a->property("tag").toInt(), 3);
        }
    }
    EXPECT_EQ(topics, 1) << titles.join(QLatin1Char('|')).toStdString();

    // Without a source link there is no source item and no separator for it.
    s->setSourceUrl(QString());
    auto plain = statustest::status(QStringLiteral("nothing to open"), 0, 7);
    plain->setSource(QStringLiteral("Pliro Web"));
    QMenu bare;
    screen->addMenuItemsForStatus(plain, bare);
    EXPECT_EQ(menuTitles(bare), items);
}

// --- the table's hover rule
// -------------------------------------------------------------------------------------

TEST_F(StreamTables, HoverEndsOnlyOutsideTheTableFrame) {
    auto window = toolkit::Window::create(Rect(100, 100, 700, 600));
    auto holder = std::make_shared<toolkit::View>(Rect(200, 50, 400, 500));
    window->rootView()->addSubview(holder);
    auto table = std::make_shared<KQStatusTableView>(Rect(10, 20, 300, 400)); // window x 210..510, y 70..470
    holder->addSubview(table);
    struct Case {
        double x, y;
        bool ends;
    };
    const Case cases[] = {{211, 300, true}, {213, 300, false}, {501, 300, true}, {499, 300, false},
                          {300, 69, true},  {300, 71, false},  {300, 471, true}, {300, 469, false}};
    for (const auto &c : cases)
        EXPECT_EQ(table->pointEndsHover(foundation::Point(c.x, c.y)), c.ends) << c.x << "," << c.y;
}

// --- archive and copy
// ---------------------------------------------------------------------------------------------

std::shared_ptr<PliroAccount> signedIn(uint64_t id) {
    auto account = std::make_shared<PliroAccount>();
    account->setUser(statustest::user(QStringLiteral("owner"), id));
    Pliro::sharedPliro()->addAccountPostsNotification(account, false);
    return account;
}

TEST_F(StreamTables, ArchivesRoundTripAndDropWhatIsGone) {
    auto account = signedIn(900);
    auto screen = std::make_shared<KQStatusStreamViewController>();
    screen->setAccount(account);
    screen->setStatusStream(account->timelineStream());
    screen->setDisablesAutomaticRefreshing(true);
    screen->setEnablesUnreadbar(false);
    screen->setEnablesAvatarDerepeater(true);
    const QByteArray data = foundation::KeyedArchiver::archivedData(screen);
    auto back = foundation::KeyedUnarchiver::unarchive<KQStatusStreamViewController>(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->account(), account);
    EXPECT_EQ(back->statusStream(), account->timelineStream());
    EXPECT_TRUE(back->disablesAutomaticRefreshing());
    EXPECT_FALSE(back->supportsAutoRefreshing());
    EXPECT_FALSE(back->enablesUnreadbar());
    EXPECT_TRUE(back->enablesAvatarDerepeater());
    EXPECT_EQ(back->cellDisplayStyle(), 0);

    // A copy shares the stream and the flags.
    auto copy = std::dynamic_pointer_cast<KQStatusStreamViewController>(screen->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->statusStream(), screen->statusStream());
    EXPECT_EQ(copy->statuses(), screen->statusStream()->statuses());
    EXPECT_EQ(copy->account(), account);
    EXPECT_TRUE(copy->disablesAutomaticRefreshing());
    EXPECT_FALSE(copy->enablesUnreadbar());

    // No stream: dropped. The account signed out: dropped.
    auto streamless = std::make_shared<KQStatusStreamViewController>();
    streamless->setAccount(account);
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchive<KQStatusStreamViewController>(
        foundation::KeyedArchiver::archivedData(streamless)));
    Pliro::sharedPliro()->removeAccount(account);
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchive<KQStatusStreamViewController>(data));
}

} // namespace
