/*
 * Drives the pinch preview of a table row at three levels: direct calls of the layout and
 * rectangle steps, the expanded-mode toggle, and native gesture events sent through the host view.
 * Contents plays the screen behind the table: it serves numbered rows and answers the controller's
 * callbacks from fields that a test changes beforehand. The fixture wires window, table and
 * controller together on a virtual clock, so time moves when run() steps it. On closing, the
 * controller's state changes at once while its views leave later, hence the checks before and
 * after run().
 */
#include "PUITableViewPinchPreviewController.h"

#include "Animator.h"
#include "Clock.h"
#include "Dispatch.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "ImageView.h"
#include "IndexPath.h"
#include "PUIPinchGestureRecognizer.h"
#include "PUIView.h"
#include "QtGeometry.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "UITestSupport.h"
#include "Window.h"

#include <QCoreApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;

namespace {

constexpr double kRowHeight = 44;
constexpr int kRows = 30;

// Identifies a row by its number rather than by its cell, because cells are reused for other rows.
// The controller holds it as an opaque object and hands it back when it asks for the row's
// rectangle.
class Row : public foundation::Object {
public:
    explicit Row(int n) : number(n) {}
    const int number;
};

class RowCell : public toolkit::TableViewCell {
public:
    RowCell() : TableViewCell(0, QStringLiteral("row")) {}
    int number = -1;
    bool copyable = false;
    void drawRect(const Rect &) override {
        if (auto *ctx = toolkit::DrawingContext::current())
            ctx->fillRect(bounds(), number % 2 ? QColor(250, 250, 250) : QColor(220, 230, 245));
    }
    // Returning null makes the controller fall back on a picture of the row. A copy takes over the
    // number alone, so a selection found on it later must have been set by the controller.
    std::shared_ptr<TableViewCell> copyCell() const override {
        if (!copyable) return nullptr;
        auto c = std::make_shared<RowCell>();
        c->number = number;
        return c;
    }
};

// The screen of the table: answers rows by number, and a preview screen of a
// plain colour.
class Contents : public PUIViewController,
                 public PUITableViewPinchPreview,
                 public toolkit::TableViewDataSource,
                 public toolkit::TableViewDelegate {
public:
    std::shared_ptr<toolkit::TableView> table;
    // These switches are read when the controller or the table calls back, so they must be set
    // before the step under test.
    bool refuses = false;
    bool givesScreen = true;
    bool copyable = false;
    // Optional, because an empty rectangle is an answer of its own, meaning that the row has gone;
    // without a value the table is asked instead.
    std::optional<Rect> answer; // overrides the table's rectangle
    int screensMade = 0;
    std::shared_ptr<PUIViewController> lastScreen;

    qint64 numberOfRowsInSection(toolkit::TableView &, qint64) override { return kRows; }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &t,
                                                       const toolkit::IndexPath &p) override {
        // A dequeued cell still carries the values of its former row, so number and copyable are
        // both written again and a redraw is requested, as the colour depends on the number.
        auto cell = std::dynamic_pointer_cast<RowCell>(t.dequeueReusableCell(QStringLiteral("row")));
        if (!cell) cell = std::make_shared<RowCell>();
        cell->number = int(p.row);
        cell->copyable = copyable;
        cell->setNeedsDisplay();
        return cell;
    }
    double heightForRow(toolkit::TableView &, const toolkit::IndexPath &) override { return kRowHeight; }

