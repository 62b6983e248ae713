/*
 * Puts a toolbar into a small window and checks the way from an item to what the user sees and
 * clicks. A change to an item only marks the toolbar as pending; the next layout rebuilds the
 * left, centre and right views, so the tests call layOut() before they look at frames or send
 * events. Back presses go to the toolbar's delegate, presses on an item's button to that button's
 * target and action. Screen plays both parts and counts the presses.
 */
#include "PUIToolbarView.h"

#include "Clock.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "KQWebImageView.h"
#include "PUIToolbarAvavtarLabel.h"
#include "PUIToolbarButton.h"
#include "PUIToolbarLabel.h"
#include "StringDrawing.h"
#include "UITestSupport.h"
#include "Window.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using foundation::EdgeInsets;
using foundation::Point;
using foundation::Rect;
using foundation::Size;

namespace {

class Screen : public foundation::Object, public PUIToolbarDelegate {
public:
    EdgeInsets insets;
    int backPresses = 0, rightClicks = 0;
    void toolbarViewDidPressBackButton(PUIToolbarView &, toolkit::Control &) override { ++backPresses; }
    EdgeInsets contentInsetsForToolbarView(PUIToolbarView &) override { return insets; }
    void rightPressed() { ++rightClicks; }
};

// Counts the layout passes of the toolbar. layOut() reaches layoutSubviews() only when a layout is
// due, so a count that stays the same shows that nothing asked for a rebuild.
class CountingToolbar : public PUIToolbarView {
public:
    using PUIToolbarView::PUIToolbarView;
    int rebuilds = 0;
    void layoutSubviews() override {
        ++rebuilds;
        PUIToolbarView::layoutSubviews();
    }
};

PUIBarButtonItem::Action pressRight() {
    // The cast is unchecked, so this action may only be paired with a Screen as its target, as the
    // items in these tests do.
    return [](foundation::Object &t, toolkit::Control &) { static_cast<Screen &>(t).rightPressed(); };
}

// A 300 × 36 toolbar at the top of a key window.
class ToolbarTest : public ::testing::Test {
protected:
    static constexpr double W = 300, H = 36;
    void SetUp() override {
        // The clock comes before the window so that nothing here starts on real time. y counts
        // upwards, so at 100 - 36 = 64 the toolbar touches the top of the window.
        clock = foundation::VirtualClock::installNew();
        window = toolkit::Window::create(Rect(100, 100, W, 100));
        window->makeKeyAndOrderFront();
        window->widgetActivationChanged(true);
        toolbar = std::make_shared<CountingToolbar>(Rect(0, 100 - H, W, H));
        screen = std::make_shared<Screen>();
        toolbar->setDelegate(screen);
        window->rootView()->addSubview(toolbar);
    }
    void TearDown() override {
        // The window goes first, so that work left in the queue still runs under the virtual
        // clock, which is removed last.
        window.reset();
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }
    void layOut() { window->hostView()->prepareForComposition(); }
    // A point of the window in the host widget's (y-down) coordinates.
    QPoint qt(double x, double y) const { return QPoint(int(x), int(100 - y)); }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<CountingToolbar> toolbar;
    std::shared_ptr<Screen> screen;
};

TEST_F(ToolbarTest, FramesOverInsetsTitlesAndButtons) {
    const auto arrow = toolkit::Image::named(QStringLiteral("toolbar-back-arrow.png"));
    ASSERT_TRUE(arrow);
    const double arrowW = arrow->size().width;
    const auto icon = toolkit::Image::draw(Size(20, 14), 1, [](toolkit::DrawingContext &c, const Rect &r) {
        c.fillRect(r, QColor(60, 60, 60));
    });
    const QString longTitle =
        QStringLiteral("A title far too long to sit in the middle of this narrow toolbar");
    // Text widths depend on the installed fonts, so the expected width is measured: the title in
    // the 12-point system font plus 20.
    const double editW =
        toolkit::StringDrawing::size(QStringLiteral("Edit"), toolkit::Font::systemFont(12)).width + 20;
    struct Case {
        const char *name;
        double inset;
        bool hidesBack, leftItem, imageRight, titleRight;
        QString title;
        // No value means that there must be no view on that side. A height of 0 in left means that
        // only x and width are compared, as for the arrow.
        std::optional<Rect> left, right;
        // Expected centre view: its left edge, or its centre when centred.
        std::optional<double> centerLeft, centerMid;
        std::optional<double> centerRight;
    };
    // With left insets of 0, 24 and 68 the arrow lands at 10, 24 and 68, so 10 is a least distance
    // and is not added to the inset. A right button 30 wide starts at 300 - 5 - 30 = 265. Short
    // titles are centred at 150. A long one starts 15 after the arrow and ends at the toolbar's
    // edge of 300, or at 265 - 15 = 250 when a button follows.
    const std::vector<Case> cases = {
        {"first screen of a column: no left view", 0, true, false, false, false, "Home", std::nullopt,
         std::nullopt, std::nullopt, W / 2, std::nullopt},
        {"pushed screen: the arrow at 10", 0, false, false, false, false, "Home", Rect(10, 0, arrowW, 0),
         std::nullopt, std::nullopt, W / 2, std::nullopt},
        {"snapped secondary column: arrow at 24", 24, false, false, false, false, "Home",
         Rect(24, 0, arrowW, 0), std::nullopt, std::nullopt, W / 2, std::nullopt},
        {"unsnapped: arrow at 68, short title still centred on the toolbar", 68, false, false, true, false,
         "Home", Rect(68, 0, arrowW, 0), Rect(W - 5 - 30, 6, 30, H - 12), std::nullopt, W / 2, std::nullopt},
        {"image button 30 wide, 5 pt from the right inset", 0, true, false, true, false, QString(), std::nullopt,
         Rect(W - 5 - 30, 6, 30, H - 12), std::nullopt, W / 2, std::nullopt},
        {"title button sized to its title", 24, true, true, false, true, "Home", Rect(30, 6, 64, H - 12),
         Rect(W - 5 - editW, 6, editW, H - 12), std::nullopt, W / 2, std::nullopt},
        {"long title begins 15 pt right of the arrow", 0, false, false, false, false, longTitle,
         Rect(10, 0, arrowW, 0), std::nullopt, 10 + arrowW + 15, std::nullopt, W},
        {"long title between arrow and button ends 15 pt left of the button", 0, false, false, true, false,
         longTitle, Rect(10, 0, arrowW, 0), Rect(W - 35, 6, 30, H - 12), 10 + arrowW + 15, std::nullopt,
         W - 35 - 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        screen->insets = EdgeInsets(0, c.inset, 0, 0);
        auto item = std::make_shared<PUIToolbarItem>(c.title);
        item->setHidesBackButton(c.hidesBack);
        if (c.leftItem)
            item->setLeftBarButtonItem(
                std::make_shared<PUIBarButtonItem>(QStringLiteral("Close"), screen, pressRight()));
        if (c.imageRight)
            item->setRightBarButtonItem(std::make_shared<PUIBarButtonItem>(icon, screen, pressRight()));
        if (c.titleRight)
            item->setRightBarButtonItem(
                std::make_shared<PUIBarButtonItem>(QStringLiteral("Edit"), screen, pressRight()));
        toolbar->setToolbarItem(item);
        layOut();
        if (!c.left) {
            EXPECT_EQ(toolbar->leftView(), nullptr);
        } else {
            ASSERT_TRUE(toolbar->leftView());
            const Rect f = toolbar->leftView()->frame();
            EXPECT_DOUBLE_EQ(f.minX(), c.left->minX());
            EXPECT_DOUBLE_EQ(f.width(), c.left->width());
            if (c.left->height() > 0) {
                EXPECT_EQ(f, *c.left);
            }
        }
        if (!c.right) {
            EXPECT_EQ(toolbar->rightView(), nullptr);
        } else {
            ASSERT_TRUE(toolbar->rightView());
            EXPECT_EQ(toolbar->rightView()->frame(), *c.right);
        }
        // A null title, as made by QString(), must leave no centre view at all rather than an
        // empty label.
        if (c.title.isNull()) {
            EXPECT_EQ(toolbar->centerView(), nullptr);
        } else {
            ASSERT_TRUE(toolbar->centerView());
            const Rect f = toolbar->centerView()->frame();
            EXPECT_DOUBLE_EQ(f.height(), H); // labels take the toolbar's height
            if (c.centerMid) {
                EXPECT_NEAR(f.midX(), *c.centerMid, 0.5);
            }
            if (c.centerLeft) {
                EXPECT_DOUBLE_EQ(f.minX(), *c.centerLeft);
            }
            if (c.centerRight) {
                EXPECT_DOUBLE_EQ(f.maxX(), *c.centerRight);
            }
        }
        uitest::saveTestPicture(window->hostView()->renderImage());
    }
}

TEST_F(ToolbarTest, ItemChangesFoldIntoOneRebuildAtTheNextLayout) {
    auto item = std::make_shared<PUIToolbarItem>(QStringLiteral("One"));
    toolbar->setToolbarItem(item);
    layOut();
    layOut();
    // The layouts above have used up what setToolbarItem() asked for, so from here on only changes
    // to the item count.
    toolbar->rebuilds = 0;
    item->setTitle(QStringLiteral("Two"));
    item->setTitle(QStringLiteral("Three"));
    item->setRightBarButtonItem(
        std::make_shared<PUIBarButtonItem>(QStringLiteral("Edit"), screen, pressRight()));
    // Setting no title view leaves the title in charge: the centre is still a label, and it shows
    // the last text set before the layout.
    item->setTitleView(nullptr);
    EXPECT_TRUE(toolbar->reloadItemPending());
    layOut();
    EXPECT_EQ(toolbar->rebuilds, 1);
    EXPECT_FALSE(toolbar->reloadItemPending());
    auto label = std::dynamic_pointer_cast<PUIToolbarLabel>(toolbar->centerView());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Three"));
    EXPECT_TRUE(toolbar->rightView());
    layOut();
    EXPECT_EQ(toolbar->rebuilds, 1);

    // Setting the same right button again announces nothing; the same back-button flag does.
    item->setRightBarButtonItem(item->rightBarButtonItem());
    layOut();
    EXPECT_EQ(toolbar->rebuilds, 1);
    item->setHidesBackButton(item->hidesBackButton());
    layOut();
    EXPECT_EQ(toolbar->rebuilds, 2);

    // A replaced item stays attached and still asks; once gone it asks nothing.
    toolbar->setToolbarItem(std::make_shared<PUIToolbarItem>(QStringLiteral("Other")));
    layOut();
    toolbar->rebuilds = 0;
    item->setTitle(QStringLiteral("Still attached"));
    layOut();
    EXPECT_EQ(toolbar->rebuilds, 1);
    std::weak_ptr<PUIToolbarItem> gone = item;
    item.reset();
    // The toolbar keeps no strong reference to an item it has replaced, so letting go of the last
    // one here frees it.
    EXPECT_TRUE(gone.expired());
    layOut();
    EXPECT_EQ(toolbar->rebuilds, 1);
}

TEST(PUIToolbarItemTest, AnnouncementsAndTheBackButton) {
    PUIToolbarItem item;
    int rights = 0, hides = 0;
    auto t1 = item.observe(QStringLiteral("rightBarButtonItem"),
                           [&](const QVariant &, const QVariant &) { ++rights; });
    auto t2 =
        item.observe(QStringLiteral("hidesBackButton"), [&](const QVariant &, const QVariant &) { ++hides; });
    auto button = std::make_shared<PUIBarButtonItem>();
    item.setRightBarButtonItem(button);
    item.setRightBarButtonItem(button, true);
    EXPECT_EQ(rights, 1);
    item.setRightBarButtonItem(nullptr);
    EXPECT_EQ(rights, 2);
    // This setter does not compare old and new: two calls with the same value make two
    // announcements, and in a toolbar such a call costs a rebuild.
    item.setHidesBackButton(false);
    item.setHidesBackButton(false);
    EXPECT_EQ(hides, 2);

    EXPECT_EQ(item.backBarButtonItem()->title(), QStringLiteral("Back"));
    EXPECT_NE(item.backBarButtonItem(), item.backBarButtonItem()); // not kept
    item.setTitle(QStringLiteral("Mentions"));
    // The back item is made when asked for, from the title at that moment, with Back as the
    // fallback. It has neither target nor action, so it does not say by itself what a press does.
    auto back = item.backBarButtonItem();
    EXPECT_EQ(back->title(), QStringLiteral("Mentions"));
    EXPECT_EQ(back->target(), nullptr);
    EXPECT_FALSE(back->action());
    // Seven key paths lead to a rebuild; adding a property to that list or taking one away changes
    // this number.
    EXPECT_EQ(PUIToolbarItem::_keyPathsTriggeringUIUpdates().size(), 7);
}

TEST_F(ToolbarTest, ClicksReachTheScreenAndDragsMoveTheWindow) {
    auto item = std::make_shared<PUIToolbarItem>(QStringLiteral("Home"));
    item->setRightBarButtonItem(
        std::make_shared<PUIBarButtonItem>(QStringLiteral("Edit"), screen, pressRight()));
    toolbar->setToolbarItem(item);
    layOut();
    const Rect back = toolbar->leftView()->convertRectToView(toolbar->leftView()->bounds(), nullptr);
    const Rect right = toolbar->rightView()->convertRectToView(toolbar->rightView()->bounds(), nullptr);
    auto *host = window->hostView();

    QTest::mouseClick(host, Qt::LeftButton, {}, qt(back.midX(), back.midY()));
    EXPECT_EQ(screen->backPresses, 1);
    // A shaky click (under the drag distance) still clicks.
    const int shake = std::max(1, QApplication::startDragDistance() / 2);
    QTest::mousePress(host, Qt::LeftButton, {}, qt(right.midX(), right.midY()));
    QTest::mouseMove(host, qt(right.midX(), right.midY()) + QPoint(shake, 0));
    QTest::mouseRelease(host, Qt::LeftButton, {}, qt(right.midX(), right.midY()) + QPoint(shake, 0));
    EXPECT_EQ(screen->rightClicks, 1);
    // A real drag moves the window and clicks nothing.
    auto button = std::dynamic_pointer_cast<PUIToolbarButton>(toolbar->rightView());
    ASSERT_TRUE(button);
    // The qualified call picks QWidget's own window(), the top-level widget, whose position on the
    // screen is what a drag changes.
    const QPoint start = host->QWidget::window()->pos();
    const QPoint press = qt(right.midX(), right.midY());
    QTest::mousePress(host, Qt::LeftButton, {}, press);
    // The press lights the button. The move beyond the drag distance turns the press into a window
    // drag and takes the light away, and the release then sends no action.
    EXPECT_TRUE(button->isHighlighted());
    QTest::mouseMove(host, press + QPoint(QApplication::startDragDistance() + 20, 0));
    EXPECT_FALSE(button->isHighlighted());
    QTest::mouseRelease(host, Qt::LeftButton, {}, press + QPoint(QApplication::startDragDistance() + 20, 0));
    EXPECT_EQ(screen->rightClicks, 1);
    EXPECT_NE(host->QWidget::window()->pos(), start);
    // The title label takes no mouse events: a press on it is the toolbar's.
    auto label = toolbar->centerView();
    const Point mid =
        label->convertPointToView(Point(label->bounds().midX(), label->bounds().midY()), nullptr);
    // hitTest() passes over the label and gives the toolbar, so a press on the title is handled
    // like one on the bare toolbar.
    EXPECT_EQ(window->rootView()->hitTest(mid), toolbar);
    uitest::saveTestPicture(host->renderImage());
}

// A rebuild between press and release (a title that changes as results arrive) keeps
// the pressed button, so the click still lands; a button whose text changes is new.
TEST_F(ToolbarTest, APressOutlivesARebuildBetweenPressAndRelease) {
    auto item = std::make_shared<PUIToolbarItem>(QStringLiteral("Bob"));
    item->setRightBarButtonItem(
        std::make_shared<PUIBarButtonItem>(QStringLiteral("Save"), screen, pressRight()));
    toolbar->setToolbarItem(item);
    layOut();
    auto *host = window->hostView();
    const auto pointOf = [&](const std::shared_ptr<toolkit::View> &v) {
        const Rect r = v->convertRectToView(v->bounds(), nullptr);
        return qt(r.midX(), r.midY());
    };
    struct Case {
        const char *name;
        // These are functions and not stored views, because a rebuild may put another view in the
        // same place and each look must read the current one.
        std::function<std::shared_ptr<toolkit::View>()> view;
        std::function<int()> clicks;
    };
    const Case cases[] = {
        {"the right button", [&] { return toolbar->rightView(); }, [&] { return screen->rightClicks; }},
        {"the back arrow", [&] { return toolbar->leftView(); }, [&] { return screen->backPresses; }},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto pressed = c.view();
        const QPoint at = pointOf(pressed);
        const int before = c.clicks();
        QTest::mousePress(host, Qt::LeftButton, {}, at);
        toolbar->rebuilds = 0;
        // The counter makes each title new, and the ASSERT after the layout confirms that a
        // rebuild came between press and release; without one the case would prove nothing.
        item->setTitle(QStringLiteral("Bob %1").arg(++round));
        layOut();
        ASSERT_EQ(toolbar->rebuilds, 1);
        // It has to be the same object and not just an equal one, since a button made anew would
        // know nothing of the press that the release completes.
        EXPECT_EQ(c.view(), pressed);
        QTest::mouseRelease(host, Qt::LeftButton, {}, at);
        EXPECT_EQ(c.clicks(), before + 1);
    }
    // A kept button runs the item's action as it is at the rebuild.
    int otherClicks = 0;
    item->rightBarButtonItem()->setAction([&](foundation::Object &, toolkit::Control &) { ++otherClicks; });
    // The title change brings about the rebuild in which the kept button takes over the new
    // action.
    item->setTitle(QStringLiteral("Bob, other action"));
    layOut();
    const int rightBefore = screen->rightClicks;
    QTest::mouseClick(host, Qt::LeftButton, {}, pointOf(toolbar->rightView()));
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(screen->rightClicks, rightBefore);

    const auto saveView = toolbar->rightView();
    item->rightBarButtonItem()->setTitle(QStringLiteral("Unsave"));
    item->setTitle(QStringLiteral("Bob again"));
    layOut();
    auto button = std::dynamic_pointer_cast<PUIToolbarButton>(toolbar->rightView());
    ASSERT_TRUE(button);
    // The changed text gives a new button, and the old one has to leave the toolbar. The three
    // subviews are then the arrow, the title and the new button; a fourth would be a leftover.
    EXPECT_NE(toolbar->rightView(), saveView);
    EXPECT_EQ(button->title(), QStringLiteral("Unsave"));
    EXPECT_FALSE(saveView->superview());
    EXPECT_EQ(std::count(toolbar->subviews().begin(), toolbar->subviews().end(), toolbar->rightView()), 1);
    EXPECT_EQ(toolbar->subviews().size(), 3u);
    uitest::saveTestPicture(host->renderImage());
}

TEST_F(ToolbarTest, AnInactiveWindowLightensTheTitleAndDimsTheButtons) {
    // The check looks for the darkest pixel, so the title needs enough strokes for some of them to
    // reach the full text colour.
    auto item = std::make_shared<PUIToolbarItem>(QStringLiteral("WWWWWW"));
    item->setRightBarButtonItem(
        std::make_shared<PUIBarButtonItem>(QStringLiteral("Edit"), screen, pressRight()));
    toolbar->setToolbarItem(item);
    layOut();
    // Renders again on each call, so a later call sees the window as it is then. The search starts
    // at white and keeps the lowest grey value, so the lighter smoothed edges do not matter.
    auto darkest = [&](const Rect &r) {
        const QImage img = window->hostView()->renderImage();
        int best = 255;
        for (int x = int(r.minX()); x < int(r.maxX()); ++x)
            for (int y = int(r.minY()); y < int(r.maxY()); ++y)
                best = std::min(best, qGray(uitest::pixelUp(img, x, y).rgb()));
        return best;
    };
    // The text's middle band, clear of the toolbar's edges.
    const Rect label = toolbar->centerView()->convertRectToView(toolbar->centerView()->bounds(), nullptr);
    const Rect title(label.minX(), label.midY() - 4, label.width(), 8);
    const Rect right = toolbar->rightView()->convertRectToView(toolbar->rightView()->bounds(), nullptr);
    const int keyTitle = darkest(title), keyButton = darkest(right);
    // 0.3 × 255 is about 77 and 0.6 × 255 is 153. The tolerance of 14 leaves room for font
    // smoothing and still keeps the two ranges apart, 91 at most against 139 at least.
    EXPECT_NEAR(keyTitle, 77, 14); // white 0.3
    uitest::saveTestPicture(window->hostView()->renderImage());
    window->widgetActivationChanged(false);
    ASSERT_FALSE(window->isKeyWindow());
    // There is no layOut() after the activation change: rendering alone has to show the new state.
    EXPECT_NEAR(darkest(title), 153, 14); // white 0.6
    EXPECT_GT(darkest(right), keyButton + 20);
}

TEST(PUIToolbarAvavtarLabelTest, LeavesRoomForTheAvatar) {
    auto label = std::make_shared<PUIToolbarAvavtarLabel>(Rect(0, 0, 200, 36));
    label->setText(QStringLiteral("Followers"));
    // The avatar is 24 wide and starts at x 0, so an inset of 30 leaves 6 points between it and
    // the text.
    EXPECT_EQ(label->textEdgeInsets(), EdgeInsets(0, 30, 0, 0));
    label->setTextEdgeInsets(EdgeInsets(5, 5, 5, 5)); // the avatar's room wins
    EXPECT_EQ(label->textEdgeInsets(), EdgeInsets(0, 30, 0, 0));
    const Size text = toolkit::StringDrawing::size(QStringLiteral("Followers"), PUIToolbarLabel::font());
    EXPECT_EQ(label->sizeThatFits(Size(2000, 2000)), Size(text.width + 30, text.height));
    // Called by hand, since the label is in no window that would lay it out. The avatar is centred
    // in the height of 36: (36 - 24) / 2 = 6.
    label->layoutSubviews();
    EXPECT_EQ(label->imageView()->frame(), Rect(0, 6, 24, 24));
    label->setUser(nullptr);
    EXPECT_EQ(label->user(), nullptr);
}

} // namespace
