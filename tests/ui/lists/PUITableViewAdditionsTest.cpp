/*
 * Checks how a table keeps its reading position and selection when rows are added above or below,
 * or when a filter shortens the list. Each test fills the counts in Rows, reloads, scrolls with
 * read() and selects a row. It then changes the counts and calls one of the reload helpers, which
 * finds the new data through the data source. Positions are compared as the distance of a row's
 * top from the top of the view, so they do not depend on the content height.
 */
#include "PUITableViewAdditions.h"
#include "Clock.h"
#include "KQPullToRefreshTableView.h"
#include "ListTestSupport.h"

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;
using listtest::topBelowViewTop;
using toolkit::IndexPath;

namespace {

// The table is 480 points high and its rows 80, so about six rows show at a time. No window is
// needed; the virtual clock keeps timed work under the test's control.
class TableAdditionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = foundation::VirtualClock::installNew();
        table = std::make_shared<KQPullToRefreshTableView>(Rect(0, 0, 320, 480), 1);
        table->setDataSource(rows);
        table->setDelegate(rows);
    }
    void TearDown() override {
        // Gives timed work one more second on the virtual clock before that clock is taken out.
        clock->advance(1);
        foundation::Clock::install(nullptr);
    }
    // Scrolls so that the top of `row` stands `below` points under the top of the view.
    void read(const IndexPath &row, double below) {
        // Solves topBelowViewTop() for the offset. A row whose maxY is 2320, wanted 30 below the
        // top, gives 480 - 2320 - 30 = -1870, and 480 - (-1870 + 2320) is 30 again. A negative
        // distance puts the row's top above the view, so the row is cut off there and becomes the
        // anchor.
        table->setContentOffset(Point(0, table->frame().height() - table->rectForRow(row).maxY() - below));
    }
    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<listtest::Rows> rows = std::make_shared<listtest::Rows>();
    std::shared_ptr<KQPullToRefreshTableView> table;
};

// Five rows arrive above, so every old row has an index five higher: the row being read goes from
// 12 to 17, the anchor from 11 to 16 and the selection from 3 to 8, while nothing moves on screen.
TEST_F(TableAdditionsTest, NewRowsOnTopKeepTheRowBeingReadAndTheSelectedItem) {
    rows->counts = {40, 1};
    table->reloadData();
    read(IndexPath(0, 12), 30);
    // Row 11 still shows its lower 30 pt: it is the anchor, its top 50 pt above the view's.
    EXPECT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*table), IndexPath(0, 11));
    EXPECT_DOUBLE_EQ(PUITableViewAdditions::relativeOffset(*table), 50);
    table->selectRow(IndexPath(0, 3), false, toolkit::TableView::ScrollPosition::None);
    // The extra inset must be gone after the push, and its removal must not shift the row being
    // read.
    table->setContentInset(foundation::EdgeInsets(70, 0, 0, 0)); // a pull-down still loading
    const auto cellOfRow12 = table->cellForRow(IndexPath(0, 12));
    const int asked = rows->cellsAsked;

    // The data source has to hold the new counts before the call, because the helper reloads the
    // table and only then places the rows.
    rows->counts = {45, 1};
    PUITableViewAdditions::pushNewRowsWithCount(*table, 5);
    EXPECT_DOUBLE_EQ(topBelowViewTop(*table, IndexPath(0, 17)), 30);
    EXPECT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*table), IndexPath(0, 16));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 8));
    EXPECT_EQ(table->contentInset().top, 0);
    // Each row still shown takes back the cell it had.
    EXPECT_EQ(table->cellForRow(IndexPath(0, 17)), cellOfRow12);
    // The data source was asked for cells again, so the cell that row 17 shares with the old row
    // 12 came back through a real reload.
    EXPECT_GT(rows->cellsAsked, asked);
}

// With no data rows the loading row is the anchor. The first new row must appear exactly where
// that row stood, so the list fills downwards from there.
TEST_F(TableAdditionsTest, FirstRowsOfAnEmptyListTakeTheLoadingRowsPlace) {
    rows->counts = {0, 1};
    table->reloadData();
    ASSERT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*table), IndexPath(1, 0));
    const double loadingTop = topBelowViewTop(*table, IndexPath(1, 0));
    rows->counts = {20, 1};
    PUITableViewAdditions::pushNewRowsWithCount(*table, 20);
    EXPECT_DOUBLE_EQ(topBelowViewTop(*table, IndexPath(0, 0)), loadingTop);
}

