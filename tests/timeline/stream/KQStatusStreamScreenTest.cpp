// The demo account's home timeline in a real window, over HTTP from the
// stand-in, driven through the window's host: paging, newer statuses arriving
// under the row being read, the unread bar, find mode, the row menu, the
// reading position across a restart and injected errors.

#include "CatalogueTestSupport.h"
#include "KQDateFormatter.h"
#include "KeyedArchiver.h"
#include "NetworkReadFaults.h"
#include "PMTimelineStatusesUnreadBar.h"
#include "PUITableViewEndCell.h"
#include "Pliro.h"
#include "PliroBaseStatus.h"
#include "PliroConcreteStatusesStream.h"
#include "PliroExpandedURL.h"
#include "PliroHTTPRequest.h"
#include "PliroShortURLManager.h"
#include "PliroTimelineStream.h"
#include "PliroUser.h"
#include "PopupMenus.h"
#include "StreamScreenHost.h"
#include "TextField.h"
#include "UserDefaults.h"

#include "WindowInput.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace servicetest;
using streamtest::StreamWindow;
using toolkit::IndexPath;

namespace {

class StreamScreen : public CatalogueTest {
protected:
    void SetUp() override {
        defaults = std::make_unique<streamtest::FreshUserDefaults>();
        CatalogueTest::SetUp();
        if (HasFatalFailure()) return;
        clock = foundation::VirtualClock::installNew();
        clock->advance(1424700000 - clock->now());
        Pliro::sharedPliro()->addAccountPostsNotification(account, false);
    }
    void TearDown() override {
        foundation::dispatch::drainForTests(5);
        Pliro::resetSharedForTests();
        foundation::Clock::install(nullptr);
        CatalogueTest::TearDown();
        defaults.reset();
    }
    void advance(double seconds) { uitest::runAnimationFrames(*clock, seconds); }

    std::shared_ptr<KQStatusStreamViewController> timelineScreen(const std::shared_ptr<PliroAccount> &a) {
        auto screen = std::make_shared<KQStatusStreamViewController>();
        screen->setAccount(a);
        screen->setStatusStream(a->timelineStream());
        return screen;
    }
    // Opens the timeline and waits for its first page to be shown.
    void open(StreamWindow &w, const std::shared_ptr<KQStatusStreamViewController> &screen) {
        w.show(screen);
        auto stream = screen->concreteStatusStream();
        ASSERT_TRUE(waitFor([&] { return stream->hasData() && !stream->isLoadingNewer(); }));
        advance(0.1);
        w.settle();
        ASSERT_GT(w.table()->numberOfRowsInSection(0), 3);
    }
    // A new status on the stand-in, then the column's heartbeat; answers once it is in the stream.
    void postAndRefresh(StreamWindow &w, const std::string &text) {
        auto stream = w.screen->concreteStatusStream();
        const size_t before = stream->statuses()->size();
        server.addStatus(server.demoUserId(), text);
        w.screen->refresh();
        ASSERT_TRUE(
            waitFor([&] { return stream->statuses()->size() > before && !stream->isLoadingNewer(); }));
    }
    std::shared_ptr<KQStatusCell> cellAt(StreamWindow &w, qint64 row) {
        return std::dynamic_pointer_cast<KQStatusCell>(w.table()->cellForRow(IndexPath(0, row)));
    }

