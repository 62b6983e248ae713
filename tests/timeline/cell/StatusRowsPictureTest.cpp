// Real rows of the stand-in's home timeline and comments, drawn in a window:
// avatars, grids, side thumbnails, quote bars and a hovered row.

#include "CatalogueTestSupport.h"
#include "KQStatusCell.h"
#include "KQStatusQuoteButton.h"
#include "PMStatusAvatarView.h"
#include "PMStatusImageContentView.h"
#include "PMThumbnailImageView.h"
#include "PliroComment.h"
#include "StatusFixtures.h"
#include "StatusRowsHost.h"
#include "WindowInput.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace servicetest;

namespace {

// Picks a varied set of statuses from the home timeline, adds a comment, and lays them out as rows
// in a window. Once avatars and thumbnails have loaded, it checks that the visible rows include
// both widths of image area and a quote button. It then moves the pointer into the first row and
// on to its reply button, and saves a picture of the result. Loading is waited for by polling,
// while animation is stepped on the virtual clock.
class StatusRowsPicture : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // Relative times an hour or so after the seeded statuses; animations run frame by frame.
        clock = foundation::VirtualClock::installNew();
        clock->advance(1424700000 - clock->now());
    }
    void TearDown() override {
        // Drained before the clock is replaced and the base fixture goes, so leftover work still
        // finds both.
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
        CatalogueTest::TearDown();
    }
    std::shared_ptr<foundation::VirtualClock> clock;
};

// Gives an empty list when the delivery holds no array, and drops entries that are not statuses.
std::vector<std::shared_ptr<PliroBaseStatus>> items(const std::shared_ptr<Delivery> &d) {
    std::vector<std::shared_ptr<PliroBaseStatus>> list;
    if (auto array = d->lastAs<foundation::ObjectArray>())
        for (const auto &o : array->items())
            if (auto s = std::dynamic_pointer_cast<PliroBaseStatus>(o)) list.push_back(s);
    return list;
}

TEST_F(StatusRowsPicture, HomeTimelineRows) {
    statustest::preferences(true, true);
    auto home = items(run([](PliroAPI &a) { a.friendsTimelineSinceID(0, 0, 40); }));
    auto comments = items(run([](PliroAPI &a) { a.commentsTimelineSinceID(0, 0, 1, 5); }));
    ASSERT_FALSE(home.empty());
    // One of each kind the rows show, as far as the stand-in has them.
    std::vector<std::shared_ptr<PliroBaseStatus>> shown;
    // Adds the first status of the given kind that is not in the list yet, or nothing if there is
    // none. The order of the calls therefore matters: a status taken by one is skipped by those
    // after it.
    auto take = [&](const std::function<bool(const PliroBaseStatus &)> &kind) {
        for (const auto &s : home)
            if (kind(*s) && std::find(shown.begin(), shown.end(), s) == shown.end()) {
                shown.push_back(s);
                return;
            }
    };
    take([](const PliroBaseStatus &s) { return !s.quotedBaseStatus() && s.pics().empty(); });
    take([](const PliroBaseStatus &s) {
        return s.quotedBaseStatus() && s.quotedBaseStatus()->pics().size() > 1;
    });
    take([](const PliroBaseStatus &s) { return !s.quotedBaseStatus() && s.pics().size() == 1; });
    take([](const PliroBaseStatus &s) { return !s.quotedBaseStatus() && s.pics().size() > 1; });
    // Any quoting status will do here, but the one taken above for its several pictures is already
    // in the list, so this adds a different one.
    take([](const PliroBaseStatus &s) { return s.quotedBaseStatus() != nullptr; });
    if (!comments.empty()) shown.push_back(comments.front());
    // Five kinds and a comment make six rows at most. Two may be missing; with three missing the
    // test stops here.
    ASSERT_GE(shown.size(), 4u);

    // Only visible cells are checked below, so the window has to be tall enough to show the rows
    // that set the three flags.
    statustest::StatusRowsWindow rows(480, 900);
    rows.show(shown);
    // Avatars and thumbnails come over HTTP from the stand-in.
    auto loaded = [&] {
        // Each poll settles the rows first, so that the cells looked at reflect what has arrived
        // so far.
        rows.settle();
        for (const auto &cell : rows.table->visibleCells()) {
            auto c = std::dynamic_pointer_cast<KQStatusCell>(cell);
            if (!c || !c->avatar()->image()) return false;
            for (const auto &tile : c->imageContentView()->imageViews())
                if (tile->loading()) return false;
        }
        return true;
    };
    EXPECT_TRUE(waitFor(loaded));
    bool grid = false, side = false, quote = false;
    for (const auto &cell : rows.table->visibleCells()) {
        auto c = std::dynamic_pointer_cast<KQStatusCell>(cell);
        const auto frame = c->imageContentView()->frame();
        // The conditional picks which flag to set: a visible image area 75 wide sets side, any
        // other width sets grid. One row sets at most one of them, so it takes two rows to pass
        // both checks.
        if (!c->imageContentView()->isHidden()) (frame.width() == 75 ? side : grid) = true;
        quote = quote || !c->quoteButton()->isHidden();
    }
    EXPECT_TRUE(grid);
    EXPECT_TRUE(side);
    EXPECT_TRUE(quote);

    auto first = rows.cell(0);
    // The pointer enters the row first, and the row must report it inside before the move to the
    // reply button.
    windowinput::moveOver(rows.host(), rows.at(*first, foundation::Point(200, 20)));
    rows.settle();
    ASSERT_TRUE(first->isMouseInside());
    windowinput::moveOver(rows.host(), rows.centre(*first->replyButton()));
    // Steps the animation frames before the picture is taken, so that it shows the row after them.
    uitest::runAnimationFrames(*clock, 0.31);
    rows.settle();
    uitest::saveTestPicture(rows.host()->renderImage());
}

} // namespace