    bool
    pinchPreviewControllerWillStartPreviewForCell(PUITableViewPinchPreviewController &,
                                                  const std::shared_ptr<toolkit::TableViewCell> &) override {
        return !refuses;
    }
    foundation::ObjectRef pinchPreviewControllerUniqueIdentifierForCell(
        PUITableViewPinchPreviewController &, const std::shared_ptr<toolkit::TableViewCell> &cell) override {
        return std::make_shared<Row>(std::static_pointer_cast<RowCell>(cell)->number);
    }
    Rect pinchPreviewControllerFrameOfCellWithUniqueIdentifier(PUITableViewPinchPreviewController &,
                                                               const foundation::ObjectRef &id) override {
        if (answer) return *answer;
        // A null identifier, or one of another type, fails the cast and yields an empty rectangle
        // instead of a wrong row.
        auto row = std::dynamic_pointer_cast<Row>(id);
        return row ? table->rectForRow(toolkit::IndexPath(0, row->number)) : Rect();
    }
    std::shared_ptr<PUIViewController>
    pinchPreviewControllerViewControllerForCell(PUITableViewPinchPreviewController &,
                                                const std::shared_ptr<toolkit::TableViewCell> &) override {
        // Without a screen the controller goes on with the row copy and the container alone; see
        // the backdrop test.
        if (!givesScreen) return nullptr;
        ++screensMade;
        lastScreen = std::make_shared<PUIViewController>();
        lastScreen->view()->setBackgroundColor(QColor(255, 240, 200));
        return lastScreen;
    }
};

class PinchPreview : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock comes first, so that nothing in the window or the controller starts on real
        // time.
        clock = foundation::VirtualClock::installNew();
        window = toolkit::Window::create(Rect(100, 100, 400, 600));
        window->makeKeyAndOrderFront();
        contents = std::make_shared<Contents>();
        contents->setInitialBounds(Rect(0, 0, 400, 600));
        window->setRootView(contents->view());
        contents->table = std::make_shared<toolkit::TableView>(Rect(0, 0, 400, 600));
        contents->table->setAutoresizingMask(toolkit::FlexibleSize);
        // Data source and delegate must be in place before reloadData(), which builds the rows
        // from them.
        contents->table->setDataSource(contents);
        contents->table->setDelegate(contents);
        contents->view()->addSubview(contents->table);
        contents->table->reloadData();
        // Created once the table sits in the contents view: the pinch is recognised on that view,
        // and the preview is later added to it beside the table.
        controller = PUITableViewPinchPreviewController::create(contents->table, contents);
        host()->prepareForComposition();
    }
    void TearDown() override {
        // The controller is released while the window and the table it works on still exist.
        controller.reset();
        window->orderOut();
        foundation::Clock::install(nullptr);
    }
    toolkit::HostView *host() { return window->hostView(); }
    // Drains the queue before the frames, so that work posted by the last call takes part in the
    // animation, and again afterwards, so that work posted by the frames is done before the test
    // checks anything.
    void run(double seconds) {
        foundation::dispatch::drainForTests();
        uitest::runAnimationFrames(*clock, seconds);
        foundation::dispatch::drainForTests();
    }
    std::shared_ptr<toolkit::TableViewCell> cell(int row) {
        return contents->table->cellForRow(toolkit::IndexPath(0, row));
    }
    // The row in the controller view's coordinates, which are the table's.
    Rect rowInView(int row) {
        auto c = cell(row);
        return c->convertRectToView(c->bounds(), contents->table.get());
    }
    // Row `row`'s middle in the window (y up).
    Point rowPoint(int row) {
        auto c = cell(row);
        return c->convertPointToView(Point(c->bounds().midX(), c->bounds().midY()), nullptr);
    }
    // Takes a point with y up and flips it with the host's height, as Qt counts y downwards. The
    // event is sent, not posted, so the controller has already reacted on return. For a zoom, the
    // value is the change since the last event, not the total.
    void gesture(Qt::NativeGestureType type, Point at, double value = 0) {
        const QPointF local = toolkit::QtGeometry::toQt(at, host()->height());
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, local, local,
                              host()->mapToGlobal(local), value, QPointF());
        QCoreApplication::sendEvent(host(), &e);
    }
    // A pinch through the host: begin, magnify steps, end.
    void pinch(Point at, const std::vector<double> &steps, bool end = true) {
        gesture(Qt::BeginNativeGesture, at);
        for (double d : steps)
            gesture(Qt::ZoomNativeGesture, at, d);
        if (end) gesture(Qt::EndNativeGesture, at);
    }
    QImage shot() {
        host()->prepareForComposition();
        return host()->renderImage();
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<Contents> contents;
    std::shared_ptr<PUITableViewPinchPreviewController> controller;
};