    std::unique_ptr<streamtest::FreshUserDefaults> defaults;
    std::shared_ptr<foundation::VirtualClock> clock;
};

TEST_F(StreamScreen, PagesLoadAtTheEndAndNewStatusesArriveUnderTheRowBeingRead) {
    streamtest::RecordingShell shell;
    StreamWindow w(420, 640);
    auto screen = timelineScreen(account);
    open(w, screen);
    auto stream = screen->concreteStatusStream();
    auto table = w.table();

    // Wheel down to the loading row: an older page is appended.
    const qint64 firstPage = table->numberOfRowsInSection(0);
    for (int i = 0; i < 80 && table->numberOfRowsInSection(0) == firstPage; ++i) {
        w.wheelDown(6);
        advance(0.2);
        w.settle();
        waitFor([&] { return !stream->isLoadingOlder(); });
        w.settle();
    }
    EXPECT_GT(table->numberOfRowsInSection(0), firstPage);
    EXPECT_EQ(table->numberOfRowsInSection(0), qint64(stream->statuses()->size()));

    // Read from row 4, partly scrolled.
    table->scrollToRow(IndexPath(0, 4), toolkit::TableView::ScrollPosition::Top, false);
    table->setContentOffset(foundation::Point(0, table->contentOffset().y + 7));
    w.settle();
    const auto anchor = PUITableViewAdditions::indexPathForVisibleRow(*table);
    ASSERT_TRUE(anchor);
    const auto readStatus = screen->statusAtIndexPath(*anchor);
    const double readTop = w.rowTopInWindow(*anchor);
    const int dockBefore = shell.dockUpdates;
    EXPECT_EQ(screen->unreadBar(), nullptr);

    postAndRefresh(w, "a fresh status from the stand-in");
    // Not a row before its insertion: the rows still map onto what the table was told.
    EXPECT_EQ(screen->statusAtIndexPath(*anchor), readStatus);
    advance(0.1);
    w.settle();
    const IndexPath moved(0, anchor->row + 1);
    EXPECT_EQ(screen->statusAtIndexPath(moved), readStatus);
    EXPECT_DOUBLE_EQ(w.rowTopInWindow(moved), readTop);
    ASSERT_NE(screen->unreadBar(), nullptr);
    EXPECT_EQ(screen->unreadBar()->unreadCount(), 1);
    EXPECT_EQ(screen->unreadBar()->unreadHint(), QStringLiteral("1 New Statuses"));
    EXPECT_EQ(shell.dockUpdates, dockBefore + 1);
    advance(0.3);
    w.settle();
    EXPECT_EQ(screen->unreadBar()->frame(), screen->unreadBarVisibleFrame());
    uitest::saveTestPicture(w.host()->renderImage());

    // A click on the bar brings the new status into view and reading it ends the bar.
    QTest::mouseClick(w.host(), Qt::LeftButton, {}, w.centre(*screen->unreadBar()));
    advance(0.5);
    w.settle();
    advance(0.3);
    w.settle();
    EXPECT_EQ(screen->unreadBar(), nullptr);
    EXPECT_EQ(screen->currentUnreadCount(), 0);
}

class StreamScreenTop : public StreamScreen, public ::testing::WithParamInterface<bool> {};

TEST_P(StreamScreenTop, NewStatusesScrollIntoViewOnlyWithThePreference) {
    foundation::UserDefaults::standard().setBool(GetParam(), KQScrollToTopAutomaticallyDefaultsKey);
    streamtest::RecordingShell shell;
    StreamWindow w(420, 640);
    auto screen = timelineScreen(account);
    open(w, screen);
    const auto top = screen->statusAtIndexPath(IndexPath(0, 0));
    postAndRefresh(w, "news at the very top");
    advance(0.1);
    w.settle();
    advance(0.5);
    w.settle();
    const auto first = PUITableViewAdditions::indexPathForVisibleRow(*w.table());
    ASSERT_TRUE(first);
    if (GetParam()) {
        EXPECT_EQ(*first, IndexPath(0, 0));
        EXPECT_NE(screen->statusAtIndexPath(*first), top);
    } else {
        EXPECT_EQ(screen->statusAtIndexPath(*first), top);
        ASSERT_NE(screen->unreadBar(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamScreenTop, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "PreferenceOn" : "PreferenceOff"; });

TEST_F(StreamScreen, WheelingPastTheTopAsksForNewerStatusesOneAtATime) {
    streamtest::RecordingShell shell;
    StreamWindow w(420, 640);
    auto screen = timelineScreen(account);
    open(w, screen);
    auto stream = screen->concreteStatusStream();
    auto table = w.table();
    const QPointF p = w.centre(*table);
    // Plain wheel notches upwards, then the burst's synthesised end.
    auto burstUp = [&](int notches) {
        for (int i = 0; i < notches; ++i) {
            QWheelEvent notch(p, p, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(w.host(), &notch);
            advance(0.05);
        }
        advance(0.3);
        w.settle();
    };
    auto newerRequests = [&] { return server.requestsTo("friends_timeline.json").size(); };

    // Up from a little way down and on past the top in one burst: a pull like any other.
    table->setContentOffset(foundation::Point(0, table->contentOffset().y + 200));
    w.settle();
    server.clearRequests();
    burstUp(14);
    EXPECT_TRUE(waitFor([&] { return newerRequests() >= 1; }));
    ASSERT_TRUE(waitFor([&] { return !stream->isLoadingNewer(); }));
    EXPECT_EQ(newerRequests(), 1u);
    advance(0.5);
    table->scrollToTop(false);
    w.settle();
    server.clearRequests();

    // From the top: one request; more bursts while it is answered add none.
    sandbox::Answer slow;
    slow.path = "friends_timeline.json";
    slow.delayMs = 3000; // open through all three bursts, however loaded the machine
    server.setNextAnswers(slow);
    EXPECT_FALSE(table->isDragging()); // the first burst ended, though its row scrolled away
    burstUp(6);
    ASSERT_TRUE(stream->isLoadingNewer());
    burstUp(6);
    burstUp(6);
    // The request may still be on its way to the stand-in.
    EXPECT_TRUE(waitFor([&] { return newerRequests() >= 1; }));
    ASSERT_TRUE(waitFor([&] { return !stream->isLoadingNewer(); }));
    EXPECT_EQ(newerRequests(), 1u);
    server.clearAnswers();
    advance(0.5);
    w.settle();
    // The answer closed the header; the next pull from the top asks again, once.
    burstUp(6);
    ASSERT_TRUE(waitFor([&] { return !stream->isLoadingNewer(); }));
    EXPECT_EQ(newerRequests(), 2u);
}

TEST_F(StreamScreen, ARowShowsItsLinksTitleAsSoonAsTheLinkComesBackExpanded) {
    // A link whose expansion has a title of its own (a video, music, an event or a vote),
    // not expanded yet in this process, whose expansion is held back a while.
    const auto expanded = [](const QString &l) {
        return PliroShortURLManager::defaultManager()->expandedURLWithShortURL(l);
    };
    QString link;
    server.inspect([&](const sandbox::Store &st) {
        for (const auto &[shortURL, entry] : st.shortUrls) {
            const bool titled = entry.type == 1 || entry.type == 2 || entry.type == 3 || entry.type == 5;
            if (link.isEmpty() && !entry.longUrl.empty() && titled && !expanded(q(shortURL)))
                link = q(shortURL);
        }
    });
    if (link.isEmpty()) GTEST_SKIP() << "every titled link of the stand-in was expanded by an earlier test";
    sandbox::Answer slow;
    slow.path = "short_url/expand.json";
    slow.count = 5;
    slow.delayMs = 1500;
    server.setNextAnswers(slow);
    server.addStatus(server.demoUserId(), "watch " + link.toStdString() + " tonight");

    streamtest::RecordingShell shell;
    StreamWindow w(420, 640);
    open(w, timelineScreen(account));
    auto cell = cellAt(w, 0);
    ASSERT_TRUE(cell && cell->status() && cell->status()->text().contains(link));
    auto text = cell->content()->attributedString();
    ASSERT_TRUE(text && !text->attachments().empty());
    const foundation::Rect f = text->attachments().front().second->derivedFrame();
    const QPoint topLeft = w.at(*cell, foundation::Point(f.minX(), f.maxY()));
    const QRect button(topLeft, QSize(int(f.width()), int(f.height())));
    const QImage before = w.host()->renderImage().copy(button);
    ASSERT_FALSE(expanded(link)) << "the expansion came back before the row was drawn";

    // Nothing but the answer happens: no scroll, no pointer, no reload.
    ASSERT_TRUE(waitFor([&] { return expanded(link) != nullptr; }));
    ASSERT_NE(expanded(link)->attachmentTitle(), QStringLiteral("网页链接"));
    w.settle();
    const QImage shown = w.host()->renderImage();
    uitest::saveTestPicture(shown);
    EXPECT_NE(shown.copy(button), before);
    // What the screen shows is what a fresh drawing of the row shows.
    cell->contentView()->setContentsChangedAfterLastDrawing(true);
    cell->setNeedsDisplay();
    w.settle();
    EXPECT_EQ(w.host()->renderImage().copy(button), shown.copy(button));
    server.clearAnswers();
}

TEST_F(StreamScreen, FindModeFiltersWithoutBarOrPushAndReturnSelectsTheFirstRow) {
    streamtest::RecordingShell shell;
    StreamWindow w(420, 640);
    auto screen = timelineScreen(account);
    open(w, screen);
    auto table = w.table();
    // A word of some status's text, not of every one.
    const QString text = screen->statusAtIndexPath(IndexPath(0, 2))->text();
    QString word;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (part.size() >= 5 && !part.contains(QLatin1Char('@')) && !part.contains(QLatin1Char('#'))) {
            word = part;
            break;
        }
    ASSERT_FALSE(word.isEmpty()) << text.toStdString();

    w.host()->makeFirstResponder(table);
    windowinput::keyInto(*w.window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(screen->findViewVisible());
    advance(0.4);
    // Keys go to the window; the seeded texts are not ASCII, each character is a key of its text.
    windowinput::typeInto(*w.window, word);
    w.settle();
    ASSERT_EQ(screen->textField()->text(), word);
    ASSERT_TRUE(screen->findMode());
    EXPECT_EQ(table->numberOfSections(), 1);
    const qint64 matches = table->numberOfRowsInSection(0);
    EXPECT_GE(matches, 1);
    EXPECT_EQ(matches, qint64(screen->filteredStatus().size()));
    for (const auto &s : screen->filteredStatus())
        EXPECT_TRUE(
            s->text().contains(word, Qt::CaseInsensitive) ||
            (s->quotedBaseStatus() && s->quotedBaseStatus()->text().contains(word, Qt::CaseInsensitive)) ||
            (s->user() && s->user()->screenName().contains(word, Qt::CaseInsensitive)));

    // Newer statuses are not pushed into the filtered rows and show no bar.
    postAndRefresh(w, "arrives while finding");
    advance(0.1);
    w.settle();
    EXPECT_EQ(table->numberOfRowsInSection(0), matches);
    EXPECT_EQ(screen->unreadBar(), nullptr);

    windowinput::keyInto(*w.window, Qt::Key_Return);
    w.settle();
    ASSERT_TRUE(table->indexPathForSelectedRow());
    EXPECT_EQ(*table->indexPathForSelectedRow(), IndexPath(0, 0));
    uitest::saveTestPicture(w.host()->renderImage());
}

TEST_F(StreamScreen, ARightClickShowsTheRowMenuWithoutSelecting) {
    StreamWindow w(420, 640);
    auto screen = timelineScreen(account);
    open(w, screen);
    auto table = w.table();
    table->selectRow(IndexPath(0, 0), false, toolkit::TableView::ScrollPosition::None);
    auto cell = cellAt(w, 1);
    ASSERT_TRUE(cell);
    QStringList titles;
    std::vector<bool> enabled;
    popupmenus::NextMenu watch([&](QMenu &menu) {
        for (QAction *a : menu.actions())
            if (!a->isSeparator()) {
                titles << a->text();
                enabled.push_back(a->isEnabled());
            }
    });
    QTest::mouseClick(w.host(), Qt::RightButton, {}, w.centre(*cell));
    w.settle();
    ASSERT_GE(titles.size(), 11);
    EXPECT_EQ(titles.front(), QStringLiteral("Reply"));
    // Validated as it opens: a status row can be replied to.
    EXPECT_TRUE(enabled.front());
    ASSERT_TRUE(table->indexPathForSelectedRow());
    EXPECT_EQ(*table->indexPathForSelectedRow(), IndexPath(0, 0));
}

TEST_F(StreamScreen, TheReadingPositionComesBackThroughARestoredAccountAndStream) {
    QByteArray archive;
    IndexPath saved;
    uint64_t savedID = 0;
    double savedTop = 0;
    {
        StreamWindow w(420, 640);
        auto screen = timelineScreen(account);
        open(w, screen);
        auto table = w.table();
        table->scrollToRow(IndexPath(0, 5), toolkit::TableView::ScrollPosition::Top, false);
        table->setContentOffset(foundation::Point(0, table->contentOffset().y + 11));
        w.settle();
        saved = *PUITableViewAdditions::indexPathForVisibleRow(*table);
        savedID = screen->statusAtIndexPath(saved)->sid();
        savedTop = w.rowTopInWindow(saved);
        archive = foundation::KeyedArchiver::archivedData(screen);
        w.column->removeTop(); // disappearing saves the position
        const QVariantMap position =
            foundation::UserDefaults::standard().dictionaryForKey(screen->statusStream()->autosaveName());
        EXPECT_EQ(position.value(KQStatusStreamViewController::kStatusIDKey).toULongLong(), savedID);
        EXPECT_EQ(position.value(KQStatusStreamViewController::kPossibleRowKey).toLongLong(), saved.row);
        EXPECT_GT(screen->statusStream()->cacheTime(), 0);
    }
    // As after a restart: a fresh account set, the same user, an empty stream.
    Pliro::resetSharedForTests();
    auto again = std::make_shared<PliroAccount>();
    again->setUser(account->user());
    again->setApiRoot(apiRoot());
    again->setOAuth2Token(ordinaryToken);
    Pliro::sharedPliro()->addAccountPostsNotification(again, false);
    auto restored = foundation::KeyedUnarchiver::unarchive<KQStatusStreamViewController>(archive);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->account(), again);
    EXPECT_EQ(restored->statusStream(), again->timelineStream());
    EXPECT_FALSE(restored->statusStream()->hasData());
    StreamWindow w(420, 640);
    open(w, restored);
    const auto first = PUITableViewAdditions::indexPathForVisibleRow(*w.table());
    ASSERT_TRUE(first);
    EXPECT_EQ(restored->statusAtIndexPath(*first)->sid(), savedID);
    EXPECT_DOUBLE_EQ(w.rowTopInWindow(*first), savedTop);
    uitest::saveTestPicture(w.host()->renderImage());
}

// Reading is kept while the screen stays: a crash costs no more than the last seconds.
TEST_F(StreamScreen, TheReadingPositionIsSavedSecondsAfterAScrollWhileTheScreenStays) {
    StreamWindow w(420, 640);
    auto screen = timelineScreen(account);
    open(w, screen);
    advance(KQStatusStreamViewController::kReadingPositionSaveDelay + 1);
    const QString name = screen->statusStream()->autosaveName();
    foundation::UserDefaults::standard().removeObject(name);

    w.wheelDown(6);
    advance(0.2);
    w.settle();
    advance(1.0);
    EXPECT_TRUE(foundation::UserDefaults::standard().dictionaryForKey(name).isEmpty());
    // Saved no later than two seconds after the scroll.
    double waited = 1.2;
    while (foundation::UserDefaults::standard().dictionaryForKey(name).isEmpty() && waited < 30) {
        advance(0.1);
        waited += 0.1;
    }
    EXPECT_LE(waited, 2.0 + 0.35);
    const auto anchor = PUITableViewAdditions::indexPathForVisibleRow(*w.table());
    ASSERT_TRUE(anchor);
    EXPECT_GT(anchor->row, 0);
    const QVariantMap position = foundation::UserDefaults::standard().dictionaryForKey(name);
    EXPECT_EQ(position.value(KQStatusStreamViewController::kStatusIDKey).toULongLong(),
              screen->statusAtIndexPath(*anchor)->sid());
    EXPECT_EQ(position.value(KQStatusStreamViewController::kPossibleRowKey).toLongLong(), anchor->row);
}

// Items whose ID reads as nothing (null, 0, negative, a fraction, a text of no
// digits, anything past the signed 64-bit range, as a number or a text) or that a page
// holds twice are no rows, and the next newer page still asks from the newest
// real status, so a status posted meanwhile arrives.
TEST_F(StreamScreen, ItemsWithoutAReadableIDOrTwiceInAPageAreNoRowsAndNewStatusesStillArrive) {
    const std::string author = R"("user":{"id":)" + std::to_string(server.demoUserId()) +
                               R"(,"screen_name":"pliro_demo","name":"Pliro Demo"})";
    const auto item = [&](const std::string &id, const std::string &text) {
        return R"({"id":)" + id + R"(,"created_at":"Mon Feb 23 13:00:00 +0000 2015","text":")" + text +
               R"(",)" + author + "}";
    };
    sandbox::Answer page;
    page.path = "statuses/friends_timeline.json";
    std::string odd;
    for (const char *id :
         {"null", R"("")", R"("0")", "0", "-1", "1.5", "true", "{}", "[]", R"("not-a-number")",
          R"("18446744073709551615")", "18446744073709551615", "10000000000000000000", "9223372036854775808",
          R"("9223372036854775808")", "18446744073709551616"})
        odd += item(id, std::string("the id ") + (id[0] == '"' ? "text" : "value")) + ",";
    page.body = R"({"statuses":[)" + odd + item("902", "twice") + "," + item("902", "twice again") + "," +
                item("901", "plain") + R"(],"total_number":19})";
    server.setNextAnswers(page);

    StreamWindow w(420, 640);
    auto screen = timelineScreen(account);
    w.show(screen);
    auto stream = screen->concreteStatusStream();
    ASSERT_TRUE(waitFor([&] { return stream->hasData() && !stream->isLoadingNewer(); }));
    advance(0.1);
    w.settle();
    ASSERT_EQ(w.table()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(screen->statusAtIndexPath(IndexPath(0, 0))->text(), "twice");
    EXPECT_EQ(screen->statusAtIndexPath(IndexPath(0, 1))->sid(), 901u);
    EXPECT_EQ(stream->newestStatusID(), 902u);

    server.clearRequests();
    postAndRefresh(w, "posted after the odd page");
    // The newer page; the short list may also ask for an older one (max_id) meanwhile.
    auto asked = server.requestsTo("statuses/friends_timeline.json");
    std::erase_if(asked, [](const auto &r) { return r.queryValue("max_id").value_or("0") != "0"; });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().queryValue("since_id").value_or(""), "902");
    advance(0.1);
    w.settle();
    EXPECT_EQ(screen->statusAtIndexPath(IndexPath(0, 0))->text(), "posted after the odd page");
    uitest::saveTestPicture(w.host()->renderImage());
}

// A home poll answered a byte at a time, for ever: the request is never silent
// for its idle time-out, so only its deadline ends it; the stream is then free,
// and the next refresh (as the heartbeat makes it) brings a status posted meanwhile.
TEST_F(StreamScreen, ADrippingPollEndsByItsDeadlineAndTheNextRefreshBringsANewStatus) {
    StreamWindow w(420, 640);
    auto screen = timelineScreen(account);
    open(w, screen);
    auto stream = screen->concreteStatusStream();
    sandbox::Answer drip;
    drip.path = "statuses/friends_timeline.json";
    drip.status = 200;
    drip.body = R"({"statuses":[)";
    drip.dripMs = 20;
    server.setNextAnswers(drip);
    server.clearRequests();
    foundation::BoundedReader::resetPeakHeldBytes();
    screen->refresh();
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo("statuses/friends_timeline.json").empty(); }));
    ASSERT_TRUE(stream->isLoadingNewer());
    const auto ended = [&] { return !stream->isLoadingNewer(); };
    ASSERT_TRUE(testsupport::advanceThroughADrip(
        *clock, PliroHTTPRequest::kDefaultDeadlineInterval - 1, 1,
        [](const std::function<bool()> &done) { return waitFor(done); }, ended));
    // Heartbeats meanwhile find the stream still waiting.
    EXPECT_FALSE(ended());
    clock->advance(2);
    ASSERT_TRUE(waitFor(ended));
    advance(0.1);

    postAndRefresh(w, "posted while the poll dripped");
    advance(0.1);
    w.settle();
    EXPECT_EQ(screen->statusAtIndexPath(IndexPath(0, 0))->text(), "posted while the poll dripped");
    uitest::saveTestPicture(w.host()->renderImage());
}

