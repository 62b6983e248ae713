/*
 * Puts the searches screen into a recording column and checks what it offers, opens, loads and
 * lays out. Typed text goes through the autocomplete actions and saved keys through key routing;
 * both end as strings in the column's push list, which the tests compare. The account is shared
 * state: its privileged token decides which actions appear, and its saved searches make up the
 * table's first section. Trends are fetched from the local server after a delay on a clock stepped
 * by hand, so a test must advance time, let the answer arrive and compose before it reads cells.
 */
#include "ListsScreenSupport.h"

#include "Dispatch.h"
#include "KQSearchesViewController.h"
#include "KeyedArchiver.h"
#include "PMSearchStatusesStreamViewController.h"
#include "PMTrendTitleCell.h"
#include "PMUserSearchViewController.h"
#include "PliroSearchStatusesStream.h"

#include <QLineEdit>

using namespace liststest;
using foundation::Rect;
using peopletest::savePicture;
using toolkit::IndexPath;

namespace {

// Adds helpers for the searches screen to the shared list fixture. Each test builds its own
// screen, while account, server, column and shell come from the base classes.
class KQSearchesViewControllerTest : public ListsScreenTest {
protected:
    // The account is set before the column shows the screen, and composing afterwards gives the
    // views their frames, so callers can read cells and geometry at once.
    std::shared_ptr<KQSearchesViewController> showSearches() {
        auto s = std::make_shared<KQSearchesViewController>();
        s->setAccount(account);
        column->show(s);
        compose();
        return s;
    }
    // Counts the requests the server has recorded since its list was last cleared, so a test that
    // needs an absolute number clears the list first.
    size_t trendLoads() { return server->requestsTo("trends/hourly.json").size(); }
    // Steps the virtual clock, then lets the answer of any request arrive.
    void stepAndSettle(double seconds) {
        // The order matters: stepping the clock fires the delayed request, and only then is there
        // an answer for the event loop to deliver.
        advance(seconds);
        servicetest::spin();
    }
    // A failed assertion here returns from this helper only and the calling test goes on.
    // Composing after the wait puts the loaded rows in place.
    void waitForTrends(KQSearchesViewController &s) {
        ASSERT_TRUE(servicetest::waitFor([&] { return s.trendsLoaded(); }));
        compose();
    }
    // Composes first so that the cell reflects the current rows. The result is null when there is
    // no such cell or it is of another type.
    std::shared_ptr<PMTrendTitleCell> cellAt(KQSearchesViewController &s, qint64 section, qint64 row) {
        compose();
        return std::dynamic_pointer_cast<PMTrendTitleCell>(
            s.tableView()->cellForRow(IndexPath(section, row)));
    }
    // Renders each offered action as its tag, a space and its text, so that one list comparison
    // covers which actions appear, their order and their wording.
    QStringList items(KQSearchesViewController &s, const QString &text) {
        QStringList out;
        for (const auto &item : s.autocompleteItemsForText(*s.searchField(), text))
            out << QString::number(item->tag()) + QStringLiteral(" ") + item->autocompleteText();
        return out;
    }
    // Chooses an action without opening the completion list. The item carries only a type and a
    // tag, so the screen has to take the text from the search field, which is why that is filled
    // first.
    void typeAndChoose(KQSearchesViewController &s, const QString &typed, int64_t tag) {
        s.searchField()->setText(typed);
        auto item = std::make_shared<PliroAutocompleteResultItem>();
        item->setAutocompleteType(PliroAutocompleteResultItem::kTypeAction);
        item->setTag(tag);
        s.didSelectAutocompleteItem(*s.searchField(), item);
    }
};

} // namespace

// Statuses and users searches need the privileged token; without it the authorize action stands at
// the end instead. Topic and user name actions are offered either way.
TEST_F(KQSearchesViewControllerTest, TheActionsFollowTheAuthorizationAndDropTheTypedSigns) {
    auto s = showSearches();
    struct Case {
        bool authorized;
        QString text;
        QStringList expected;
    };
    // Each action strips only its own sign. From "@bob" the user actions use "bob" while the topic
    // stays "#@bob#". A single leading "@" goes, so "@@x" still gives "@@x" once the action's own
    // sign is added. A topic loses the sign at both ends: "#t#" gives "#t#", not "##t##".
    const std::vector<Case> cases = {
        {false,
         "bob",
         {"102 Statuses with topic #bob#", "103 Go to user @bob",
          "104 Authorize superpower to enable more options"}},
        {true,
         "bob",
         {"100 Statuses with \"bob\"", "101 Users with \"bob\"", "102 Statuses with topic #bob#",
          "103 Go to user @bob"}},
        {true,
         "@bob",
         {"100 Statuses with \"@bob\"", "101 Users with \"bob\"", "102 Statuses with topic #@bob#",
          "103 Go to user @bob"}},
        {false,
         "#t#",
         {"102 Statuses with topic #t#", "103 Go to user @#t#",
          "104 Authorize superpower to enable more options"}},
        {false,
         "@@x",
         {"102 Statuses with topic #@@x#", "103 Go to user @@x",
          "104 Authorize superpower to enable more options"}},
        // Nothing left after the sign: no item for it.
        {true, "@", {"100 Statuses with \"@\"", "102 Statuses with topic #@#"}},
        {false, "##", {"103 Go to user @##", "104 Authorize superpower to enable more options"}},
    };
    // One screen serves all the cases, so the actions must follow the token as it is at each call
    // and not as it was when the screen was made.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.authorized ? " authorized" : ""));
        if (c.authorized)
            givePrivilegedToken();
        else
            account->setSuperpowerToken(QString());
        EXPECT_EQ(items(*s, c.text), c.expected);
    }
}

// Choosing an action trims white space first, then strips the sign, and opens something only if
// text is left.
TEST_F(KQSearchesViewControllerTest, AChoiceRunsOnTheTrimmedTextOnlyFromTheTopScreen) {
    givePrivilegedToken();
    auto s = showSearches();
    typeAndChoose(*s, " \t ", KQSearchesViewController::OpenTopic);
    typeAndChoose(*s, "@", KQSearchesViewController::GoToUser);
    EXPECT_TRUE(column->pushes.isEmpty()) << "blank texts open nothing";

    // "\t@bob " is trimmed to "@bob" and then cut to "bob". The column merely records user names
    // and topics without showing a screen, so the searches screen stays on top and the next choice
    // still counts.
    typeAndChoose(*s, "\t@bob ", KQSearchesViewController::GoToUser);
    typeAndChoose(*s, " #t# ", KQSearchesViewController::OpenTopic);
    EXPECT_EQ(column->pushes, (QStringList{"username:bob", "topic:t"}));

    // A statuses search is pushed as a real screen, which the column shows. From here on the
    // searches screen is covered, and the last check relies on that.
    typeAndChoose(*s, " cats ", KQSearchesViewController::SearchStatuses);
    auto found = std::dynamic_pointer_cast<PMSearchStatusesStreamViewController>(column->topViewController());
    ASSERT_TRUE(found);
    ASSERT_TRUE(found->searchStream());
    EXPECT_EQ(found->searchStream()->keyword(), "cats");
    EXPECT_EQ(found->account(), account);

    // No longer the column's top screen: choices count for nothing.
    column->pushes.clear();
    typeAndChoose(*s, "dogs", KQSearchesViewController::OpenTopic);
    EXPECT_TRUE(column->pushes.isEmpty());
}

// The token is read when the action is chosen: the first choice reaches the shell, and the same
// choice after the token is granted adds no second authorization. An unknown tag such as 999 is
// ignored.
TEST_F(KQSearchesViewControllerTest, TheAuthorizeActionGoesThroughTheShellOnlyWhileUnauthorized) {
    auto s = showSearches();
    typeAndChoose(*s, "x", KQSearchesViewController::Authorize);
    ASSERT_EQ(shell.authorizations.size(), 1u);
    EXPECT_EQ(shell.authorizations[0], account);
    givePrivilegedToken();
    typeAndChoose(*s, "x", KQSearchesViewController::Authorize);
    EXPECT_EQ(shell.authorizations.size(), 1u);
    typeAndChoose(*s, "x", 999);
    EXPECT_TRUE(column->pushes.isEmpty());
}

// A saved key shows its kind by its signs: a leading "@" means users, a "#" at both ends a topic,
// anything else statuses. "#k" has only one sign, so it is searched for as it stands, and keys
// made of signs alone open nothing.
TEST_F(KQSearchesViewControllerTest, SavedKeysRouteToUsersTopicsOrStatuses) {
    const std::vector<std::pair<QString, QString>> routes = {
        {"@a", "screen:PMUserSearchViewController a"},
        {"#t#", "topic:t"},
        {"k", "screen:PMSearchStatusesStreamViewController k"},
        {"#k", "screen:PMSearchStatusesStreamViewController #k"},
        {"@", ""},
        {"#", ""},
        {"##", ""},
    };
    auto s = showSearches();
    for (const auto &[key, route] : routes) {
        SCOPED_TRACE(key.toStdString());
        column->pushes.clear();
        s->openSearchWithSearchKey(key);
        QString got = column->pushes.join(',');
        // The column records only the class name, so the keyword is read from the screen on top
        // and appended. The prefix check ties that screen to the push of this key.
        if (auto users = std::dynamic_pointer_cast<PMUserSearchViewController>(column->topViewController());
            users && got.startsWith("screen:PMUserSearch"))
            got += " " + users->keyword();
        if (auto found =
                std::dynamic_pointer_cast<PMSearchStatusesStreamViewController>(column->topViewController());
            found && got.startsWith("screen:PMSearchStatuses"))
            got += " " + found->searchStream()->keyword();
        EXPECT_EQ(got, route);
        // Back to the searches screen on top for the next key.
        while (column->stack.size() > 1) {
            // The view is taken out before its controller leaves the stack, since popping the
            // stack entry does not itself detach the view. The searches screen at the bottom
            // stays.
            column->stack.back()->view()->removeFromSuperview();
            column->stack.pop_back();
        }
    }
}

// The request waits between 0.7 and 0.85 seconds after the screen appears. Leaving cancels the
// wait, a refusal allows another try, and a success ends the loading for good.
TEST_F(KQSearchesViewControllerTest, TrendsLoadOnceAfterTheDelayAndNotWhenTheScreenLeftFirst) {
    server->clearRequests();
    auto s = showSearches();
    ASSERT_EQ(s->tableView()->numberOfSections(), 1);
    ASSERT_EQ(s->tableView()->numberOfRowsInSection(0), 1);
    auto loading = cellAt(*s, 0, 0);
    ASSERT_TRUE(loading);
    EXPECT_TRUE(loading->loading());
    EXPECT_TRUE(loading->indicatorView()->isAnimating());

    // Leaving before the delay cancels the request.
    stepAndSettle(0.5);
    s->viewDidDisappear(false);
    stepAndSettle(1.0);
    EXPECT_EQ(trendLoads(), 0u);

    // A failure keeps the loading row; the next appearance tries again.
    server->setNextAnswers(refusal("trends/hourly.json", 10001));
    s->viewDidAppear(false);
    stepAndSettle(0.7);
    EXPECT_EQ(trendLoads(), 0u);
    // 0.7 and 0.15 make 0.85 seconds since the appearance, just enough for the request to leave.
    stepAndSettle(0.15);
    ASSERT_TRUE(servicetest::waitFor([&] { return trendLoads() == 1; }));
    // The wait above ends when the server has seen the request; this spin delivers the refusal to
    // the screen before its state is checked.
    servicetest::spin();
    EXPECT_FALSE(s->trendsLoaded());
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 1);
    s->viewDidDisappear(false);
    s->viewDidAppear(false);
    stepAndSettle(0.85);
    waitForTrends(*s);
    // The refused request and the successful one. The visit that ended early added none.
    EXPECT_EQ(trendLoads(), 2u);
    ASSERT_EQ(s->tableView()->numberOfRowsInSection(0), 7);
    auto first = cellAt(*s, 0, 0);
    EXPECT_FALSE(first->loading());
    EXPECT_EQ(first->text(), QString::fromUtf8("春天来了"));

    // Loaded once: never again.
    s->viewDidDisappear(false);
    s->viewDidAppear(false);
    // Checked right after the appearance, before the clock moves: not even a delayed request may
    // be waiting.
    EXPECT_FALSE(s->isTrendsRequestPending());
    stepAndSettle(2);
    EXPECT_EQ(trendLoads(), 2u);

    // A trend row opens its topic.
    click(*cellAt(*s, 0, 2));
    EXPECT_EQ(column->pushes, QStringList{QString::fromUtf8("topic:Qt开发")});
}

// Loaded means answered, not filled: an answer without usable trends still sets the flag, removes
// the loading row and stops later requests.
TEST_F(KQSearchesViewControllerTest, AnAnswerWithoutTrendsEndsTheLoadingAndIsNotAskedAgain) {
    // An empty hour, and one whose entries hold no queries.
    struct Case {
        const char *name, *body;
    };
    for (const auto &[name, body] :
         {Case{"empty", R"({"trends": {}})"}, Case{"odd", R"({"trends": {"2026-12-17 04": [1, 2]}})"}}) {
        // Cleared on each pass, so that the single request expected at the end belongs to this
        // pass's screen.
        server->clearRequests();
        sandbox::Answer empty;
        empty.path = "trends/hourly.json";
        empty.body = body;
        server->setNextAnswers(empty);
        auto s = showSearches();
        stepAndSettle(0.85);
        ASSERT_TRUE(servicetest::waitFor([&] { return s->trendsLoaded(); })) << name;
        compose();
        EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 0) << name;
        savePicture(screenPicture(), QString::fromUtf8(name));
        s->viewDidDisappear(false);
        s->viewDidAppear(false);
        // Two seconds is more than twice the time the first request needed, so a repeated one
        // would have been counted.
        stepAndSettle(2);
        EXPECT_EQ(trendLoads(), 1u) << name;
        EXPECT_FALSE(s->isTrendsRequestPending());
    }
}

// Saved searches form section 0 and push the trends to section 1. The newest comes first: "anna"
// is saved after "dogs" and takes row 0. Only saved rows can be removed.
TEST_F(KQSearchesViewControllerTest, SavedSearchesComeFirstAndTheirHoverButtonRemovesThem) {
    auto s = showSearches();
    stepAndSettle(0.85);
    waitForTrends(*s);
    ASSERT_EQ(s->tableView()->numberOfSections(), 1);
    // Saved elsewhere: the section comes at once.
    account->saveSearchWithKeyword("dogs");
    account->saveSearchWithUsername("anna");
    // Read without composing or spinning, so the table has to follow the account's change within
    // the save call itself.
    ASSERT_EQ(s->tableView()->numberOfSections(), 2);
    ASSERT_EQ(s->tableView()->numberOfRowsInSection(0), 2);
    auto row = cellAt(*s, 0, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(), "@anna");
    EXPECT_TRUE(row->canRemove());
    // A removable row starts its text 20 points further in than a trend row, 30 against 10.
    EXPECT_EQ(row->textEdgeInsets().left, 30);
    EXPECT_FALSE(cellAt(*s, 1, 0)->canRemove());
    EXPECT_EQ(cellAt(*s, 1, 0)->textEdgeInsets().left, 10);
    auto button = row->removeButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), PMTrendTitleCell::removeButtonFrame(row->bounds(), row->paddingLeftRight()));
    EXPECT_EQ(button->frame().width(), 9);
    // The button's right edge lies 10 points plus the row's padding inside the row. With a row
    // ending at 360 and a padding of 5, the edge is at 345 and the 9 point wide button starts at
    // 336.
    EXPECT_DOUBLE_EQ(button->frame().maxX(), row->bounds().maxX() - 10 - row->paddingLeftRight());
    EXPECT_EQ(button->alpha(), 0);

    // The pointer over the row fades the button in.
    moveTo(at(*row));
    // Queued work and events are handled before the clock steps, so that the fade has begun when
    // the 0.25 seconds pass.
    foundation::dispatch::drainForTests(1);
    servicetest::spin();
    advance(0.25);
    // Shown means an alpha of 0.3, not 1, with the identity transform. The hidden button has alpha
    // 0 and a different transform.
    EXPECT_DOUBLE_EQ(button->alpha(), 0.3);
    EXPECT_TRUE(button->transform() == toolkit::Transform::identity());
    savePicture(screenPicture(), "searches");

    // A click on it removes the saved search and opens nothing.
    click(*button);
    // Only "anna" is gone. The empty push list below shows that the click did not also count as a
    // click on the row.
    EXPECT_EQ(*account->savedSearches(), QStringList{"dogs"});
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(column->pushes.isEmpty());

    // Away from the row it fades out again; a click on the row's text opens the search.
    auto left = cellAt(*s, 0, 0);
    moveTo(at(*s->stripView()));
    foundation::dispatch::drainForTests(1);
    servicetest::spin();
    advance(0.25);
    if (left->removeButton()) {
        EXPECT_EQ(left->removeButton()->alpha(), 0);
    }
    click(*left);
    EXPECT_EQ(column->pushes, QStringList{"screen:PMSearchStatusesStreamViewController"});
}

// A saved search's row opens its results; the column takes the screen's view away
// with the pointer still over the row and puts it back when the results close. The
// remove button then shows only once the pointer comes over the row again.
TEST_F(KQSearchesViewControllerTest, ComingBackToTheScreenShowsTheRemoveButtonOnlyUnderThePointer) {
    account->saveSearchWithKeyword("dogs");
    auto s = showSearches();
    auto row = cellAt(*s, 0, 0);
    ASSERT_TRUE(row && row->removeButton());
    // Moves the pointer and lets the fade run to its end, with the same steps and the same 0.25
    // seconds as in the test above.
    auto hover = [&](QPoint p) {
        moveTo(p);
        foundation::dispatch::drainForTests(1);
        servicetest::spin();
        advance(0.25);
    };
    hover(at(*row));
    ASSERT_DOUBLE_EQ(row->removeButton()->alpha(), 0.3);

    auto v = s->view();
    auto parent = v->superview();
    // Follows the order of a real departure: the will call, the view's removal, the did call. The
    // return below mirrors it, and no pointer event is sent in between.
    s->viewWillDisappear(false);
    v->removeFromSuperview();
    s->viewDidDisappear(false);
    advance(1);
    s->viewWillAppear(false);
    parent->addSubview(v);
    s->viewDidAppear(false);
    compose();
    // As long as a full fade takes, so a fade wrongly started by the return would be visible in
    // the alpha below.
    advance(0.25);
    auto back = cellAt(*s, 0, 0);
    ASSERT_TRUE(back && back->removeButton());
    EXPECT_EQ(back->removeButton()->alpha(), 0);
    EXPECT_FALSE(back->removeButton()->transform() == toolkit::Transform::identity());
    savePicture(screenPicture(), "back");

    // Four points to the side of the row's usual test point, so the pointer really moves and does
    // not repeat its earlier position.
    hover(at(*back) + QPoint(4, 0));
    EXPECT_DOUBLE_EQ(back->removeButton()->alpha(), 0.3);
}

// The field's text is selected as soon as the screen appears, but the keyboard focus follows only
// after a short delay, within 0.11 seconds.
TEST_F(KQSearchesViewControllerTest, TheFieldTakesTheKeyboardAndTheScreenSwallowsFourKeys) {
    auto s = showSearches();
    s->searchField()->setText("abc");
    s->viewDidAppear(false);
    EXPECT_TRUE(s->searchField()->lineEdit()->hasSelectedText()) << "selected at once";
    EXPECT_NE(windowHost().firstResponder(), s->searchField());
    advance(0.11);
    EXPECT_EQ(windowHost().firstResponder(), s->searchField());

    // The strip and the field's place.
    const Rect strip = s->stripView()->frame();
    // The strip takes the last 45 points of the view's height and its full width; the table ends
    // exactly where the strip begins.
    EXPECT_EQ(strip, Rect(0, s->view()->bounds().height() - 45, s->view()->bounds().width(), 45));
    EXPECT_EQ(s->tableView()->frame().maxY(), strip.minY());
    EXPECT_EQ(s->searchField()->frame(), Rect(10, 8, strip.width() - 20, 27));
    // The left margin grows from 10 to 73, five more than the inset of 68, while the right one
    // stays 10 despite its inset of 2. On a strip 360 wide the field is then 277 wide.
    pushing->insets = foundation::EdgeInsets(0, 68, 0, 2);
    // Only the column's insets changed, so both views are marked for layout before composing.
    s->view()->setNeedsLayout();
    s->stripView()->setNeedsLayout();
    compose();
    EXPECT_EQ(s->searchField()->frame(), Rect(73, 8, strip.width() - 83, 27));

    // The search field holds the focus by now; the screen itself must have it for the keys to
    // arrive there.
    ASSERT_TRUE(windowHost().makeFirstResponder(s));
    for (auto key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Escape, Qt::Key_Return})
        QTest::keyClick(window->hostView(), key);
    EXPECT_TRUE(pushing->keys.isEmpty()) << pushing->keys.join(',').toStdString();
    // The counterpart to the empty list above: an ordinary key does pass through to the column,
    // recorded as key code 0.
    QTest::keyClick(window->hostView(), Qt::Key_A);
    EXPECT_EQ(pushing->keys, QStringList{"0"});
}

// The archive refers to the account and does not carry it along: the same bytes give a screen
// while the account is registered and nothing once it is not. A copy keeps the account directly.
TEST_F(KQSearchesViewControllerTest, TheArchiveNamesTheAccountAndAGoneAccountGivesNoScreen) {
    auto s = std::make_shared<KQSearchesViewController>();
    s->setAccount(account);
    EXPECT_EQ(s->title(), "Search");
    registerAccount();
    const QByteArray data = foundation::KeyedArchiver::archivedData(s);
    auto back = foundation::KeyedUnarchiver::unarchive<KQSearchesViewController>(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->account(), account);
    EXPECT_EQ(std::dynamic_pointer_cast<KQSearchesViewController>(s->copy())->account(), account);
    unregisterAccount();
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchiveObject(data));
}