// In the second case the row being read is in section 0 and the selection is (1, 0): four new rows
// move it to row 0 + 4 of section 0, which is (0, 4). The selection can thus change its section,
// while the row being read stays in its own.
TEST_F(TableAdditionsTest, TheSelectionGoesNRowsDownInTheSectionOfTheRowBeingRead) {
    // Section 0 when the row being read is in the last section; the selection's own section plays no part.
    struct Case {
        const char *name;
        IndexPath read, selected, selectedAfter;
    };
    for (const Case &c : {
             Case{"read and selected in section 0", IndexPath(0, 5), IndexPath(0, 2), IndexPath(0, 6)},
             Case{"read in section 0, selected in 1", IndexPath(0, 5), IndexPath(1, 0), IndexPath(0, 4)},
             Case{"read in the middle section", IndexPath(1, 2), IndexPath(0, 1), IndexPath(1, 5)},
             Case{"read in the last section", IndexPath(2, 1), IndexPath(1, 0), IndexPath(0, 4)},
         }) {
        rows->counts = {30, 10, 12};
        table->reloadData();
        // Thirty points of the row lie above the view and fifty still show, which makes it the
        // topmost visible row.
        read(c.read, -30);
        ASSERT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*table), c.read) << c.name;
        table->selectRow(c.selected, false, toolkit::TableView::ScrollPosition::None);
        // All three sections grow by four, so the row four further down exists whichever section a
        // case reads in.
        rows->counts = {34, 14, 16};
        PUITableViewAdditions::pushNewRowsWithCount(*table, 4);
        EXPECT_EQ(table->indexPathForSelectedRow(), c.selectedAfter) << c.name;
        EXPECT_DOUBLE_EQ(topBelowViewTop(*table, IndexPath(c.read.section, c.read.row + 4)), -30) << c.name;
    }
}

// With 1 as the last argument, section 0 keeps its index and its place, whether it is read or
// selected. Anything else goes into section 1, n rows down: the loading row (2, 0) becomes (1, 4),
// and the comment (1, 3) becomes (1, 7).
TEST_F(TableAdditionsTest, AHeaderRowStaysAndTheListBelowItFollowsTheRule) {
    // The one-status screen: the status, its comments, the loading row.
    struct Case {
        const char *name;
        IndexPath read, selected, readAfter, selectedAfter;
    };
    for (const Case &c : {
             Case{"comment read, comment selected", IndexPath(1, 0), IndexPath(1, 2), IndexPath(1, 4),
                  IndexPath(1, 6)},
             Case{"comment read, status selected", IndexPath(1, 9), IndexPath(0, 0), IndexPath(1, 13),
                  IndexPath(0, 0)},
             Case{"status read, loading row selected", IndexPath(0, 0), IndexPath(2, 0), IndexPath(0, 0),
                  IndexPath(1, 4)},
             Case{"status read, comment selected", IndexPath(0, 0), IndexPath(1, 3), IndexPath(0, 0),
                  IndexPath(1, 7)},
         }) {
        rows->counts = {1, 30, 1};
        table->reloadData();
        read(c.read, -30); // its top 30 pt above the view's: the anchor
        ASSERT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*table), c.read) << c.name;
        table->selectRow(c.selected, false, toolkit::TableView::ScrollPosition::None);
        rows->counts = {1, 34, 1};
        PUITableViewAdditions::pushNewRowsWithCount(*table, 4, 1);
        EXPECT_DOUBLE_EQ(topBelowViewTop(*table, c.readAfter), -30) << c.name;
        EXPECT_EQ(table->indexPathForSelectedRow(), c.selectedAfter) << c.name;
    }
    // The loading row on top of an empty list gives its place to the first new row.
    rows->counts = {0, 0, 1};
    table->reloadData();
    const double loadingTop = topBelowViewTop(*table, IndexPath(2, 0));
    rows->counts = {0, 6, 1};
    PUITableViewAdditions::pushNewRowsWithCount(*table, 6, 1);
    EXPECT_DOUBLE_EQ(topBelowViewTop(*table, IndexPath(1, 0)), loadingTop);
}

// The announced count is not checked against the data beforehand. Row 4 would move to row 54 of a
// section with 12 rows, so the selection is dropped, and the reload itself still takes place.
TEST_F(TableAdditionsTest, DataThatChangedUnderTheReloadSkipsWhatNoLongerExists) {
    rows->counts = {10, 1};
    table->reloadData();
    read(IndexPath(0, 2), 0);
    table->selectRow(IndexPath(0, 4), false, toolkit::TableView::ScrollPosition::None);
    rows->counts = {12, 1}; // only 2 rows added, 50 announced
    PUITableViewAdditions::pushNewRowsWithCount(*table, 50);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_EQ(table->numberOfRowsInSection(0), 12);

    // The first helper still has an anchor from the old rows, and the two after it start from a
    // table that is already empty. None may ask for a row that is gone.
    rows->counts = {}; // every section gone
    PUITableViewAdditions::appendNewRows(*table);
    PUITableViewAdditions::pushNewRowsWithCount(*table, 3);
    PUITableViewAdditions::reloadAndKeepInTop(*table);
    EXPECT_EQ(table->numberOfSections(), 0);
}

// Without an anchor there is no position to keep, so each helper has only the reload left to do.
TEST_F(TableAdditionsTest, WithoutAVisibleRowTheReloadsArePlain) {
    table->setFrame(Rect(0, 0, 320, 0)); // zero height: nothing visible
    rows->counts = {10, 1};
    table->reloadData();
    ASSERT_FALSE(PUITableViewAdditions::indexPathForVisibleRow(*table));
    EXPECT_EQ(PUITableViewAdditions::relativeOffset(*table), 0);
    // The unary plus turns each lambda into a plain function pointer. Lambdas have distinct types,
    // and a braced list needs a single one.
    for (auto reload : {+[](toolkit::TableView &t) { PUITableViewAdditions::pushNewRowsWithCount(t, 4); },
                        +[](toolkit::TableView &t) { PUITableViewAdditions::appendNewRows(t); },
                        +[](toolkit::TableView &t) { PUITableViewAdditions::reloadAndKeepInTop(t); }}) {
        // Adds four rows in each round, giving 14, 18 and 22, so a helper that skipped the reload
        // would leave the old count behind.
        rows->counts[0] += 4;
        reload(*table);
        EXPECT_EQ(table->numberOfRowsInSection(0), rows->counts[0]);
    }
}

// One append: the row counts per section before and after, and the selection before and after. The
// name becomes part of the test's name, so it may hold only letters and digits and must be unique.
struct AppendCase {
    const char *name;
    std::vector<qint64> before, after;
    IndexPath selected, expected;
};

class AppendNewRowsTest : public TableAdditionsTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendNewRowsTest, KeepsTheReadingPositionAndMovesTheSelectionAsTheRulesSay) {
    const AppendCase &c = GetParam();
    rows->counts = c.before;
    table->reloadData();
    // The data section is the one before the loading row: {10, 1} gives 0 and {1, 10, 1} gives 1.
    // The lower bound keeps the index from going negative for fewer than two sections.
    const qint64 data = std::max<qint64>(qint64(c.before.size()) - 2, 0);
    read(IndexPath(data, 4), 25);
    table->selectRow(c.selected, false, toolkit::TableView::ScrollPosition::None);
    rows->counts = c.after;
    PUITableViewAdditions::appendNewRows(*table);
    // Appended rows come below, so row 4 keeps both its index and its 25 points. The anchor is the
    // row above it, whose top lies 55 points over the view's.
    EXPECT_DOUBLE_EQ(topBelowViewTop(*table, IndexPath(data, 4)), 25);
    EXPECT_EQ(table->indexPathForSelectedRow(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, AppendNewRowsTest,
    ::testing::Values(
        AppendCase{
            "LoadingRowSelectedGoesToFirstAppended", {10, 1}, {15, 1}, IndexPath(1, 0), IndexPath(0, 10)},
        AppendCase{
            "LastDataRowSelectedGoesToFirstAppended", {10, 1}, {15, 1}, IndexPath(0, 9), IndexPath(0, 10)},
        AppendCase{"OtherSelectionKeepsItsRow", {10, 1}, {15, 1}, IndexPath(0, 6), IndexPath(0, 6)},
        // Compared with section 0 (one header row): the last old data row keeps the selection.
        AppendCase{"ThreeSectionsLoadingRowStaysOnLastOldRow",
                   {1, 10, 1},
                   {1, 15, 1},
                   IndexPath(2, 0),
                   IndexPath(1, 9)}),
    [](const ::testing::TestParamInfo<AppendCase> &info) { return std::string(info.param.name); });

// Row 20 no longer exists after the filter, so there is no position to return to. The seven rows
// left take 560 points, more than the view's 480, so row 0 at the top is a choice and not forced
// by a short list.
TEST_F(TableAdditionsTest, KeepInTopShowsTheFirstRowAtTheTop) {
    rows->counts = {30, 1};
    table->reloadData();
    read(IndexPath(0, 20), 10);
    rows->counts = {6, 1}; // a filter left six rows
    PUITableViewAdditions::reloadAndKeepInTop(*table);
    EXPECT_DOUBLE_EQ(topBelowViewTop(*table, IndexPath(0, 0)), 0);
}

} // namespace
