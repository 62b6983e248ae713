/*
 * Runs a grouped table in a window and judges it by row rectangles, sampled pixels and its answers
 * to mouse and wheel events. SettingsController supplies the rows and records the actions it is
 * asked to perform. GroupedTableTest hosts the controller's view, renders the window to an image
 * and converts row coordinates to image pixels or Qt points. The probes take rows as 40 high with
 * y going up, so y 39 is a row's top line and y 0 its bottom line.
 */
#include "PMGroupedTableViewController.h"

#include "HostView.h"
#include "PMGroupedHeaderView.h"
#include "PMGroupedTextCell.h"
#include "UITestSupport.h"
#include "Window.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using foundation::Rect;
using toolkit::IndexPath;

namespace {

// Section 0 of one row, section 1 of three (or more); row (1, 1) cannot act.
class SettingsController : public PMGroupedTableViewController {
public:
    // Read each time the table asks for the count, so a test that changes it has to call
    // reloadData() afterwards.
    qint64 rowsInSecond = 3;
    std::vector<IndexPath> actions;
    qint64 numberOfRowsInSection(toolkit::TableView &, qint64 section) override {
        return section == 0 ? 1 : rowsInSecond;
    }
    std::shared_ptr<PMGroupedCell> makeCell() override {
        return std::make_shared<PMGroupedTextCell>(0, cellReuseIdentifier());
    }
    QString cellReuseIdentifier() const override { return QStringLiteral("PMGroupedTextCell"); }
    void configureCell(PMGroupedCell &cell, const IndexPath &p) override {
        // The cast is unchecked and relies on makeCell() creating no other cell type; change the
        // two together.
        static_cast<PMGroupedTextCell &>(cell).setText(QStringLiteral("Row %1.%2").arg(p.section).arg(p.row));
    }
    bool canPerformActionByRowAtIndexPath(const IndexPath &p) override {
        // The refused row sits in the middle of a group whose other rows can act.
        return !(p.section == 1 && p.row == 1);
    }
    void performActionForRowAtIndexPath(const IndexPath &p) override { actions.push_back(p); }
};

// Counts the wheel events it receives and claims each of them, so a test can tell whether an event
// came here before the table could scroll.
class Scroller : public PUIGestureRecognizer {
public:
    int calls = 0;
    std::optional<bool> scrollWheel(const toolkit::Event &) override {
        ++calls;
        return true;
    }
};

// The pressed grey is also the separator's. It is only 3 levels from the gradient's lightest grey,
// 247, so checks for it use a tolerance of 1.
const QColor kPage(245, 245, 245), kBorder(208, 208, 208), kWhite(255, 255, 255), kPressed(250, 250, 250);

class GroupedTableTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 300, kHeight = 200;
    void SetUp() override {
        window = toolkit::Window::create(Rect(100, 100, kWidth, kHeight), toolkit::Window::Borderless);
        controller = std::make_shared<SettingsController>();
        auto view = controller->view();
        view->setFrame(Rect(0, 0, kWidth, kHeight));
        window->rootView()->addSubview(view);
        window->makeKeyAndOrderFront();
        // Some tests read row rectangles or send events before they take a picture, so the view is
        // prepared here once.
        host()->prepareForComposition();
    }
    void TearDown() override { window->orderOut(); }
    toolkit::HostView *host() const { return window->hostView(); }
    QImage shot() {
        // Prepared again for every picture, so that a press or a reload since the last one is
        // included.
        host()->prepareForComposition();
        return host()->renderImage(1);
    }
    // The y of a row's bottom edge in the window.
    double rowBottom(const IndexPath &p) const {
        auto table = controller->tableView();
        // Row rectangles are in the content view's coordinates, so converting from that view also
        // accounts for how far the table is scrolled.
        return table->contentView()->convertRectToView(table->rectForRow(p), nullptr).minY();
    }
    // A pixel at a point of a row (row coordinates, y up).
    QColor at(const QImage &img, const IndexPath &p, int x, int y) const {
        return uitest::pixelUp(img, x, int(rowBottom(p)) + y);
    }
    QPoint qtPoint(const IndexPath &p, int x, int y) const {
        // Qt counts y from the top of the window. For a row whose bottom edge is at 148, y 20
        // becomes 200 - 1 - 148 - 20 = 31.
        return QPoint(x, kHeight - 1 - int(rowBottom(p)) - y);
    }

    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<SettingsController> controller;
};