// Input row and expected container for one fraction. With A the space above the row and B the
// space below it, the growth g is the fraction times A + B, a negative space counting as zero. The
// container first takes g from below; what does not fit there raises its top. For the row at y
// 300: A = 600 − 344 = 256, B = 300, g = 0.5 × 556 = 278, so the bottom goes to 300 − 278 = 22 and
// the height to 44 + 278 = 322.
struct LayoutCase {
    const char *name;
    Rect row;
    double fraction;
    Rect container;
    // The free space A + B without negative parts, which is the preview's height when fully open.
    // The row at y 580 has A = −24 and B = 580, hence 580.
    double previewHeight; // E
};

// View height 600, width 400, rows 44 high.
const LayoutCase kLayouts[] = {
    // A = 256 above, B = 300 below: g = 278 fits below.
    {"MiddleGrowsDownwardsFirst", Rect(0, 300, 400, 44), 0.5, Rect(0, 22, 400, 322), 556},
    // B = 100 below, g = 278: the rest, 178, pushes the top up.
    {"NearTheBottomPushesTheTopUp", Rect(0, 100, 400, 44), 0.5, Rect(0, 0, 400, 322), 556},
    // Partly above the top: A = −24, grows only downwards by B.
    {"PartlyAboveGrowsOnlyDownwards", Rect(0, 580, 400, 44), 0.5, Rect(0, 290, 400, 334), 580},
    // Partly below the bottom: B = −20, grows upwards by A.
    {"PartlyBelowGrowsUpwards", Rect(0, -20, 400, 44), 0.5, Rect(0, 0, 400, 312), 576},
    // Taller than the view: nothing to grow into, never negative.
    {"TallerThanTheViewStaysPut", Rect(0, -10, 400, 700), 0.9, Rect(0, -10, 400, 700), 0},
    {"FullyOpen", Rect(0, 300, 400, 44), 1.0, Rect(0, 0, 400, 600), 556},
};

class PinchPreviewLayout : public PinchPreview, public ::testing::WithParamInterface<LayoutCase> {};

// Performs the opening by hand, without a gesture: cell, rectangle, views, then layout, each step
// using what the one before has set. The rectangle comes from the case and not from row 3, so a
// row can be placed partly or wholly outside the view.
TEST_P(PinchPreviewLayout, FramesForAFraction) {
    const LayoutCase &c = GetParam();
    controller->setPinchingCell(cell(3));
    controller->setCellRect(c.row);
    controller->setupViews();
    controller->layoutViewsWithPercentage(c.fraction);
    EXPECT_EQ(controller->pinchContainer()->frame(), c.container);
    const double ch = c.container.height();
    // With y up, the row copy sits at the container's top edge and the preview fills the rest
    // below it.
    EXPECT_EQ(controller->pinchCellView()->frame(), Rect(0, ch - c.row.height(), 400, c.row.height()));
    EXPECT_EQ(controller->pinchShadowTop()->frame().y(), ch);
    EXPECT_EQ(controller->previewViewContainer()->frame(), Rect(0, 0, 400, ch - c.row.height()));
    // The preview screen keeps its full height, top-aligned.
    EXPECT_EQ(contents->lastScreen->view()->frame(),
              Rect(0, ch - c.row.height() - c.previewHeight, 400, c.previewHeight));
}

INSTANTIATE_TEST_SUITE_P(Pinch, PinchPreviewLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PinchPreview, TheRowRectangleAddsOnlyTheContentOffset) {
    // A table that does not start at y 0: its frame origin is not added.
    contents->table->setFrame(Rect(0, 50, 400, 550));
    contents->answer = Rect(0, 1000, 400, 44);
    controller->setCurrentCellIdentifier(std::make_shared<Row>(1));
    // Read after the frame change, since resizing the table may alter its offset; the expectation
    // then holds for whatever value it has.
    const double offset = contents->table->contentOffset().y;
    EXPECT_EQ(controller->deriveCellRect(), Rect(0, 1000 + offset, 400, 44));
    contents->answer = Rect();
    // An empty answer must stay empty. Adding the offset to it would hide from dismiss() that the
    // row has gone.
    EXPECT_TRUE(controller->deriveCellRect().isEmpty());
    // Without an identifier the result is empty even though the screen would still answer with a
    // rectangle.
    controller->setCurrentCellIdentifier(nullptr);
    contents->answer = Rect(0, 1000, 400, 44);
    EXPECT_EQ(controller->deriveCellRect(), Rect());
}