// Two screens of one stream, as a column and a satellite window: the column's
// screen went away with its reading position saved, newer statuses came through
// the satellite (reading further down), and the column's row is chosen again. The
// new screen opens at the saved row; the rows above it were never in view and stay
// unread.
TEST_F(StreamScreen, ANewScreenOfTheStreamLeavesTheRowsAboveItsSavedRowUnread) {
    StreamWindow satellite(420, 640);
    auto other = timelineScreen(account);
    open(satellite, other);
    auto stream = other->concreteStatusStream();
    {
        StreamWindow w(420, 640);
        auto screen = timelineScreen(account);
        open(w, screen);
        w.column->removeTop(); // saves the position: the newest row at the top
    }
    satellite.table()->scrollToRow(IndexPath(0, 6), toolkit::TableView::ScrollPosition::Top, false);
    satellite.settle();
    const uint64_t viewed = stream->viewedMostRecentID();
    ASSERT_EQ(viewed, stream->newestStatusID());

    const size_t before = stream->statuses()->size();
    server.addStatus(server.demoUserId(), "a first mention meanwhile");
    server.addStatus(server.demoUserId(), "a second mention meanwhile");
    other->refresh();
    ASSERT_TRUE(
        waitFor([&] { return stream->statuses()->size() >= before + 2 && !stream->isLoadingNewer(); }));
    advance(0.1);
    satellite.settle();
    ASSERT_EQ(stream->viewedMostRecentID(), viewed) << "the satellite reads further down";

    StreamWindow w(420, 640);
    auto again = timelineScreen(account);
    w.show(again);
    advance(0.1);
    w.settle();
    const auto first = PUITableViewAdditions::indexPathForVisibleRow(*w.table());
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, IndexPath(0, 2));
    EXPECT_EQ(again->statusAtIndexPath(*first)->sid(), viewed);
    EXPECT_EQ(stream->viewedMostRecentID(), viewed);
    ASSERT_NE(again->unreadBar(), nullptr);
    EXPECT_EQ(again->unreadBar()->unreadCount(), 2);
    advance(0.3);
    w.settle();
    uitest::saveTestPicture(w.host()->renderImage());
}

