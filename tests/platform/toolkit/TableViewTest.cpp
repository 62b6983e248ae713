/*
 * Drives a table view through a data source that also serves as its delegate, then checks the
 * geometry, the reused cells, the selection and the recorded clicks. The fixture connects one
 * source to one 300 x 400 table, and the tests that need other data change the source's public
 * fields before they reload. The table asks the source for sections, heights, headers and cells,
 * and reports clicks and selection changes back into the same object. Content coordinates run
 * upwards, so row 0 has the greatest y and positions are easier to read through the fixture's
 * distance from the visible top.
 */
#include "TableView.h"
#include "Button.h"
#include "ToolkitTestSupport.h"
#include "Window.h"
#include "WindowInput.h"

#include <QTest>

using namespace toolkit;
using namespace toolkittest;
using foundation::Point;
using foundation::Rect;
using foundation::Size;

namespace {

// Counts how often the table recycles the cell and notes how its selection changed. Both overrides
// still call the base class, so the table sees ordinary cell behaviour.
class CountingCell : public TableViewCell {
public:
    using TableViewCell::TableViewCell;
    int reuses = 0;
    // One entry per real change of state, holding the animated flag of that change and not the new
    // selected state.
    std::vector<bool> selections;
    void prepareForReuse() override {
        ++reuses;
        TableViewCell::prepareForReuse();
    }
    void setSelected(bool s, bool animated) override {
        // The comparison has to come before the base call, which updates the state. Repeated calls
        // with the same state leave no entry.
        if (s != isSelected()) selections.push_back(animated);
        TableViewCell::setSelected(s, animated);
    }
};

// Both roles sit in one object, so a test can change what the table shows and read what it
// reported in the same place.
class Source : public TableViewDataSource, public TableViewDelegate {
public:
    // One entry per section, the value being its row count: {2, 0, 1} means three sections with an
    // empty one in the middle.
    std::vector<qint64> rows{1000};
    double rowHeight = 40;
    std::vector<double> headerHeights;
    std::vector<IndexPath> clicks;
    int selectionChanges = 0;
    qint64 numberOfSectionsInTableView(TableView &) override { return qint64(rows.size()); }
    qint64 numberOfRowsInSection(TableView &, qint64 s) override { return rows[size_t(s)]; }
    double heightForRow(TableView &, const IndexPath &) override { return rowHeight; }
    std::shared_ptr<View> headerViewForSection(TableView &, qint64 s) override {
        // Sections beyond the end of the vector have no header, so the default empty vector gives
        // a table without headers.
        if (size_t(s) >= headerHeights.size()) return nullptr;
        // Only the height matters to the layout: the view is made 10 wide, yet the header's
        // rectangle comes out at the table's full width.
        return std::make_shared<View>(Rect(0, 0, 10, headerHeights[size_t(s)]));
    }
    std::shared_ptr<TableViewCell> cellForRow(TableView &t, const IndexPath &p) override {
        // Asking for a recycled cell first is what makes the reuse counts meaningful. A new cell
        // is made only when the table has none to hand back.
        auto cell = t.dequeueReusableCell(QStringLiteral("row"));
        if (!cell) cell = std::make_shared<CountingCell>(0, QStringLiteral("row"));
        // Set on recycled cells too, since they still carry the tag of their former row. Section
        // 1, row 2 gives 100002, and in section 0 the tag is simply the row number.
        cell->setTag(p.section * 100000 + p.row);
        return cell;
    }
    void didClickRow(TableView &, const IndexPath &p, const Event &) override { clicks.push_back(p); }
    void selectionDidChange(TableView &) override { ++selectionChanges; }
};

// Sets up the table without loading it, so each test picks its data first and decides when the
// first load happens.
class TableViewTest : public VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        source = std::make_shared<Source>();
        // At the default row height of 40, exactly ten rows fill the 400 points of height.
        table = std::make_shared<TableView>(Rect(0, 0, 300, 400));
        table->setDataSource(source);
        table->setDelegate(source);
    }
    double topOf(const IndexPath &p) { // row top, measured down from the visible top
        // The offset is added to content coordinates to get a position in the table. With 1000
        // rows at the top, the offset is -39600 and row 0 ends at 40000, so the result is 400 -
        // (-39600 + 40000) = 0. Rows further down give larger values, rows scrolled off the top
        // negative ones.
        return table->frame().height() - (table->contentOffset().y + table->rectForRow(p).maxY());
    }
    std::shared_ptr<Source> source;
    std::shared_ptr<TableView> table;
};

// Builds a key press with the same character in both text fields. Arrow keys go through here as
// well, because their codes are single characters.
Event key(char16_t c, bool repeat = false) {
    Event e(EventType::KeyDown);
    e.setCharactersIgnoringModifiers(QString(QChar(c)));
    e.setCharacters(QString(QChar(c)));
    e.setARepeat(repeat);
    return e;
}

} // namespace