TEST_F(PinchPreview, ToggleOpensExpandedAndClosesWithTeardownAfterTheAnimation) {
    // A missing cell and a switched-off expanded mode are both refused with false, before any view
    // is built.
    EXPECT_FALSE(controller->toggleExpandedModeForCell(nullptr));
    controller->setSupportsExpandedMode(false);
    EXPECT_FALSE(controller->toggleExpandedModeForCell(cell(3)));
    EXPECT_FALSE(controller->viewDidPrepare());
    controller->setSupportsExpandedMode(true);

    ASSERT_TRUE(controller->toggleExpandedModeForCell(cell(3)));
    EXPECT_TRUE(controller->expandedMode());
    EXPECT_TRUE(controller->viewDidPrepare());
    // Opening lays the views out almost closed first, so that the animation has a start to grow
    // from; 0.9 is reached only after run().
    EXPECT_EQ(controller->lastPercentage(), 0.01);
    EXPECT_EQ(controller->view()->superview(), contents->view());
    EXPECT_EQ(controller->view()->frame(), contents->table->frame());
    run(0.3);
    EXPECT_EQ(controller->lastPercentage(), 0.9);
    EXPECT_NEAR(controller->pinchBlackout()->alpha(), 0.3, 1e-9);
    // One opening asks for one screen, although the views are laid out more than once.
    EXPECT_EQ(contents->screensMade, 1);
    uitest::saveTestPicture(shot());

    // Toggling again closes it; the views go only once the 0.25 s have passed.
    ASSERT_TRUE(controller->toggleExpandedModeForCell(cell(3)));
    EXPECT_FALSE(controller->expandedMode());
    EXPECT_EQ(controller->lastPercentage(), 0);
    EXPECT_TRUE(controller->viewDidPrepare());
    // 0.1 s lies before the end of the closing animation and 0.1 + 0.2 = 0.3 s after it, so the
    // two checks enclose the moment of teardown.
    run(0.1);
    EXPECT_TRUE(controller->viewDidPrepare());
    run(0.2);
    EXPECT_FALSE(controller->viewDidPrepare());
    EXPECT_FALSE(controller->view()->superview());
    EXPECT_FALSE(contents->lastScreen->view()->superview());
}

TEST_F(PinchPreview, ABackdropClickThroughTheHostDismisses) {
    contents->givesScreen = false; // row copy and plain container only
    ASSERT_TRUE(controller->toggleExpandedModeForCell(cell(3)));
    run(0.3);
    EXPECT_FALSE(controller->previewViewContainer());
    EXPECT_TRUE(controller->pinchCellView());
    // The row copy is a picture of the row when the cell cannot copy itself.
    EXPECT_TRUE(std::dynamic_pointer_cast<toolkit::ImageView>(controller->pinchCellView()));
    const Rect c = controller->pinchContainer()->frame();
    // Makes sure the click at y 595 meets the backdrop. Were the container to reach that high, the
    // click would land on it and the test would prove nothing.
    ASSERT_LT(c.maxY(), 590);
    const QPointF beside = toolkit::QtGeometry::toQt(Point(200, 595), host()->height());
    QTest::mouseClick(host(), Qt::LeftButton, {}, beside.toPoint());
    EXPECT_FALSE(controller->expandedMode());
    run(0.3);
    EXPECT_FALSE(controller->viewDidPrepare());
}

// On dismissal the controller asks again where the row is. An empty answer keeps the last
// rectangle; a row scrolled out of sight is held just beyond the nearer edge, so the preview
// shrinks towards it without flying far away.
TEST_F(PinchPreview, DismissShrinksOntoTheLastKnownOrMovedRow) {
    ASSERT_TRUE(controller->toggleExpandedModeForCell(cell(3)));
    run(0.3);
    const Rect known = controller->cellRect();
    contents->answer = Rect(); // the row has gone
    controller->dismiss();
    EXPECT_EQ(controller->cellRect(), known);
    // Lets the teardown finish, so that the next toggle opens a new preview.
    run(0.3);

    ASSERT_TRUE(controller->toggleExpandedModeForCell(cell(3)));
    run(0.3);
    contents->answer = Rect(0, 5000, 400, 44); // moved far above (content coordinates)
    controller->dismiss();
    // Held 20 points above the view's top edge: 600 + 20 = 620.
    EXPECT_EQ(controller->cellRect(), Rect(0, 620, 400, 44));
    run(0.3);

    ASSERT_TRUE(controller->toggleExpandedModeForCell(cell(3)));
    run(0.3);
    contents->answer = Rect(0, -5000, 400, 44); // far below
    controller->dismiss();
    // Held 20 points below the bottom edge, measured from the row's top: −20 − 44 = −64.
    EXPECT_EQ(controller->cellRect(), Rect(0, -64, 400, 44));
}

TEST_F(PinchPreview, ACopyableRowShowsItsCopyWithTheSelection) {
    contents->copyable = true;
    // The cells take over copyable in cellForRow(), so the table must be reloaded for the switch
    // to count. The selection is set afterwards, on the cell now shown.
    contents->table->reloadData();
    cell(2)->setSelected(true, false);
    ASSERT_TRUE(controller->toggleExpandedModeForCell(cell(2)));
    auto copy = std::dynamic_pointer_cast<RowCell>(controller->pinchCellView());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->number, 2);
    EXPECT_TRUE(copy->isSelected());
}

TEST_F(PinchPreview, ResizingTheExpandedPreviewLaysItOutAgain) {
    ASSERT_TRUE(controller->toggleExpandedModeForCell(cell(3)));
    run(0.3);
    window->setFrame(Rect(100, 100, 400, 500));
    // Lets pending window events arrive before the layout is brought up to date; the height is
    // then measured rather than assumed to be 500.
    QCoreApplication::processEvents();
    host()->prepareForComposition();
    const double height = controller->view()->bounds().height();
    ASSERT_LT(height, 600); // the window's frame includes its decorations
    ASSERT_EQ(height, contents->table->frame().height());
    // The container follows the new space.
    // space.
    EXPECT_LE(controller->pinchContainer()->frame().maxY(), height);
}

} // namespace