// The column's heartbeat refreshes the rows' relative times, also when no newer
// status comes (a second column's list that does not change).
TEST_F(StreamScreen, TheHeartbeatRefreshesTheRowsTimesWithoutNewStatuses) {
    StreamWindow w(420, 640);
    auto screen = timelineScreen(account);
    open(w, screen);
    // The stand-in's statuses are of its own day: the row's status is made three
    // days older than the clock, as three days of reading would make it.
    auto cell = cellAt(w, 0);
    ASSERT_TRUE(cell && cell->status());
    const QString before = cell->timeText();
    cell->status()->setCreatedAt(int64_t(clock->now()) - 3 * 86400);
    const QString expected = KQDateFormatter::shared().stringForTime(cell->status()->createdAt());
    ASSERT_EQ(expected, QStringLiteral("3 days"));
    ASSERT_NE(expected, before);
    auto stream = screen->concreteStatusStream();
    screen->refresh();
    ASSERT_TRUE(waitFor([&] { return !stream->isLoadingNewer(); }));
    advance(0.1);
    w.settle();
    EXPECT_EQ(cellAt(w, 0)->timeText(), expected);
    uitest::saveTestPicture(w.host()->renderImage());
}

TEST_F(StreamScreen, APrunedStatusOpensTheListAtTheTop) {
    StreamWindow w(420, 640);
    auto screen = timelineScreen(account);
    // A position whose status is in no page, at a row that exists.
    foundation::UserDefaults::standard().setDictionary(
        {{KQStatusStreamViewController::kStatusIDKey, QVariant::fromValue<qint64>(12345)},
         {KQStatusStreamViewController::kRelativeOffsetKey, -30.0},
         {KQStatusStreamViewController::kPossibleRowKey, QVariant::fromValue<qint64>(3)}},
        screen->statusStream()->autosaveName());
    open(w, screen);
    EXPECT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*w.table()), IndexPath(0, 0));
    EXPECT_EQ(PUITableViewAdditions::relativeOffset(*w.table()), 0);
}