TEST_F(GroupedTableTest, SectionsStartTwelveThenFifteenPointsDown) {
    auto table = controller->tableView();
    EXPECT_EQ(table->frame(), Rect(0, 0, kWidth, kHeight));
    // With y going up, the content height is the top edge, and sections are placed by subtracting
    // from it.
    const double top = table->contentSize().height;
    EXPECT_EQ(table->rectForRow(IndexPath(0, 0)).maxY(), top - 12);
    EXPECT_EQ(table->rectForRow(IndexPath(1, 0)).maxY(), table->rectForRow(IndexPath(0, 0)).minY() - 15);
    auto header = std::dynamic_pointer_cast<PMGroupedHeaderView>(table->headerViewForSection(1));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->alpha(), 0);
    const QImage img = shot();
    // The row ends at y 40, so y 45 lies in the 12 point gap above it.
    EXPECT_TRUE(uitest::near(at(img, IndexPath(0, 0), 150, 45), kPage)) << "the spacer shows the page";
}

TEST_F(GroupedTableTest, GroupsDrawCornersBordersLedgeGradientAndSeparators) {
    const QImage img = shot();
    uitest::saveTestPicture(img);
    struct Probe {
        const char *what;
        IndexPath row;
        int x, y;
        QColor expected;
        // White and the separator grey are close to the gradient's colours, so their probes allow
        // 1 level; borders, corners and gradients allow 2.
        int tolerance;
    };
    const IndexPath single(0, 0), first(1, 0), middle(1, 1), last(1, 2);
    // x 12 is the first column inside the padding: a rounded corner shows the page there, a square
    // one the border. x 150 is far from the corners. The middle row's gradient runs from 247 - 7/3
    // = 244.7 to 247 - 14/3 = 242.3, about 243.5 at half height, which is within 2 of the expected
    // 243.
    const Probe probes[] = {
        {"single: rounded top corner", single, 12, 39, kPage, 2},
        {"single: rounded bottom corner", single, 12, 0, kPage, 2},
        {"single: left border", single, 12, 20, kBorder, 2},
        {"single: top border, no separator", single, 150, 39, kBorder, 2},
        {"single: white ledge under the group", single, 150, 0, kWhite, 1},
        {"single: border above the ledge", single, 150, 1, kBorder, 2},
        {"single: gradient top", single, 150, 37, QColor(247, 247, 247), 2},
        {"single: gradient bottom", single, 150, 3, QColor(240, 240, 240), 2},
        {"single: padding", single, 5, 20, kPage, 1},
        {"first: rounded top", first, 12, 39, kPage, 2},
        {"first: square bottom", first, 12, 0, kBorder, 2},
        {"first: no ledge", first, 150, 0, kBorder, 2},
        {"middle: separator", middle, 150, 39, kPressed, 1},
        {"middle: square corners", middle, 12, 39, kBorder, 2},
        {"middle: gradient over the whole group", middle, 40, 20, QColor(243, 243, 243), 2},
        {"last: separator", last, 150, 39, kPressed, 1},
        {"last: rounded bottom", last, 12, 0, kPage, 2},
        {"last: ledge", last, 150, 0, kWhite, 1},
    };
    for (const auto &p : probes) {
        const QColor c = at(img, p.row, p.x, p.y);
        EXPECT_TRUE(uitest::near(c, p.expected, p.tolerance)) << p.what << ": " << c.name().toStdString();
    }
}

