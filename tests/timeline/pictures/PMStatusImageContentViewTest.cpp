/*
 * Exercises the picture grid from its layout arithmetic up to real mouse clicks. The metric tests
 * call the size, column and frame calculations directly. The tile tests then pass picture lists
 * through setPictures and reloadImageViews and compare the resulting tiles by pointer, so reuse
 * can be told from recreation. The click tests put the same grid in a window on a virtual clock
 * and swap the picture viewer factory, a process-wide hook, for one that returns a recording
 * viewer. That hook and the clock must be put back after each click test.
 */
#include "PMStatusImageContentView.h"

#include "HostView.h"
#include "KQWebImagePrefetchItem.h"
#include "KQWebImagePrefetcher.h"
#include "PMPictureViewerController.h"
#include "PMThumbnailImageView.h"
#include "PliroPictureViewerAdditions.h"
#include "StatusFixtures.h"
#include "UITestSupport.h"
#include "Window.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;
using foundation::Size;
using Grid = PMStatusImageContentView;
using namespace statustest;

namespace {

// The expected numbers follow from 64-point tiles with a 1-point gap, so n tiles span 65n - 1
// points. Four pictures in 200 points make three columns and two rows: 3 * 65 - 1 = 194 by 2 * 65
// - 1 = 129. A width below one tile still gives one column, and a count of zero gives -1 by -1
// from the same formula, not an empty size.
TEST(PictureGridMetrics, SizesForCountsAndWidths) {
    struct Case {
        int64_t count;
        double width;
        Size size;
    };
    for (const Case c :
         {Case{4, 200, {194, 129}}, Case{2, 150, {129, 64}}, Case{3, 128, {64, 194}}, Case{1, 10, {64, 64}},
          Case{3, 194, {194, 64}}, Case{6, 193, {129, 194}}, Case{0, 200, {-1, -1}}})
        EXPECT_EQ(Grid::sizeWithImageCount(c.count, c.width), c.size) << c.count << " in " << c.width;
    // A column counts once its whole tile fits, with no gap needed after the last one. At 194
    // points (194 + 1) / 65 is exactly 3, while 193.9 falls just short and gives 2. Zero width
    // still yields 1, which keeps the row count from being divided by zero columns.
    for (auto [w, n] :
         std::vector<std::pair<double, int64_t>>{{194, 3}, {193.9, 2}, {129, 2}, {128.9, 1}, {0, 1}})
        EXPECT_EQ(Grid::itemsPerRowConstrainedToWidth(w), n) << w;
}

// The y axis points up, so the first row has the larger y. In a height of 129 the top row sits at
// 129 - 64 = 65, and index 3, the first of the second row, lands at y 0.
TEST(PictureGridMetrics, FirstPictureAtTheTopLeft) {
    Grid grid(Rect(0, 0, 194, 129));
    EXPECT_EQ(grid.frameForImageViewAtIndex(0), Rect(0, 65, 64, 64));
    EXPECT_EQ(grid.frameForImageViewAtIndex(2), Rect(130, 65, 64, 64));
    EXPECT_EQ(grid.frameForImageViewAtIndex(3), Rect(0, 0, 64, 64));
}

class PictureGridTiles : public ::testing::Test {
protected:
    // Sets the preferences anew for each test, so a test that switches prefetching on does not
    // depend on, or leak into, the order the tests run in.
    void SetUp() override { preferences(true, false); }
    std::shared_ptr<Grid> grid = std::make_shared<Grid>(Rect(0, 0, 194, 129));
};

TEST_F(PictureGridTiles, EqualPicturesKeepTheirTiles) {
    auto pics = makePictures(3);
    grid->setPictures(pics);
    grid->reloadImageViews();
    // A copy of the tile list, which keeps the old tiles alive after the reload. Without it the
    // dropped tile could not be asked for its superview below, and a new tile might reuse a freed
    // address and compare equal.
    const auto before = grid->imageViews();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[1]->frame(), Rect(65, 65, 64, 64));

    // Equal copies in another order, and one new picture.
    grid->setPictures({makePicture(QStringLiteral("p2")), makePicture(QStringLiteral("new")),
                       makePicture(QStringLiteral("p0"))});
    grid->reloadImageViews();
    const auto after = grid->imageViews();
    ASSERT_EQ(after.size(), 3u);
    // Tiles follow picture equality, not object identity or index: the new p2 is a different
    // object from pics[2] but takes over its tile, which moves from x 130 to x 0. The tile of p1
    // has no match and must leave the view tree, so the subview count stays at three.
    EXPECT_EQ(after[0], before[2]);
    EXPECT_EQ(after[2], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_EQ(after[0]->frame(), Rect(0, 65, 64, 64));
    EXPECT_TRUE(before[1]->superview() == nullptr);
    EXPECT_EQ(grid->subviews().size(), 3u);

    // The same picture twice gets two tiles.
    grid->setPictures({pics[0], pics[0]});
    grid->reloadImageViews();
    ASSERT_EQ(grid->imageViews().size(), 2u);
    // A tile can be claimed once per reload. If matching did not use tiles up, both entries would
    // get the same view and one cell of the grid would stay blank.
    EXPECT_NE(grid->imageViews()[0], grid->imageViews()[1]);
}

TEST_F(PictureGridTiles, FramesChangeOnlyWithTheGridFrame) {
    grid->setPictures(makePictures(4));
    grid->reloadImageViews();
    auto first = grid->imageViews()[0];
    // A deliberately wrong frame works as a marker: if it survives, no layout ran, and if it is
    // gone, one did.
    first->setFrame(Rect(1, 1, 1, 1));
    grid->setFrame(grid->frame()); // unchanged: nothing is laid out
    EXPECT_EQ(first->frame(), Rect(1, 1, 1, 1));
    // At 129 points two columns fit instead of three, so index 2 moves from the end of the top row
    // to the start of the bottom one.
    grid->setFrame(Rect(0, 0, 129, 129));
    EXPECT_EQ(grid->imageViews()[0]->frame(), Rect(0, 65, 64, 64));
    EXPECT_EQ(grid->imageViews()[2]->frame(), Rect(0, 0, 64, 64));
}

TEST_F(PictureGridTiles, PrefetchesLastPictureFirst) {
    auto prefetcher = KQWebImagePrefetcher::defaultPrefetcher();
    // The default prefetcher is shared by the whole process, so it is emptied before the test and
    // again at its end.
    prefetcher->setPrefetchItems({});
    auto pics = makePictures(3);
    pics[1]->setThumbnailImage(QString()); // no URL: nothing to prefetch

    grid->setPictures(pics); // preference off
    EXPECT_TRUE(prefetcher->prefetchItems().empty());

    PMUserPreferences::sharedPreferences()->setPrefetchImages(true);
    // The list is reversed so that it differs from the one already set; an unchanged list
    // prefetches nothing, even with the preference now on. The queue keeps the order given here,
    // p2 then p0, with p1 left out.
    grid->setPictures({pics[2], pics[1], pics[0]});
    std::vector<QString> urls;
    for (const auto &item : prefetcher->prefetchItems())
        urls.push_back(item->imageURL());
    EXPECT_EQ(urls, (std::vector<QString>{PliroPictureViewerAdditions::preferredLoadURL(*pics[2]),
                                          PliroPictureViewerAdditions::preferredLoadURL(*pics[0])}));

    // The same pictures again prefetch nothing.
    prefetcher->setPrefetchItems({});
    grid->setPictures({pics[2], pics[1], pics[0]});
    EXPECT_TRUE(prefetcher->prefetchItems().empty());
    prefetcher->setPrefetchItems({});
}

// A viewer that records what the grid asked of it.
class RecordingViewer : public PMPictureViewerController {
public:
    using PMPictureViewerController::PMPictureViewerController;
    void startMediaLoading() override { ++starts; }
    bool loadingFinished() const override { return finished; }
    double loadingFinishTime() const override { return finishTime; }
    bool fadeOutViewerWindow() override {
        ++fades;
        return true;
    }
    int starts = 0, fades = 0;
    bool finished = false;
    // Zero stands for no recorded finish time, which the grid treats differently from a time long
    // past.
    double finishTime = 0;
};

class PictureGridClicks : public PictureGridTiles {
protected:
    void SetUp() override {
        PictureGridTiles::SetUp();
        // The virtual clock goes in before the window and any click, so the time the grid compares
        // with and the finish times the tests compute come from one source.
        clock = foundation::VirtualClock::installNew();
        clock->advance(1000);
        window = toolkit::Window::create(Rect(100, 100, 300, 200));
        window->makeKeyAndOrderFront();
        window->widgetActivationChanged(true);
        grid->setFrame(Rect(20, 20, 194, 129));
        window->rootView()->addSubview(grid);
        grid->setPictures(makePictures(3));
        grid->reloadImageViews();
        PMPictureViewerController::setFactory(
            [this](const auto &items, int64_t index, const auto &source, Point point, QScreen *screen) {
                calls.push_back({index, source.get(), point});
                // One viewer is made and handed out again on later calls, so its counters run on
                // through a test and must be compared with a baseline.
                if (!viewer) viewer = std::make_shared<RecordingViewer>(items, index, source, point, screen);
                return viewer;
            });
        window->hostView()->prepareForComposition();
    }
    // The factory captures this fixture, so it is removed before the fixture goes away. Work
    // queued by closing the window is drained while the virtual clock is still installed.
    void TearDown() override {
        PMPictureViewerController::setFactory(nullptr);
        window.reset();
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }
    // A point of a tile in the host widget's coordinates.
    QPoint at(size_t tile, Point inTile = Point(30, 30)) const {
        const Point p = grid->imageViews()[tile]->convertPointToView(inTile, nullptr);
        // Window coordinates count y from the bottom and the widget from the top, so y is turned
        // over in the window's height of 200: the window point (115, 115) becomes (115, 85).
        return QPoint(int(p.x), int(200 - p.y));
    }
    struct Call {
        int64_t index;
        toolkit::View *source;
        Point point;
    };
    std::vector<Call> calls;
    std::shared_ptr<RecordingViewer> viewer;
    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<toolkit::Window> window;
};

TEST_F(PictureGridClicks, AClickOpensTheViewerAtThatTile) {
    QTest::mouseClick(window->hostView(), Qt::LeftButton, {}, at(1));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 1);
    EXPECT_EQ(calls[0].source, grid->imageViews()[1].get());
    // The viewer is given the point in the tile's own coordinates. The tolerance of 1 covers the
    // rounding to whole pixels in at().
    EXPECT_NEAR(calls[0].point.x, 30, 1);
    EXPECT_EQ(viewer->starts, 1);
    EXPECT_EQ(viewer->mediaItems(), grid->pictures());
    uitest::saveTestPicture(window->hostView()->renderImage());
}

