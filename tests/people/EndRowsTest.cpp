// The end row of every list screen in every state of its first page: a spinner
// while the page is asked (here held back by the stand-in), the end mark after an
// empty last page, the error line after a refusal. The searches screen's trends
// row shows its spinner while the trends are asked and keeps it after a failure.

#include "PeopleScreenSupport.h"

#include "KQSearchesViewController.h"
#include "KQStatusStreamViewController.h"
#include "PMListsViewController.h"
#include "PMMessagesViewController.h"
#include "PMTrendTitleCell.h"
#include "PMUserFollowersViewController.h"
#include "PMUserSearchViewController.h"
#include "PUITableViewEndCell.h"
#include "PliroMentionsStream.h"

#include <gtest/gtest.h>

using namespace peopletest;
using foundation::Rect;
using toolkit::IndexPath;

namespace {

// The value picks the request path, the controller and the prepared answer, so a new screen needs
// a case in path() and makeScreen() and a fitting empty body in prepareAnswer().
enum class Screen { Statuses, Followers, UserSearch, Lists, Conversations, Searches };
// Delayed holds the answer back, Empty answers with no entries and Failed refuses the request;
// prepareAnswer() arranges each.
enum class State { Delayed, Empty, Failed };

struct Case {
    const char *name;
    Screen screen;
    State state;
};

// Searches has no Empty case: its checks expect trends that have not loaded, and prepareAnswer()
// has no body for an empty trends list.
const Case kCases[] = {
    {"StatusesDelayed", Screen::Statuses, State::Delayed},
    {"StatusesEmpty", Screen::Statuses, State::Empty},
    {"StatusesFailed", Screen::Statuses, State::Failed},
    {"FollowersDelayed", Screen::Followers, State::Delayed},
    {"FollowersEmpty", Screen::Followers, State::Empty},
    {"FollowersFailed", Screen::Followers, State::Failed},
    {"UserSearchDelayed", Screen::UserSearch, State::Delayed},
    {"UserSearchFindingNobody", Screen::UserSearch, State::Empty},
    {"UserSearchFailed", Screen::UserSearch, State::Failed},
    {"ListsDelayed", Screen::Lists, State::Delayed},
    {"ListsEmpty", Screen::Lists, State::Empty},
    {"ListsFailed", Screen::Lists, State::Failed},
    {"ConversationsDelayed", Screen::Conversations, State::Delayed},
    {"ConversationsEmpty", Screen::Conversations, State::Empty},
    {"ConversationsFailed", Screen::Conversations, State::Failed},
    {"TrendsDelayed", Screen::Searches, State::Delayed},
    {"TrendsFailed", Screen::Searches, State::Failed},
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Case. Without it a
// failing case would be printed as raw bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// Pixels of a rectangle (window coordinates, y up) that are not the list's background.
int inkIn(const QImage &image, const Rect &r) {
    int ink = 0;
    // Image rows count down from the top while the rectangle's y goes up, so the top edge is
    // flipped: in an image 600 high, a maxY of 500 starts at row 100. One window point is taken as
    // one image pixel.
    const int top = int(image.height() - r.maxY());
    // The bounds are clamped to the image, so a rectangle partly outside counts just its visible
    // part and one wholly outside gives 0.
    for (int y = std::max(0, top); y < std::min(image.height(), top + int(r.height())); ++y)
        for (int x = std::max(0, int(r.x())); x < std::min(image.width(), int(r.maxX())); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The background is taken as grey 245 with a tolerance of 24 per channel. A channel at
            // 221 still passes as background and one at 220 counts as ink; pure white, 10 away,
            // does not count.
            if (std::abs(c.red() - 245) > 24 || std::abs(c.green() - 245) > 24 ||
                std::abs(c.blue() - 245) > 24)
                ++ink;
        }
    return ink;
}

// The order of calls matters: prepareAnswer() first, so the answer waits at the server, then
// makeScreen(), then showAndWait(), and lastRow() once the page is in.
class EndRows : public PeopleScreenTest, public ::testing::WithParamInterface<Case> {
protected:
    // Serves both to prepare the answer and to recognise the request in showAndWait(), so it has
    // to be the path the screen really asks for its first page.
    std::string path() const {
        switch (GetParam().screen) {
        case Screen::Statuses:
            return "statuses/mentions.json";
        case Screen::Followers:
            return "friendships/followers.json";
        case Screen::UserSearch:
            return "search/users.json";
        case Screen::Lists:
            return "friendships/groups.json";
        case Screen::Conversations:
            return "2/direct_messages.json";
        case Screen::Searches:
            return "trends/hourly.json";
        }
        return {};
    }
    std::shared_ptr<PUIViewController> makeScreen() {
        switch (GetParam().screen) {
        case Screen::Statuses: {
            auto s = std::make_shared<KQStatusStreamViewController>();
            s->setAccount(account);
            s->setStatusStream(account->statusMentionsStream());
            return s;
        }
        case Screen::Followers: {
            auto s = std::make_shared<PMUserFollowersViewController>();
            s->setAccount(account);
            s->setUser(account->user());
            return s;
        }
        case Screen::UserSearch: {
            // Called before the controller gets its account, here and for the conversations.
            givePrivilegedToken();
            auto s = std::make_shared<PMUserSearchViewController>();
            s->setAccount(account);
            s->setKeyword(QStringLiteral("nobody_is_called_so"));
            return s;
        }
        case Screen::Lists: {
            auto s = std::make_shared<PMListsViewController>();
            s->setAccount(account);
            return s;
        }
        case Screen::Conversations: {
            givePrivilegedToken();
            auto s = std::make_shared<PMMessagesViewController>();
            s->setAccount(account);
            return s;
        }
        case Screen::Searches: {
            auto s = std::make_shared<KQSearchesViewController>();
            s->setAccount(account);
            return s;
        }
        }
        return nullptr;
    }
    void prepareAnswer() {
        sandbox::Answer a;
        a.path = path();
        switch (GetParam().state) {
        case State::Delayed:
            // Four seconds from the request. The checks of the delayed state hold only while they
            // run within that time.
            a.delayMs = 4000;
            break;
        case State::Empty:
            if (GetParam().screen == Screen::UserSearch) return; // the stand-in finds nobody itself
            if (GetParam().screen == Screen::Conversations) {
                // Nothing received and nothing sent.
                a.body = R"({"direct_messages": [], "total_number": 0})";
                // This screen needs two answers. The one for received messages is queued here;
                // then the same body, under the path for sent messages, is queued by the call at
                // the end.
                server->setNextAnswers(a);
                a.path = "direct_messages/sent.json";
                break;
            }
            // The name of the empty array depends on the endpoint: statuses, lists, or users,
            // which the followers screen gets as the remaining case.
            a.body = GetParam().screen == Screen::Statuses ? R"({"statuses": [], "total_number": 0})"
                     : GetParam().screen == Screen::Lists
                         ? R"({"lists": [], "total_number": 0})"
                         : R"({"users": [], "next_cursor": 0, "total_number": 0})";
            break;
        case State::Failed:
            // The refusal is a complete answer of its own, so the one begun above is left unused.
            server->setNextAnswers(refusal(path(), 10001));
            return;
        }
        server->setNextAnswers(a);
    }
    // Shows the screen and waits for its first page to be asked, and answered
    // unless it is held back.
    void showAndWait(const std::shared_ptr<PUIViewController> &s) {
        column->show(s);
        compose();
        if (GetParam().screen == Screen::Searches) advance(1); // the trends are asked 0.8 s later
        // Waits until the server has seen the request. A delayed case goes no further than this,
        // since its answer must still be outstanding when the rows are checked.
        ASSERT_TRUE(servicetest::waitFor([&] { return !server->requestsTo(path()).empty(); }));
        if (GetParam().state != State::Delayed) {
            // Requests run on connections of their own, so answers come in any
            // order: a list's page is in once its end row shows it, ended or failed.
            if (auto *list = dynamic_cast<PMSearchableTableViewController *>(s.get())) {
                // Each try moves the virtual clock a little and looks at the last row afresh,
                // because the row may be replaced when the page arrives.
                ASSERT_TRUE(servicetest::waitFor([&] {
                    advance(0.05);
                    // The cast gives null when there is no last row or it is another kind of cell,
                    // and the wait then goes on.
                    auto end = std::dynamic_pointer_cast<PUITableViewEndCell>(lastRow(*list->tableView()));
                    return end && (end->isEnded() || end->error());
                }));
            } else {
                // A failed trends request changes nothing to wait for: give it the
                // time a later request takes to be answered.
                auto after = std::make_shared<servicetest::Delivery>();
                account->userWithUsername(QStringLiteral("pliro_demo_after"),
                                          servicetest::recordingCallback(after));
                ASSERT_TRUE(servicetest::waitFor([&] { return after->count() == 1; }));
            }
        }
        advance(0.2);
        compose();
        advance(0.2);
    }
    // Returns the last row of the last section, scrolled into view and composed so that its cell
    // can be fetched and measured. With 3 sections and 5 rows in the last, that is section 2, row
    // 4. The result is null when there are no sections or the last one is empty, even if earlier
    // sections have rows.
    std::shared_ptr<toolkit::TableViewCell> lastRow(toolkit::TableView &table) {
        compose();
        const qint64 section = table.numberOfSections() - 1;
        if (section < 0 || table.numberOfRowsInSection(section) == 0) return nullptr;
        const IndexPath p(section, table.numberOfRowsInSection(section) - 1);
        table.scrollToRow(p, toolkit::TableView::ScrollPosition::ToVisible, false);
        compose();
        return table.cellForRow(p);
    }
};

} // namespace

TEST_P(EndRows, TheEndRowShowsTheStateOfTheFirstPage) {
    prepareAnswer();
    auto screen = makeScreen();
    showAndWait(screen);
    // A failed ASSERT inside showAndWait() leaves only that function, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;
    uitest::saveTestPicture(screenPicture());

    // Both trends cases expect the same: nothing loaded and the spinner still running, whether the
    // answer is late or was refused.
    if (GetParam().screen == Screen::Searches) {
        auto s = std::static_pointer_cast<KQSearchesViewController>(screen);
        EXPECT_FALSE(s->trendsLoaded());
        // The title cell must be the very last row, so no trend rows may follow it.
        auto cell = std::dynamic_pointer_cast<PMTrendTitleCell>(lastRow(*s->tableView()));
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->loading());
        auto spinner = cell->indicatorView();
        ASSERT_TRUE(spinner->superview());
        EXPECT_TRUE(spinner->isAnimating());
        // Centred in the row, and drawn.
        const Rect row = cell->convertRectToView(cell->bounds(), nullptr);
        // Both rectangles are in window coordinates, which lets their centres be compared, to
        // within one point, and the spinner's area be looked up in the screen picture.
        const Rect at = spinner->convertRectToView(spinner->bounds(), nullptr);
        EXPECT_NEAR(at.midX(), row.midX(), 1);
        EXPECT_NEAR(at.midY(), row.midY(), 1);
        // The flags alone would not show a spinner that animates but is never painted, so its
        // pixels are counted too.
        EXPECT_GT(inkIn(screenPicture(), at), 10);
        return;
    }