TEST_F(GroupedTableTest, AReusedLastRowDrawsSquareCornersAsAMiddleRow) {
    auto table = controller->tableView();
    // Row 2 was the last of three and becomes the third of four, so it has to lose its rounded
    // bottom and its ledge.
    controller->rowsInSecond = 4;
    table->reloadData();
    auto now = std::dynamic_pointer_cast<PMGroupedCell>(table->cellForRow(IndexPath(1, 2)));
    ASSERT_TRUE(now);
    EXPECT_FALSE(now->isLastRow());
    EXPECT_EQ(now->rowIndex(), 2);
    EXPECT_EQ(now->allRows(), 4);
    // The flags above could be right while the old drawing is still shown, so the pixels are
    // checked too.
    const QImage img = shot();
    EXPECT_TRUE(uitest::near(at(img, IndexPath(1, 2), 12, 0), kBorder)) << "square bottom corner";
    EXPECT_TRUE(uitest::near(at(img, IndexPath(1, 2), 150, 0), kBorder)) << "no ledge";
}

TEST_F(GroupedTableTest, PressedLookAndActionsOnlyWhereAllowed) {
    const IndexPath single(0, 0), blocked(1, 1);
    QTest::mousePress(host(), Qt::LeftButton, {}, qtPoint(single, 150, 20));
    // At y 30 the idle gradient is about 245, too far from 250 to pass for the pressed look.
    EXPECT_TRUE(uitest::near(at(shot(), single, 150, 30), kPressed, 1));
    uitest::saveTestPicture(shot());
    QTest::mouseRelease(host(), Qt::LeftButton, {}, qtPoint(single, 150, 20));
    EXPECT_FALSE(uitest::near(at(shot(), single, 150, 30), kPressed, 1));
    EXPECT_EQ(controller->actions, (std::vector<IndexPath>{single}));

    QTest::mousePress(host(), Qt::LeftButton, {}, qtPoint(blocked, 150, 20));
    EXPECT_FALSE(uitest::near(at(shot(), blocked, 150, 30), kPressed, 1));
    QTest::mouseRelease(host(), Qt::LeftButton, {}, qtPoint(blocked, 150, 20));
    // Still the one action of the first row: the refused row added none.
    EXPECT_EQ(controller->actions.size(), 1u);
}

TEST_F(GroupedTableTest, TextIsCentredInsideThePaddingAndInsets) {
    // This cell is never put in the table, so its layout depends only on the frame and insets set
    // here.
    auto cell = std::make_shared<PMGroupedTextCell>();
    EXPECT_EQ(cell->lineBreakMode(), 5);
    cell->setFrame(Rect(0, 0, 300, 40));
    cell->setTextEdgeInsets(foundation::EdgeInsets(2, 10, 4, 20)); // top, left, bottom, right
    // x is the padding of 12 plus the left inset of 10, and y is the bottom inset. The width loses
    // both paddings and both insets, 300 - 24 - 30 = 246; the height is 40 - 2 - 4 = 34.
    EXPECT_EQ(cell->textRect(), Rect(22, 4, 300 - 24 - 30, 34));
    cell->setText(QStringLiteral("Saved searches"));
    EXPECT_EQ(cell->text(), QStringLiteral("Saved searches"));
    cell->setText(QString());
    EXPECT_EQ(cell->text(), QString());
    // Qt treats a null and an empty string as equal, so the text comparison alone would not show
    // that the renderer let go of its old string.
    EXPECT_FALSE(cell->textRenderer()->attributedString());
}

TEST_F(GroupedTableTest, AnEnclosingRecognizerTakesTheScrollFirst) {
    auto table = controller->tableView();
    const auto before = table->contentOffset();
    auto scroller = std::make_shared<Scroller>();
    scroller->setCancelsEvent(true);
    // The container lies around the table, so a recognizer on it can take the event before the
    // table does.
    controller->containerView()->addGestureRecognizer(scroller);
    QWheelEvent wheel(QPointF(150, 100), QPointF(250, 200), QPoint(0, 30), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(host(), &wheel);
    EXPECT_EQ(scroller->calls, 1);
    EXPECT_EQ(table->contentOffset(), before);
    controller->containerView()->removeGestureRecognizer(scroller);
    // The same event is sent again, so the missing recognizer is the only difference between the
    // two results.
    QApplication::sendEvent(host(), &wheel);
    EXPECT_NE(table->contentOffset(), before) << "without a recognizer the table scrolls";
}

} // namespace