TEST_F(TableViewTest, OnlyVisibleRowsHaveCellsAndScrollingReusesThem) {
    table->reloadData();
    EXPECT_EQ(table->contentSize(), Size(300, 40000));
    // The offset runs from -39600 at the first row to 0 at the last, so raising it scrolls down.
    EXPECT_EQ(table->contentOffset(), Point(0, 400 - 40000)); // at the top
    EXPECT_EQ(table->visibleCells().size(), 10u);
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), IndexPath(0, 0));
    // Row 0 is at the top of the content (y up).
    EXPECT_EQ(table->rectForRow(IndexPath(0, 0)), Rect(0, 39960, 300, 40));
    // Steps of 13 do not divide the row height, so most stops leave a row cut at both edges, which
    // is when the most cells are needed. The loop ends at -2, and the explicit offset of 0
    // afterwards lines the last row up exactly.
    for (double y = table->contentOffset().y; y <= 0; y += 13)
        table->setContentOffset(Point(0, y));
    table->setContentOffset(Point(0, 0));
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), IndexPath(0, 999));
    // As many cells as fit, plus one for a row cut at each edge.
    EXPECT_EQ(table->cellsMadeCount(), 11u);
    auto cells = table->visibleCells();
    ASSERT_EQ(cells.size(), 10u);
    // Ten full rows end at 999, so the first visible one is 990. The tag also proves that the
    // recycled cell was set up again for its new row.
    EXPECT_EQ(cells.front()->tag(), 990);
    EXPECT_EQ(table->cellForRow(IndexPath(0, 999)), cells.back());
    EXPECT_EQ(table->cellForRow(IndexPath(0, 0)), nullptr);
    EXPECT_GT(std::static_pointer_cast<CountingCell>(cells.front())->reuses, 0);
}

// A table shown before anybody reloads it (a screen waiting for its first page)
// asks its data at its first layout, at the top.
TEST_F(TableViewTest, ATableNeverReloadedLoadsItsRowsAtItsFirstLayout) {
    // The empty first section makes the first visible row (1, 0), so the load has to step over a
    // section without rows.
    source->rows = {0, 1};
    EXPECT_TRUE(table->visibleCells().empty());
    table->layoutIfNeeded();
    ASSERT_EQ(table->visibleCells().size(), 1u);
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), IndexPath(1, 0));
    // Later layouts keep what the table shows.
    const auto cell = table->visibleCells().front();
    // The cell is compared by pointer, so a second layout that put another cell in its place would
    // fail even if it looked the same.
    table->setNeedsLayout();
    table->layoutIfNeeded();
    EXPECT_EQ(table->visibleCells().front(), cell);
}

TEST_F(TableViewTest, HeadersTakeTheirViewsHeightAndRowsFollowThem) {
    source->rows = {2, 3};
    source->headerHeights = {12, 15};
    table->reloadData();
    // Two rows of 40 make 80 and three make 120, so with the headers the content is 227 high.
    EXPECT_DOUBLE_EQ(table->contentSize().height, 12 + 80 + 15 + 120);
    EXPECT_DOUBLE_EQ(topOf(IndexPath(0, 0)), 12);
    EXPECT_DOUBLE_EQ(topOf(IndexPath(1, 0)), 12 + 80 + 15);
    // The second header spans 92 to 107 points below the content's top. Its rectangle starts at
    // its lower edge, hence 227 - 107 = 120.
    EXPECT_EQ(table->rectForHeaderOfSection(1), Rect(0, 227 - 107, 300, 15));
    ASSERT_TRUE(table->headerViewForSection(1));
    EXPECT_EQ(table->headerViewForSection(1)->superview(), table->contentView());
    EXPECT_EQ(table->indexPathForRowAtPoint(Point(5, 227 - 5)), std::nullopt); // in the first header
    // 13 points down is just past the 12 point header, so the point belongs to the first row.
    EXPECT_EQ(table->indexPathForRowAtPoint(Point(5, 227 - 13)), IndexPath(0, 0));
}

TEST_F(TableViewTest, SelectionMovesAcrossSectionsAndStopsAtTheEnds) {
    source->rows = {2, 0, 1};
    table->reloadData();
    // With no selection, moving up picks the first row just as moving down does; there is no wrap
    // to the last row.
    table->selectPreviousRow();
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 0)); // none selected: the first row
    table->selectPreviousRow();
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 0));
    table->selectNextRow();
    table->selectNextRow();
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(2, 0)); // the empty section is skipped
    table->selectNextRow();
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(2, 0));
    // The three changes are none to (0, 0), then to (0, 1), then to (2, 0). The two moves that hit
    // an end change nothing and are not reported.
    EXPECT_EQ(source->selectionChanges, 3);
    EXPECT_TRUE(table->cellForRow(IndexPath(2, 0))->isSelected());
    EXPECT_FALSE(table->cellForRow(IndexPath(0, 1))->isSelected());
    table->deselectRow(IndexPath(2, 0), false);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(TableViewTest, SelectingScrollsByPositionAndAnimatesWhenAsked) {
    table->reloadData();
    table->selectRow(IndexPath(0, 50), false, TableView::ScrollPosition::Top);
    EXPECT_DOUBLE_EQ(topOf(IndexPath(0, 50)), 0);
    // Row 70 starts 800 points below row 50, so it is out of view. The scroll goes only far enough
    // to show it whole, which puts its top at 360. Virtual time has to advance before measuring,
    // because this scroll is animated.
    table->selectRow(IndexPath(0, 70), true, TableView::ScrollPosition::ToVisible);
    advance(1);
    EXPECT_DOUBLE_EQ(topOf(IndexPath(0, 70)), 400 - 40); // just into view at the bottom
    // Row 69 is already visible at 320, and this position must leave the offset alone, so row 70
    // stays at 360.
    table->selectRow(IndexPath(0, 69), false, TableView::ScrollPosition::None);
    EXPECT_DOUBLE_EQ(topOf(IndexPath(0, 70)), 360);
    // Fetched before the key press, because the press moves the selection on to row 70 and the
    // deselection of this very cell is what gets checked.
    auto cell = std::static_pointer_cast<CountingCell>(table->cellForRow(IndexPath(0, 69)));
    table->setAnimatesSelection(false);
    table->performKeyAction(key(Event::DownArrowFunctionKey));
    EXPECT_EQ(cell->selections.back(), false); // deselected without animation
    table->scrollToTop(false);
    EXPECT_DOUBLE_EQ(topOf(IndexPath(0, 0)), 0);
}

TEST_F(TableViewTest, KeysMoveTheSelectionAndRepeatsCanBeSuppressed) {
    table->reloadData();
    // The first press selects row 0 because nothing was selected, and the second moves to row 1.
    EXPECT_TRUE(table->performKeyAction(key(Event::DownArrowFunctionKey)));
    EXPECT_TRUE(table->performKeyAction(key(Event::DownArrowFunctionKey)));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 1));
    // A suppressed repeat still counts as handled: the call returns true although the selection
    // stays.
    EXPECT_TRUE(table->performKeyAction(key(Event::DownArrowFunctionKey, true)));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 1)); // repeat ignored
    table->setSuppressesKeyRepeat(false);
    // With suppression off, the repeat moves to row 2 and the Up key returns to row 1. An ignored
    // repeat would end on row 0 instead.
    table->performKeyAction(key(Event::DownArrowFunctionKey, true));
    table->performKeyAction(key(Event::UpArrowFunctionKey));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 1));
}

TEST_F(TableViewTest, JAndKMoveTheSelectionCtrlUpGoesToTheTopAndReturnClicksTheSelectedRow) {
    source->rows = {3, 2};
    table->reloadData();
    Event ret = key(u'\r');
    EXPECT_FALSE(table->performKeyAction(ret)); // nothing selected: the window's default button may take it
    // The four presses visit (0, 0), (0, 1), (0, 2) and (1, 0), the first one selecting because
    // nothing was selected.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(table->performKeyAction(key(u'j')));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(1, 0)); // across sections
    EXPECT_TRUE(table->performKeyAction(key(u'k')));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 2));
    EXPECT_TRUE(table->performKeyAction(ret));
    EXPECT_EQ(source->clicks, std::vector<IndexPath>{IndexPath(0, 2)});
    Event top = key(Event::UpArrowFunctionKey);
    // With this modifier the Up key jumps from (0, 2) to the first row; without it the selection
    // would only reach (0, 1).
    top.setModifierFlags(Event::CommandKeyMask);
    EXPECT_TRUE(table->performKeyAction(top));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 0));
    Event ctrlJ = key(u'j');
    ctrlJ.setModifierFlags(Event::CommandKeyMask);
    EXPECT_FALSE(table->performKeyAction(ctrlJ)); // a shortcut, not the list's key
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 0));
}

TEST_F(TableViewTest, AnchorKeepingReloadKeepsTheRowTopToThePoint) {
    table->reloadData();
    // Scrolling down by 450 from the top leaves row 12, which starts at 480, with its top 30
    // points below the visible edge.
    table->setContentOffset(Point(0, table->contentOffset().y + 12 * 40 - 30)); // row 12's top 30 pt down
    ASSERT_DOUBLE_EQ(topOf(IndexPath(0, 12)), 30);
    // Five rows arrive on top; row 12 is now row 17.
    source->rows = {1005};
    // The caller names the row by its new index and gives the distance it should have from the
    // visible top. Row 17 starts at 680, so the table has to scroll to 650.
    table->reloadDataMaintainingVisibleIndexPath(IndexPath(0, 17), 30);
    EXPECT_DOUBLE_EQ(topOf(IndexPath(0, 17)), 30);
    EXPECT_EQ(table->cellForRow(IndexPath(0, 17))->tag(), 17);
    // Rows of varied height: the anchor still lands to the point.
    source->rowHeight = 33.5;
    // Row 400 starts at 13400, so the scroll distance is 13412.25. The fraction must survive, or
    // the row would land off the requested place.
    table->reloadDataMaintainingVisibleIndexPath(IndexPath(0, 400), -12.25);
    EXPECT_DOUBLE_EQ(topOf(IndexPath(0, 400)), -12.25);
    // Near the top the resting range wins.
    table->reloadDataMaintainingVisibleIndexPath(IndexPath(0, 0), 100);
    EXPECT_DOUBLE_EQ(topOf(IndexPath(0, 0)), 0);
}

TEST_F(TableViewTest, ClicksSelectAndReachTheDelegateAndResizeRelaysOut) {
    auto host = std::make_unique<HostView>();
    host->resize(300, 400);
    host->rootView()->addSubview(table);
    table->reloadData();
    auto click = [&](EventType type, double y) {
        auto e = std::make_shared<Event>(type);
        // The table fills the window from its origin, so window and table coordinates agree and
        // 400 - 45 is 45 points below the top.
        e->setLocationInWindow(Point(10, y));
        host->dispatchMouse(e);
    };
    click(EventType::LeftMouseDown, 400 - 45); // row 1
    click(EventType::LeftMouseUp, 400 - 50);
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 1));
    ASSERT_EQ(source->clicks.size(), 1u);
    EXPECT_EQ(source->clicks[0], IndexPath(0, 1));
    // The press is in row 1, which spans 40 to 80, and the release at 95 is in row 2. A click
    // needs both in the same row.
    click(EventType::LeftMouseDown, 400 - 45);
    click(EventType::LeftMouseUp, 400 - 95); // released on another row: no click
    EXPECT_EQ(source->clicks.size(), 1u);
    // A wider, taller table lays out again with the first row still on top.
    table->setFrame(Rect(0, 0, 500, 600));
    // 600 points hold fifteen rows of 40. The cells' width shows that the visible ones were
    // resized too.
    table->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(topOf(IndexPath(0, 0)), 0);
    EXPECT_EQ(table->visibleCells().size(), 15u);
    EXPECT_DOUBLE_EQ(table->visibleCells().front()->frame().width(), 500);
}

TEST_F(TableViewTest, PullDownViewSitsAboveTheContent) {
    source->rows = {3};
    table->setAlwaysBounceVertical(true);
    auto header = std::make_shared<View>();
    table->setPullDownView(header);
    table->reloadData();
    EXPECT_EQ(header->superview(), table->contentView());
    // Three rows make 120 points of content, and the view starts right at that upper edge. The
    // table gives it its own size of 300 x 400, since the view was created without a frame.
    EXPECT_EQ(header->frame(), Rect(0, 120, 300, 400));
}

// A button in a row keeps the click that sent its action; one without an action
// passes it on to the row.
TEST_F(TableViewTest, AButtonThatSentItsActionKeepsTheClickFromItsRow) {
    source->rows = {3};
    auto window = Window::create(Rect(100, 100, 300, 400), Window::Borderless);
    window->rootView()->addSubview(table);
    window->makeKeyAndOrderFront();
    table->reloadData();
    window->hostView()->prepareForComposition();
    auto row = table->cellForRow(IndexPath(0, 1));
    ASSERT_TRUE(row);
    int pressed = 0;
    auto acting = std::make_shared<Button>(Rect(200, 5, 60, 30));
    acting->addAction([&](Control &) { ++pressed; });
    auto inert = std::make_shared<Button>(Rect(120, 5, 60, 30));
    // The buttons are added to the live cell of row 1, so a click passed on from either should be
    // reported as (0, 1).
    row->addSubview(acting);
    row->addSubview(inert);
    window->hostView()->prepareForComposition();

    windowinput::click(*acting);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(source->clicks.empty());
    windowinput::click(*inert);
    EXPECT_EQ(source->clicks, std::vector<IndexPath>{IndexPath(0, 1)});
    // The point lies left of both buttons, the nearer of which starts at x 120, so the row is hit
    // directly. The list then holds two equal entries, one for each click that reached the row.
    windowinput::click(*row, {}, Point(20, 20));
    EXPECT_EQ(source->clicks, (std::vector<IndexPath>{IndexPath(0, 1), IndexPath(0, 1)}));
    EXPECT_EQ(pressed, 1);
    window->orderOut();
}