TEST_F(StreamScreen, AnOlderPageErrorShowsInTheLoadingRowAndADoubleClickRetries) {
    StreamWindow w(420, 640);
    auto screen = timelineScreen(account);
    open(w, screen);
    auto stream = screen->concreteStatusStream();
    auto table = w.table();
    const size_t rows = stream->statuses()->size();
    sandbox::Answer failure;
    failure.count = 1;
    failure.path = "statuses/friends_timeline.json";
    failure.status = 500;
    failure.body =
        R"({"error":"server busy","error_code":10001,"request":"/2/statuses/friends_timeline.json"})";
    server.setNextAnswers(failure);
    stream->loadOlder();
    ASSERT_TRUE(waitFor([&] { return !stream->isLoadingOlder(); }));
    w.settle();
    EXPECT_TRUE(stream->isStreamEnded());
    EXPECT_TRUE(stream->loadOlderError());
    EXPECT_EQ(stream->statuses()->size(), rows);
    const IndexPath loading(1, 0);
    EXPECT_EQ(table->rectForRow(loading).height(), 80);
    table->scrollToRow(loading, toolkit::TableView::ScrollPosition::ToVisible, false);
    w.settle();
    auto end = std::dynamic_pointer_cast<PUITableViewEndCell>(table->cellForRow(loading));
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->error());
    uitest::saveTestPicture(w.host()->renderImage());

    // What a window system sends for a double click: press, release, double click, release.
    const QPoint c = w.centre(*end);
    QTest::mouseClick(w.host(), Qt::LeftButton, {}, c);
    EXPECT_TRUE(stream->isStreamEnded()); // one click does not retry
    QTest::mouseDClick(w.host(), Qt::LeftButton, {}, c);
    QTest::mouseRelease(w.host(), Qt::LeftButton, {}, c);
    ASSERT_TRUE(waitFor([&] { return stream->statuses()->size() > rows && !stream->isLoadingOlder(); }));
    w.settle();
    EXPECT_GT(table->numberOfRowsInSection(0), qint64(rows));
}

} // namespace