namespace {

// An opening pinch counts 0.75 of magnification as the full way: 0.675 / 0.75 = 0.9. The release
// must be strictly above 0.9 to keep the preview open, so the limit itself closes it.
TEST_F(PinchPreview, APinchReleasedAtExactlyNinetyPercentCloses) {
    pinch(rowPoint(5), {0.0, 0.675}, false);
    ASSERT_TRUE(controller->viewDidPrepare());
    ASSERT_EQ(controller->lastPercentage(), 0.9);
    EXPECT_EQ(controller->pinchingCell(), cell(5));
    gesture(Qt::EndNativeGesture, rowPoint(5));
    EXPECT_FALSE(controller->expandedMode());
    EXPECT_EQ(controller->lastPercentage(), 0);
    run(0.3);
    EXPECT_FALSE(controller->viewDidPrepare());
}

TEST_F(PinchPreview, APinchBeyondNinetyPercentStaysOpenAndTheDismissPinchGoesOnFromThere) {
    const Point at = rowPoint(5);
    // Closing the fingers half-way does not lighten the backdrop or the shadows.
    pinch(at, {0.0, 0.3}, false);
    const double backdrop = controller->pinchBlackout()->alpha();
    EXPECT_NEAR(backdrop, 0.24, 1e-9);
    EXPECT_EQ(controller->pinchShadowTop()->alpha(), 1);
    gesture(Qt::ZoomNativeGesture, at, -0.2);
    // The fraction follows the fingers back, as 0.3 − 0.2 leaves 0.1, but backdrop and shadows
    // keep the strongest value reached so far.
    EXPECT_NEAR(controller->lastPercentage(), 0.1 / 0.75, 1e-9);
    EXPECT_EQ(controller->pinchBlackout()->alpha(), backdrop);
    EXPECT_EQ(controller->pinchShadowBottom()->alpha(), 1);
    // 0.1 + 0.5825 = 0.6825, and 0.6825 / 0.75 = 0.91, just past the limit. On release the preview
    // settles at 0.9, not at 0.91.
    gesture(Qt::ZoomNativeGesture, at, 0.5825); // 0.91
    gesture(Qt::EndNativeGesture, at);
    EXPECT_TRUE(controller->expandedMode());
    EXPECT_EQ(controller->lastPercentage(), 0.9);
    run(0.3);
    EXPECT_TRUE(controller->viewDidPrepare());
    uitest::saveTestPicture(shot());

    // Pinched open again on the preview: capped at the whole space, then back to 0.9.
    const Point inside(200, 100);
    // Lands on the open preview, so the dismiss recognizer takes it instead of the one that opens
    // rows. Its magnification would reach 1.9 + 0.5 = 2.4, beyond the whole space.
    pinch(inside, {0.0, 0.5});
    EXPECT_EQ(controller->dismissRecognizer()->magnification(), 1); // reset by the end
    EXPECT_TRUE(controller->expandedMode());
    EXPECT_EQ(controller->lastPercentage(), 0.9);
    run(0.3);

    // The dismiss pinch starts from 1.9 and closes the preview when released low.
    pinch(inside, {0.0}, false);
    // The recognizer is preset to 1 + 0.9, so the preview does not jump when the fingers touch it.
    // Here the fraction is the magnification minus 1, without the 0.75: 1.9 − 0.5 = 1.4 gives 0.4.
    EXPECT_NEAR(controller->dismissRecognizer()->magnification(), 1.9, 1e-9);
    gesture(Qt::ZoomNativeGesture, inside, -0.5);
    EXPECT_NEAR(controller->lastPercentage(), 0.4, 1e-9);
    gesture(Qt::EndNativeGesture, inside);
    EXPECT_FALSE(controller->expandedMode());
    run(0.3);
    EXPECT_FALSE(controller->viewDidPrepare());
}

// A refusal must leave no trace: neither views nor a remembered cell.
TEST_F(PinchPreview, NoPinchBeginsWhereTheScreenRefusesOrOutsideAnyRow) {
    contents->refuses = true;
    pinch(rowPoint(5), {0.0, 0.5});
    EXPECT_FALSE(controller->viewDidPrepare());
    EXPECT_FALSE(controller->pinchingCell());

    contents->refuses = false;
    // Frees a strip 100 points high at the bottom of the contents view. The pinch at y 50 still
    // reaches that view, but finds no row there.
    contents->table->setFrame(Rect(0, 100, 400, 500));
    host()->prepareForComposition();
    pinch(Point(200, 50), {0.0, 0.5}); // on the screen's view, below the table
    EXPECT_FALSE(controller->viewDidPrepare());
}

// The recognizer is attached only to a PUIView, while the controller is created and knows its
// parent in either case.
TEST(PinchPreviewSetUp, AContentsViewThatIsNoPUIViewGetsNoPinch) {
    auto contents = std::make_shared<Contents>();
    contents->setView(std::make_shared<toolkit::View>(Rect(0, 0, 100, 100)));
    auto table = std::make_shared<toolkit::TableView>(Rect(0, 0, 100, 100));
    // Contents looks rows up through this pointer, so it has to be set even though the fixture is
    // not used here.
    contents->table = table;
    auto controller = PUITableViewPinchPreviewController::create(table, contents);
    EXPECT_FALSE(controller->pinchRecognizer()->view());
    EXPECT_EQ(controller->parentViewController(), contents);
    // The toggle still works without a table superview to show in: nothing is built.
    EXPECT_TRUE(controller->toggleExpandedModeForCell(std::make_shared<RowCell>()));
    // A true result from the toggle therefore does not prove that views exist; viewDidPrepare()
    // tells that.
    EXPECT_FALSE(controller->viewDidPrepare());
}

} // namespace