// The second click of a double click, with the viewer opened by the first:
// it closes a viewer that finished loading longer ago than the double-click
// interval, leaves one that just finished, and starts one still loading again.
TEST_F(PictureGridClicks, TheSecondClickOfADoubleClickFollowsTheViewersLoading) {
    const double interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    struct Case {
        const char *name;
        bool finished;
        double finishedAgo; // seconds before the click; < 0: no finish time
        int starts, fades;  // from the second click
    };
    // With an interval of 0.4 s the first row finished 0.8 s ago and the second 0.2 s ago, on
    // either side of the limit. The last row shows that a finished flag without a time counts as
    // not loaded, so loading starts again.
    const Case cases[] = {
        {"finished long ago", true, 2 * interval, 0, 1},
        {"finished just now", true, interval / 2, 0, 0},
        {"still loading", false, -1, 1, 0},
        {"finished without a time", true, -1, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(window->hostView(), Qt::LeftButton, {}, at(0));
        ASSERT_TRUE(viewer);
        viewer->finished = c.finished;
        viewer->finishTime =
            c.finishedAgo < 0 ? 0 : foundation::Clock::current().sinceReferenceDate() - c.finishedAgo;
        // The baseline is taken after the first click, which may start loading itself, so the
        // differences below belong to the second click.
        const int starts = viewer->starts, fades = viewer->fades;
        // Qt sends a press and the double click, then the release follows.
        QTest::mouseDClick(window->hostView(), Qt::LeftButton, {}, at(0));
        QTest::mouseRelease(window->hostView(), Qt::LeftButton, {}, at(0));
        // Guards the row that expects no starts and no fades, which would also pass if the second
        // click had never reached the tile as a double click.
        EXPECT_EQ(grid->imageViews()[0]->lastEventClickCount(), 2);
        EXPECT_EQ(viewer->starts - starts, c.starts);
        EXPECT_EQ(viewer->fades - fades, c.fades);
        clock->advance(10);
    }
}

} // namespace