    auto *list = dynamic_cast<PMSearchableTableViewController *>(screen.get());
    ASSERT_TRUE(list);
    auto end = std::dynamic_pointer_cast<PUITableViewEndCell>(lastRow(*list->tableView()));
    ASSERT_TRUE(end) << "the end row is shown";
    const Rect row = end->convertRectToView(end->bounds(), nullptr);
    // Taken after lastRow() has scrolled, so the row's rectangle and the picture agree.
    const QImage now = screenPicture();
    switch (GetParam().state) {
    case State::Delayed: {
        // Loading, ended and failed exclude one another, so the other two are checked as well here
        // and in the empty case.
        EXPECT_TRUE(end->loading());
        EXPECT_FALSE(end->isEnded());
        EXPECT_FALSE(end->error());
        auto spinner = end->activityIndicator();
        ASSERT_TRUE(spinner);
        EXPECT_FALSE(spinner->isHidden());
        EXPECT_TRUE(spinner->isAnimating());
        EXPECT_GT(inkIn(now, spinner->convertRectToView(spinner->bounds(), nullptr)), 10);
        break;
    }
    case State::Empty:
        EXPECT_TRUE(end->isEnded());
        EXPECT_FALSE(end->loading());
        EXPECT_FALSE(end->error());
        // The height of 40 also makes the square below cover the row from bottom to top, 20 points
        // to each side of its middle.
        EXPECT_EQ(row.height(), 40);
        // The end mark in the middle of the row.
        EXPECT_GT(inkIn(now, Rect(row.midX() - 20, row.y(), 40, 40)), 10);
        break;
    case State::Failed:
        ASSERT_TRUE(end->error());
        // The error row is twice as high as the ended one. For a row from y 100 to 180, the
        // rectangle below spans 150 to 170, inset 28 points on the left and right.
        EXPECT_EQ(row.height(), 80);
        // The grey pill of the error line, 10 points below the row's top.
        EXPECT_GT(inkIn(now, Rect(row.x() + 28, row.maxY() - 30, row.width() - 56, 20)), 200);
        break;
    }
}

// The case names become the test names, so each must be unique in the table.
INSTANTIATE_TEST_SUITE_P(EveryListScreen, EndRows, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });
