/*
 * Drives a searchable list screen inside a window on a virtual clock. Column stands for the column
 * around the screen and answers its questions about toolbar and insets, while WordsScreen supplies
 * the rows and records which find hooks ran. ListScreenTest joins them: keys enter through the
 * window, and advance() has to run before a frame at the end of a slide is read. Heights count
 * upwards from the bottom, so the top 36 points of a 600 pt view start at y = 564.
 */
#include "PMSearchableTableViewController.h"
#include "Animator.h"
#include "ClassRegistry.h"
#include "Clock.h"
#include "HostView.h"
#include "KeyedArchiver.h"
#include "ListTestSupport.h"
#include "PUIColumnContainer.h"
#include "PUIToolbarItem.h"
#include "PUIToolbarView.h"
#include "UITestSupport.h"
#include "Window.h"
#include "WindowInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using foundation::EdgeInsets;
using foundation::Point;
using foundation::Rect;
using toolkit::IndexPath;

namespace {

// A column that only stacks screens: an earlier screen's view stays below the new one, and popping
// is refused. The toolbar answers come straight from the public fields, so a test can set up a
// situation without a real column layout.
class Column : public PUIViewController, public PUIColumnContainer {
public:
    // The answer of needsToolbar(). The tests set it before they push, because push() already asks
    // for the screen's view and calls viewWillAppear().
    bool secondary = false;
    EdgeInsets insets;
    std::vector<std::shared_ptr<PUIViewController>> stack;
    // The order matters: the screen is on the stack, has its bounds and knows its parent before
    // its view is asked for. Whatever the screen looks up through its parent while the view loads
    // therefore finds this column, with the screen already on top.
    void push(const std::shared_ptr<PUIViewController> &c) {
        stack.push_back(c);
        c->setInitialBounds(view()->bounds());
        // shared_from_this() works only while a shared_ptr owns the column, which is why the tests
        // create it with make_shared.
        c->setParentViewController(std::static_pointer_cast<toolkit::ViewController>(shared_from_this()));
        view()->addSubview(c->view());
        c->viewWillAppear(false);
    }
    std::shared_ptr<PUIViewController> topViewController() const override {
        return stack.empty() ? nullptr : stack.back();
    }
    // Compares addresses, so an equal copy of the root does not count. With an empty stack nothing
    // is the root.
    bool isRoot(const PUIViewController &c) const override {
        return !stack.empty() && stack.front().get() == &c;
    }
    bool popViewControllerAnimated(bool) override { return false; }
    bool needsToolbar() const override { return secondary; }
    EdgeInsets toolbarContentInsets() const override { return insets; }
};

// A list of words in one section, a footer section after it.
class WordsScreen : public PMSearchableTableViewController {
public:
    // Thirty words, "berry 0", "apple 1", "berry 2" and so on: odd numbers are apples, even ones
    // berries. Fifteen match "berry", and fifteen match "a", since "berry" has no such letter.
    QStringList words;
    // Holds the result of the last query and counts as the rows of section 0 only in find mode;
    // outside it a stale result does no harm.
    QStringList filtered;
    QStringList filterCalls;
    int exits = 0, returns = 0;
    WordsScreen() {
        for (int i = 0; i < 30; ++i)
            words << QStringLiteral("%1 %2").arg(i % 2 ? "apple" : "berry").arg(i);
    }
    WordsScreen(const WordsScreen &) = default;
    // Goes through the copy constructor, so the words, the recorded calls and the counters travel
    // along with the state of the base class.
    std::shared_ptr<toolkit::ViewController> copy() const override {
        return std::make_shared<WordsScreen>(*this);
    }
    qint64 numberOfSectionsInTableView(toolkit::TableView &) override { return 2; }
    // The count of section 0 changes the moment findMode() does, so the table has to reload after
    // each switch. The footer section keeps its single row in both modes.
    qint64 numberOfRowsInSection(toolkit::TableView &, qint64 s) override {
        return s == 0 ? (findMode() ? filtered.size() : words.size()) : 1;
    }
    double heightForRow(toolkit::TableView &, const IndexPath &) override { return 50; }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &t, const IndexPath &) override {
        auto c = t.dequeueReusableCell(QStringLiteral("w"));
        return c ? c : std::make_shared<toolkit::TableViewCell>(0, QStringLiteral("w"));
    }
    // Records the query before filtering, so a test can tell which texts reached the filter and
    // which did not. The match is a case-sensitive substring search.
    void filterItemsWithQuery(const QString &q) override {
        filterCalls << q;
        filtered = words.filter(q);
    }
    // The base class runs first because this override would otherwise replace its work on leaving
    // find mode; the counter then shows how often that happened.
    void didExitFindMode() override {
        PMSearchableTableViewController::didExitFindMode();
        ++exits;
    }
    void didHitReturnButtonInFindMode() override { ++returns; }
};

// Builds a fresh window, column and clock for each test. The column fills the 400 by 600 window,
// so frames in the column equal frames in the window until a test moves it.
class ListScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The virtual clock goes in before the window and the first view exist, so that nothing
        // here starts on real time.
        clock = foundation::VirtualClock::installNew();
        window = toolkit::Window::create(Rect(0, 0, 400, 600));
        window->makeKeyAndOrderFront();
        column->setInitialBounds(Rect(0, 0, 400, 600));
        column->view()->setAutoresizingMask(toolkit::FlexibleSize);
        window->rootView()->addSubview(column->view());
    }
    // The window closes first, and the second that follows lets what is still running finish on
    // the virtual clock before that clock is taken out.
    void TearDown() override {
        window->close();
        advance(1);
        foundation::Clock::install(nullptr);
    }
    void advance(double seconds) { uitest::runAnimationFrames(*clock, seconds); }
    // Sets the toolbar answer before anything is pushed, and gives the screen its title before its
    // view loads. A plain controller goes in first, so the tested screen is not the column's root.
    // The host view is prepared at the end, before any caller reads a frame.
    std::shared_ptr<WordsScreen> pushScreen(bool secondary) {
        column->secondary = secondary;
        auto root = std::make_shared<PUIViewController>();
        column->push(root);
        auto s = std::make_shared<WordsScreen>();
        s->setTitle(QStringLiteral("Words"));
        column->push(s);
        window->hostView()->prepareForComposition();
        return s;
    }
    void typeCtrlF() { windowinput::keyInto(*window, Qt::Key_F, Qt::ControlModifier); }
    void type(const QString &text) { windowinput::typeInto(*window, text); }
    void key(Qt::Key k) { windowinput::keyInto(*window, k); }
    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<Column> column = std::make_shared<Column>();
};

// With a toolbar the table gets 600 - 36 = 564 points. The open find bar takes another 35 below
// the toolbar, which leaves 529, and closing it gives them back.
TEST_F(ListScreenTest, CtrlFOpensTheFindBarAndTypingFiltersLive) {
    auto s = pushScreen(true);
    ASSERT_TRUE(s->toolbar());
    EXPECT_EQ(s->toolbar()->frame(), Rect(0, 564, 400, 36));
    EXPECT_EQ(s->tableView()->frame(), Rect(0, 0, 400, 564));
    EXPECT_EQ(s->toolbar()->toolbarItem()->title(), QStringLiteral("Words"));
    EXPECT_FALSE(s->toolbar()->toolbarItem()->hidesBackButton());
    // The table holds the keys at first, so the shortcut has to work from the list and then move
    // the keys to the text field.
    window->hostView()->makeFirstResponder(s->tableView());

    typeCtrlF();
    EXPECT_TRUE(s->findViewVisible());
    EXPECT_EQ(s->findView()->superview(), s->view());
    EXPECT_EQ(s->view()->subviews().back(), s->toolbar()); // the bar slides out from behind it
    EXPECT_EQ(window->hostView()->firstResponder(), s->textField());
    advance(0.35);
    EXPECT_EQ(s->findView()->frame(), Rect(0, 529, 400, 35));
    EXPECT_EQ(s->tableView()->frame(), Rect(0, 0, 400, 529));
    typeCtrlF(); // a second Ctrl+F does nothing more
    EXPECT_EQ(s->findView()->frame(), Rect(0, 529, 400, 35));

    // Scrolls 500 points into the list, so that the later check for row 0 at the very top shows a
    // real reset and not the position the list started with.
    s->tableView()->setContentOffset(Point(0, s->tableView()->contentOffset().y + 500));
    type(QStringLiteral("a"));
    EXPECT_EQ(s->textField()->text(), QStringLiteral("a"));
    EXPECT_TRUE(s->findMode());
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 15);
    key(Qt::Key_Backspace);
    // Only "a" was passed to the filter: deleting the last letter ends find mode instead of
    // filtering by an empty query, and all 30 rows come back.
    EXPECT_EQ(s->filterCalls, QStringList{QStringLiteral("a")});
    EXPECT_EQ(s->exits, 1);
    EXPECT_FALSE(s->findMode());
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 30);
    EXPECT_DOUBLE_EQ(listtest::topBelowViewTop(*s->tableView(), IndexPath(0, 0)), 0);
    window->hostView()->prepareForComposition();
    uitest::saveTestPicture(window->hostView()->renderImage());

    // Return with text keeps the bar; Return in an empty field closes it.
    type(QStringLiteral("ap"));
    key(Qt::Key_Return);
    EXPECT_EQ(s->returns, 1);
    EXPECT_TRUE(s->findViewVisible());
    // Two presses for the two letters of "ap". The first leaves "a" and keeps find mode; the
    // second empties the field, which makes this the second exit.
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    EXPECT_EQ(s->exits, 2);
    key(Qt::Key_Return);
    // The visible flag drops with the key press itself, while the bar's place in the view tree and
    // the table's height are checked after the slide has had its 0.35 seconds.
    EXPECT_FALSE(s->findViewVisible());
    advance(0.35);
    EXPECT_FALSE(s->findView()->superview());
    EXPECT_EQ(s->tableView()->frame(), Rect(0, 0, 400, 564));
}

// Clearing the text and closing the bar are each a reason to leave find mode, yet the hook may run
// only once for both. Without a toolbar the bar sits at the very top, at 600 - 35 = 565.
TEST_F(ListScreenTest, TheClearButtonClosesTheBarAndEndsFindModeOnce) {
    auto s = pushScreen(false);
    EXPECT_FALSE(s->toolbar());
    window->hostView()->makeFirstResponder(s->tableView());
    typeCtrlF();
    advance(0.35);
    EXPECT_EQ(s->findView()->frame(), Rect(0, 565, 400, 35));
    type(QStringLiteral("berry"));
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 15);
    s->textField()->clearPressed();
    EXPECT_FALSE(s->findMode());
    EXPECT_EQ(s->exits, 1);
    EXPECT_TRUE(s->textField()->text().isEmpty());
    advance(0.35);
    EXPECT_FALSE(s->findView()->superview());
    EXPECT_EQ(s->tableView()->frame(), Rect(0, 0, 400, 600));
    uitest::saveTestPicture(window->hostView()->renderImage());
}

// The bar opens and takes the keys again after it has closed, whether closed by
// Return in the empty field or by its clear button.
TEST_F(ListScreenTest, CtrlFAfterTheBarClosedOpensItAgainAndTypingLands) {
    auto s = pushScreen(false);
    window->hostView()->makeFirstResponder(s); // as its column does once it shows
    // Closes the bar in one way per round. The second round opens it after a close by Return, and
    // the opening after the loop follows a close by the clear button, so both ways are followed by
    // a new search.
    for (const char *closeBy : {"return", "clear button"}) {
        SCOPED_TRACE(closeBy);
        typeCtrlF();
        ASSERT_TRUE(s->findViewVisible());
        advance(0.35);
        type(QStringLiteral("berry"));
        EXPECT_EQ(s->textField()->text(), QStringLiteral("berry"));
        EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 15);
        if (QLatin1String(closeBy) == QLatin1String("return")) {
            // One Backspace for each of the five letters of "berry"; Return closes the bar only
            // when the field is empty.
            for (int i = 0; i < 5; ++i)
                key(Qt::Key_Backspace);
            key(Qt::Key_Return);
        } else {
            // The rectangle is read while text stands in the field, and an empty one stops the
            // test, since a click at its middle would prove nothing. This takes the mouse path,
            // unlike a direct call of clearPressed().
            const Rect clear = s->textField()->clearButtonRect();
            ASSERT_FALSE(clear.isEmpty());
            windowinput::click(*s->textField(), {}, Point(clear.midX(), clear.midY()));
        }
        EXPECT_FALSE(s->findViewVisible());
        advance(0.35);
        ASSERT_FALSE(s->findView()->superview());
        // The field must have given up the keys along with the bar; otherwise typing would go on
        // into a field that is no longer on screen.
        EXPECT_NE(window->hostView()->firstResponder(), s->textField());
    }
    typeCtrlF();
    ASSERT_TRUE(s->findViewVisible());
    advance(0.35);
    type(QStringLiteral("apple 1"));
    EXPECT_EQ(s->textField()->text(), QStringLiteral("apple 1"));
    window->hostView()->prepareForComposition();
    uitest::saveTestPicture(window->hostView()->renderImage());
}

// The command flag and key code 3 must both be there and searching must be switched on. Shift
// spoils the match, while the extra bits in the second case are ignored. The event goes straight
// to performKeyAction(), so the return value shows whether the screen took the key.
TEST_F(ListScreenTest, CtrlFNeedsExactlyCommandAndSearching) {
    auto s = pushScreen(false);
    struct Case {
        uint64_t flags;
        uint16_t keyCode;
        bool searching, handled;
    };
    const uint64_t cmd = toolkit::Event::CommandKeyMask;
    for (const Case c : {Case{cmd, 3, true, true}, Case{cmd | 0x1234, 3, true, true},
                         Case{cmd | toolkit::Event::ShiftKeyMask, 3, true, false}, Case{cmd, 4, true, false},
                         Case{0, 3, true, false}, Case{cmd, 3, false, false}}) {
        s->setSupportsSearching(c.searching);
        toolkit::Event e(toolkit::EventType::KeyDown);
        e.setModifierFlags(c.flags);
        e.setKeyCode(c.keyCode);
        EXPECT_EQ(s->performKeyAction(e), c.handled) << c.flags << " " << c.keyCode;
        EXPECT_EQ(s->findViewVisible(), c.handled);
        // Runs after the refused cases too, so ending a search that never began must do no harm.
        // The wait then lets a closing bar finish before the next case starts.
        s->endFind();
        advance(0.35);
    }
}

// Two screens show both sides of the rule. The first fills the window and has no toolbar; the
// second stands 20 points above the window's bottom and has one.
TEST_F(ListScreenTest, FadesFollowTheWindowEdgesAndTheToolbar) {
    auto plain = pushScreen(false);
    // Touching the window's top without a toolbar: an 8 pt light fade that moves the window.
    EXPECT_TRUE(plain->bleedsToTopOfWindow());
    EXPECT_EQ(plain->topFadeView()->frame(), Rect(0, 592, 400, 8));
    EXPECT_TRUE(plain->topFadeView()->movesWindowWhenDragged());
    EXPECT_TRUE(plain->topFadeView()->isUserInteractionEnabled());
    // Reaching the bottom: no bottom fade, a 12 pt inset for the scroll indicator.
    EXPECT_FALSE(plain->bottomFadeView());
    EXPECT_EQ(plain->tableView()->scrollIndicatorInsets().bottom, 12);

    auto withToolbar = std::make_shared<WordsScreen>();
    column->secondary = true;
    // The column's top still meets the window's top at 20 + 580 = 600, but now the toolbar lies
    // between that edge and the list. The raised bottom edge is what brings the bottom fade and
    // removes the indicator's inset. The frame changes before the push, so the new screen loads
    // with it.
    column->view()->setFrame(Rect(0, 20, 400, 580));
    column->push(withToolbar);
    EXPECT_FALSE(withToolbar->bleedsToTopOfWindow());
    EXPECT_EQ(withToolbar->topFadeView()->frame(), Rect(0, 580 - 36 - 5, 400, 5));
    EXPECT_FALSE(withToolbar->topFadeView()->movesWindowWhenDragged());
    ASSERT_TRUE(withToolbar->bottomFadeView());
    EXPECT_EQ(withToolbar->bottomFadeView()->frame(), Rect(0, 0, 400, 5));
    EXPECT_EQ(withToolbar->tableView()->scrollIndicatorInsets().bottom, 0);
    window->hostView()->prepareForComposition();
    uitest::saveTestPicture(window->hostView()->renderImage());
}

// A toolbar shows when the direct parent is a column and either that column needs one or the
// screen's own stored wish is set. Without a column as parent both are ignored, and the height is
// then 0 instead of 36.
TEST_F(ListScreenTest, ShowsToolbarMatrixArchiveAndInsets) {
    struct Case {
        const char *name;
        bool inColumn, secondary, stored, expected;
    };
    for (const Case c :
         {Case{"secondary column", true, true, false, true}, Case{"first column", true, false, false, false},
          Case{"first column, wished", true, false, true, true},
          Case{"embedded", false, true, true, false}}) {
        auto col = std::make_shared<Column>();
        col->secondary = c.secondary;
        auto s = std::make_shared<WordsScreen>();
        s->setShowsToolbar(c.stored);
        if (c.inColumn) {
            s->setParentViewController(col);
        } else {
            // Puts a plain controller between the screen and the column: a column further up must
            // not count.
            auto outer = std::make_shared<PUIViewController>();
            outer->setParentViewController(col);
            s->setParentViewController(outer);
        }
        EXPECT_EQ(s->showsToolbar(), c.expected) << c.name;
        EXPECT_EQ(s->toolbarViewHeight(), c.expected ? 36 : 0) << c.name;
    }

    auto s = std::make_shared<WordsScreen>();
    s->setShowsToolbar(true);
    // With a column that needs no toolbar, only the stored wish can make showsToolbar() true, so a
    // true answer after unarchiving shows that the wish was kept.
    column->secondary = false;
    s->setParentViewController(column);
    const QByteArray data = foundation::KeyedArchiver::archivedData(s);
    auto back = foundation::KeyedUnarchiver::unarchive<PMSearchableTableViewController>(data);
    ASSERT_TRUE(back);
    // The restored screen gets a column as its parent, since the wish has no effect without one.
    back->setParentViewController(column);
    EXPECT_TRUE(back->showsToolbar());
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchive<PMSearchableTableViewController>(
                     foundation::KeyedArchiver::archivedData(std::make_shared<WordsScreen>()))
                     ->showsToolbar());

    // The second value is the left inset. A screen in the column passes the column's insets on to
    // its toolbar; a screen without a parent answers with zero insets, even when asked about the
    // same toolbar.
    column->insets = EdgeInsets(0, 68, 0, 0);
    auto pushed = pushScreen(true);
    EXPECT_EQ(pushed->contentInsetsForToolbarView(*pushed->toolbar()).left, 68);
    auto loose = std::make_shared<WordsScreen>();
    EXPECT_EQ(loose->contentInsetsForToolbarView(*pushed->toolbar()), EdgeInsets());
}

// The copy takes the table's current offset as its initial one and applies it when its own view
// loads. That needs rows, so a screen with such an offset reloads its table while loading.
TEST_F(ListScreenTest, ACopyOpensAtTheSamePosition) {
    auto s = pushScreen(false);
    s->tableView()->reloadData();
    const Point scrolled(0, s->tableView()->contentOffset().y + 333);
    s->tableView()->setContentOffset(scrolled);
    auto copy = std::dynamic_pointer_cast<WordsScreen>(s->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->initialContentOffset(), scrolled);
    EXPECT_TRUE(copy->supportsSearching());
    copy->setInitialBounds(Rect(0, 0, 400, 600));
    // The condition runs first and so loads the view before the table is asked for its offset.
    // Without a view the comparison fails on the default point.
    EXPECT_EQ(copy->view() ? copy->tableView()->contentOffset() : Point(), scrolled);
    EXPECT_EQ(copy->tableView()->numberOfRowsInSection(0), 30); // reloaded in viewDidLoad

    auto notScrolled = std::make_shared<WordsScreen>();
    notScrolled->setInitialBounds(Rect(0, 0, 400, 600));
    notScrolled->view();
    EXPECT_EQ(notScrolled->tableView()->numberOfSections(), 0); // no reload at a zero offset

    auto nan = std::make_shared<WordsScreen>();
    // NaN is unequal to every number, zero included, so this screen reloads like one with a real
    // offset. Handing the value on to the table would spoil its later scroll arithmetic.
    nan->setInitialContentOffset(Point(0, std::nan("")));
    nan->setInitialBounds(Rect(0, 0, 400, 600));
    nan->view();
    EXPECT_EQ(nan->tableView()->numberOfSections(), 2); // reloaded; the offset itself ignored
    EXPECT_TRUE(std::isfinite(nan->tableView()->contentOffset().y));
}

} // namespace

// A list screen made the window's first responder hands the role to its table, so
// j, k and the arrows move through the rows at once.
TEST_F(ListScreenTest, TheScreenMadeFirstResponderGivesTheKeysToItsTable) {
    // The role is given to the screen but must land on the table. From no selection the keys go to
    // row 0, to row 1, back to row 0 and to row 1 again, so J, K and Down each have to work for
    // the last check to hold.
    auto s = pushScreen(false);
    ASSERT_TRUE(window->hostView()->makeFirstResponder(s));
    EXPECT_EQ(window->hostView()->firstResponder(), s->tableView());
    key(Qt::Key_J);
    key(Qt::Key_J);
    key(Qt::Key_K);
    key(Qt::Key_Down);
    const auto selected = s->tableView()->indexPathForSelectedRow();
    ASSERT_TRUE(selected);
    EXPECT_EQ(*selected, IndexPath(0, 1));
}
