// The window's Tab order: controls, tables and fields take the keyboard focus in reading
// order, Space and Return press the focused control, and a ring shows where it is.

#include "Button.h"
#include "HostView.h"
#include "TableView.h"
#include "ToolkitTestSupport.h"
#include "Window.h"
#include "WindowInput.h"

#include <QPalette>

using namespace toolkit;
using namespace toolkittest;
using foundation::Rect;

namespace {

// Serves as data source and delegate at once: three 40-high rows, 120 in all, fit in the 200-high
// table without scrolling.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    qint64 numberOfSectionsInTableView(TableView &) override { return 1; }
    qint64 numberOfRowsInSection(TableView &, qint64) override { return 3; }
    double heightForRow(TableView &, const IndexPath &) override { return 40; }
    std::shared_ptr<TableViewCell> cellForRow(TableView &t, const IndexPath &) override {
        auto cell = t.dequeueReusableCell(QStringLiteral("row"));
        // The button is added only when a cell is made, so a reused cell doesn't collect a second
        // one.
        if (!cell) {
            cell = std::make_shared<TableViewCell>(0, QStringLiteral("row"));
            cell->addSubview(std::make_shared<Button>(Rect(200, 5, 40, 30))); // reached through the row
        }
        return cell;
    }
};

// Builds a 400 × 400 window with five buttons above a table. Tests send keys to the window and
// then compare who holds the focus and which buttons were pressed.
class KeyFocusTest : public VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        window = Window::create(Rect(100, 100, 400, 400), Window::Borderless);
        auto root = window->rootView();
        // y up: the first line at the top of the window.
        right = button(Rect(200, 350, 80, 30), "right");
        left = button(Rect(20, 352, 80, 30), "left"); // a little lower, on the same line
        below = button(Rect(20, 300, 80, 30), "below");
        // The hidden and the disabled button share a line with "below", so only their state can
        // keep them out of the Tab order.
        hidden = button(Rect(120, 300, 40, 30), "hidden");
        hidden->setHidden(true);
        disabled = button(Rect(170, 300, 40, 30), "disabled");
        disabled->setEnabled(false);
        table = std::make_shared<TableView>(Rect(0, 0, 400, 200));
        // The source and delegate must be set before reloadData(), which asks them for the rows.
        // The fixture's own pointer keeps them alive throughout the test.
        table->setDataSource(rows);
        table->setDelegate(rows);
        root->addSubview(table);
        table->reloadData();
        window->makeKeyAndOrderFront();
        window->hostView()->prepareForComposition();
    }
    void TearDown() override {
        window->orderOut();
        window.reset();
        VirtualTimeTest::TearDown();
    }
    // Adds a titled button to the root view; each press appends its name to pressed, which thus
    // records the order of presses. The closure keeps the bare name pointer, so callers must pass
    // a string that outlives the button, such as a literal.
    std::shared_ptr<Button> button(const Rect &frame, const char *name) {
        auto b = std::make_shared<Button>(frame);
        b->setTitle(QString::fromLatin1(name));
        b->addAction([this, name](Control &) { pressed << QString::fromLatin1(name); });
        window->rootView()->addSubview(b);
        return b;
    }
    std::shared_ptr<Responder> focus() { return window->hostView()->firstResponder(); }
    // Keys go to the window, not to a control, so the focus alone decides who receives them.
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { windowinput::keyInto(*window, k, m); }

    std::shared_ptr<Window> window;
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<Button> left, right, below, hidden, disabled;
    std::shared_ptr<TableView> table;
    QStringList pressed;
};

} // namespace

TEST_F(KeyFocusTest, TabWalksTheShownControlsInReadingOrderAndShiftTabWalksBack) {
    // The table is a single stop; the buttons inside its rows are not listed. Right was added
    // before left, so the order does not follow insertion.
    const std::vector<std::shared_ptr<View>> order{left, right, below, table};
    EXPECT_EQ(window->hostView()->keyViewLoop(), order);
    for (const auto &stop : order) {
        key(Qt::Key_Tab);
        EXPECT_EQ(focus(), stop);
    }
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), left) << "the order wraps within the window";
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), table);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), below);
    // Moving the focus must not press anything.
    EXPECT_TRUE(pressed.isEmpty());
}

TEST_F(KeyFocusTest, SpaceAndReturnPressTheFocusedButtonAndAClickLeavesTheFocusWhereItWas) {
    window->hostView()->makeFirstResponder(table);
    windowinput::click(*right);
    EXPECT_EQ(pressed, QStringList{QStringLiteral("right")});
    EXPECT_EQ(focus(), table) << "a click does not take the list's keys";

    key(Qt::Key_Tab); // from the table, round to the first stop
    ASSERT_EQ(focus(), left);
    key(Qt::Key_Space);
    key(Qt::Key_Return);
    // The keypad's Enter is a separate key code in Qt from Return, so it is tried as well.
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(pressed, (QStringList{QStringLiteral("right"), QStringLiteral("left"), QStringLiteral("left"),
                                    QStringLiteral("left")}));

    // The ring: the desktop's highlight colour just outside the focused button, none elsewhere.
    const QColor ring = window->hostView()->palette().highlight().color();
    const QImage shot = window->hostView()->renderImage(1.0);
    // Adds up the differences of the three colour channels and accepts less than 60 in total,
    // leaving room for blended edges: 10 + 20 + 25 passes, 30 + 20 + 10 does not.
    const auto near = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) +
                   std::abs(c.blue() - ring.blue()) <
               60;
    };
    // Left ends at 352 + 30 = 382 in y-up terms, which is row 18 of a 400-high image. The sample
    // is taken at row 16, above the button's middle at x 60.
    const int top = window->hostView()->height() - 382; // the button's top edge, y down
    EXPECT_TRUE(near(60, top - 2));
    // The same spot above the unfocused right button, whose top edge is at 350 + 30 = 380: row 18,
    // x 240.
    EXPECT_FALSE(near(240, 400 - 380 - 2));
    disabled->setEnabled(true);
    // Enabling the button adds it to the four earlier stops at once; the hidden one still doesn't
    // count.
    EXPECT_EQ(window->hostView()->keyViewLoop().size(), 5u);
}
