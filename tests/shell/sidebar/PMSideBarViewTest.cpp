/*
 * Runs the side bar in a real window against a scripted delegate and checks its frames, its pixels
 * and the calls it sends back. A test edits the delegate's plain fields, then lets show() build
 * the bar or calls reloadData() to have the fields read again. Clicks go in as Qt events and come
 * out as lines in the delegate's log; the delegate's selection changes when a test assigns it, not
 * through a click. Time is virtual, so animations advance when settle() runs frames, which lets a
 * test stop half way through one. Views count y upwards, Qt events and pictures downwards.
 */
#include "PMSideBarView.h"
#include "PMSideBarButtonStyleImage.h"
#include "PMSideBarItemView.h"

#include "Button.h"
#include "Clock.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "Image.h"
#include "ScrollView.h"
#include "UITestSupport.h"
#include "Window.h"
#include "WindowTrafficLightsView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using foundation::Point;
using foundation::Rect;
using foundation::Size;
using toolkit::IndexPath;

namespace {

// Accounts and rows as plain values; every call the bar or an item makes is logged.
class Source : public PMSidebarViewDelegate {
public:
    // The number of colours is the number of accounts. Whoever adds a colour must add a section
    // badge as well, since the badges are read with at(), which throws past the end.
    std::vector<QColor> avatars{QColor(200, 40, 40), QColor(40, 160, 60)};
    std::vector<int64_t> sectionBadges{0, 0};
    // The seven entries here and in the image names match the fixed row count that the delegate
    // reports.
    std::vector<int64_t> rowBadges = std::vector<int64_t>(7, 0);
    std::vector<QString> rowImages = std::vector<QString>(7, QStringLiteral("sidebar-test-square.png"));
    // The click callbacks log and leave this field alone, so the bar goes on showing the old
    // selection until a test changes it here.
    IndexPath selection{0, 0};
    bool selects = true;
    std::vector<std::string> log;
    // Filled by the two button callbacks, to show which bar they name as the sender.
    std::vector<PMSideBarView *> bars;

    int64_t numberOfSectionsInSidebarView(PMSideBarView *) override { return int64_t(avatars.size()); }
    int64_t sideBarViewNumberOfItemsInSection(PMSideBarView *, int64_t) override { return 7; }
    toolkit::ImageRef sidebarViewImageForSection(PMSideBarView *, int64_t section) override {
        // Copied into the drawing closure by value, so the picture does not depend on the vector,
        // which tests grow and clear.
        const QColor c = avatars.at(size_t(section));
        return toolkit::Image::draw(Size(64, 64), 1,
                                    [c](toolkit::DrawingContext &ctx, const Rect &r) { ctx.fillRect(r, c); });
    }
    QString sidebarViewTitleForSection(PMSideBarView *, int64_t section) override {
        return QStringLiteral("account%1").arg(section);
    }
    int64_t sideBarViewBadgeForSection(PMSideBarView *, int64_t section) override {
        return sectionBadges.at(size_t(section));
    }
    QString sidebarViewImageNameForRow(PMSideBarView *, int64_t row) override {
        return rowImages.at(size_t(row));
    }
    QString sidebarViewTitleForRow(PMSideBarView *, int64_t row) override {
        return QStringLiteral("Row %1").arg(row);
    }
    int64_t sideBarViewBadgeForRow(PMSideBarView *, int64_t row) override {
        return rowBadges.at(size_t(row));
    }
    IndexPath selectedRowInSidebarView(PMSideBarView *) override { return selection; }
    toolkit::ImageRef sidebarViewImageForRow(PMSideBarView *, int64_t) override {
        // Rows are described by image name, so a request for a finished image means that the bar
        // took another path, and the test fails.
        ADD_FAILURE() << "never asked";
        return nullptr;
    }

    bool sidebarViewShouldSelectRow(PMSideBarView *, int64_t row) override {
        // The question is logged too, but actions() filters it out, so the expected lists hold
        // just what followed from the answer.
        log.push_back("should " + std::to_string(row));
        return selects;
    }
    void sidebarViewDidSelectSection(PMSideBarView *, int64_t s) override {
        log.push_back("section " + std::to_string(s));
    }
    void sidebarViewDidSelectRow(PMSideBarView *, int64_t r) override {
        log.push_back("row " + std::to_string(r));
    }
    void sidebarViewDidClickShouldNotSelectRow(PMSideBarView *, int64_t r) override {
        log.push_back("not " + std::to_string(r));
    }
    void sidebarViewDoubleClickedRow(PMSideBarView *, int64_t r) override {
        log.push_back("again " + std::to_string(r));
    }
    void sidebarViewDoubleClickedSection(PMSideBarView *, int64_t s) override {
        log.push_back("double section " + std::to_string(s));
    }
    void sidebarViewDidClickComposeButton(PMSideBarView *bar, toolkit::Button &) override {
        log.push_back("compose");
        bars.push_back(bar);
    }
    void sidebarViewDidClickMenuButton(PMSideBarView *bar, toolkit::Button &) override {
        log.push_back("menu");
        bars.push_back(bar);
    }
    // Calls other than the question whether a row may be selected.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // prefix test: "should 3" is dropped and "row 3" stays.
        for (const auto &l : log)
            if (l.rfind("should", 0) != 0) out.push_back(l);
        return out;
    }
};

// A side bar at the left of a white key window, on virtual time.
class SideBarTest : public ::testing::Test {
protected:
    static constexpr double W = 300;
    // Not a constant, so that a test can choose a shorter window. It must be set before show(),
    // and middle() relies on the window still having this height.
    double H = 600;

    void SetUp() override {
        // Installed before any view exists, so that every animation of the test starts on virtual
        // time.
        clock = foundation::VirtualClock::installNew();
        // A square icon, so that its middle is the row's look and nothing else.
        toolkit::Image::registerNamed(
            QStringLiteral("sidebar-test-square.png"),
            toolkit::Image::draw(Size(24, 24), 1, [](toolkit::DrawingContext &ctx, const Rect &r) {
                ctx.fillRect(r, Qt::black);
            }));
        source = std::make_shared<Source>();
    }
    void TearDown() override {
        // The window goes first, then the bar, and queued work is drained while the virtual clock
        // is still installed. After that the clock is taken away, so nothing of this test is left
        // to run on the next one's time.
        if (window) window->orderOut();
        window.reset();
        bar.reset();
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }
    void show() {
        window = toolkit::Window::create(Rect(100, 100, W, H));
        window->rootView()->setBackgroundColor(Qt::white);
        bar = PMSideBarView::create(Rect());
        // Ties the bar to the full height of its superview at a width of 76. Without a superview
        // it gets an empty origin and no height.
        bar->setLayoutClosure([](toolkit::View &v) {
            auto s = v.superview();
            Rect b = s ? s->bounds() : Rect();
            b.size.width = 76;
            return b;
        });
        bar->setDelegate(source);
        window->rootView()->addSubview(bar);
        window->makeKeyAndOrderFront();
        // Activation is reported by hand, so the window counts as key even where the platform
        // running the tests does not activate it.
        window->widgetActivationChanged(true);
        // Gives the bar its frame before reset() places the rows. The opposite order has a test of
        // its own further down.
        window->hostView()->prepareForComposition();
        bar->reset();
        settle();
    }
    // The default half second outlasts the 0.3 s fold of the rows. The pill tool tip takes longer
    // to appear, so its test passes its own times.
    void settle(double seconds = 0.5) {
        uitest::runAnimationFrames(*clock, seconds);
        window->hostView()->prepareForComposition();
    }
    toolkit::HostView *host() const { return window->hostView(); }
    // The middle of a view in the host widget's (y-down) coordinates.
    QPoint middle(const toolkit::View &v) const {
        // Window coordinates count upwards and Qt's downwards, so y is taken from H. With the
        // first account open at H 600, row 3 has its middle 23 + 68 + 3 × 42 + 21 = 238 below the
        // top, which gives the point (34, 238).
        const Rect r = v.convertRectToView(v.bounds(), nullptr);
        return QPoint(int(r.midX()), int(H - r.midY()));
    }
    QColor pixelIn(const QImage &img, const toolkit::View &v, double x, double y) const {
        // x and y are in the view's own coordinates, with y upwards from its lower edge, so a
        // probe stays on the same spot of a row wherever the row lies.
        const Point p = v.convertPointToView(Point(x, y), nullptr);
        return uitest::pixelUp(img, int(p.x), int(p.y));
    }
    // Looks in the set now in use. A change of account swaps the two sets, so the same index names
    // another view afterwards.
    const PMSideBarItemView &row(size_t r) const { return *bar->itemViews().at(r); }
    const PMSideBarItemView &heading(size_t s) const { return *bar->sectionViews().at(s); }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<Source> source;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<PMSideBarView> bar;
};

TEST_F(SideBarTest, BuildsItsPartsFromTheBarsSize) {
    show();
    EXPECT_EQ(bar->frame(), Rect(0, 0, 76, H));
    EXPECT_FALSE(bar->isOpaque());
    EXPECT_TRUE(bar->movesWindowWhenDragged());
    const auto &scroll = *bar->scrollView();
    // The scroll view is 8 narrower than the bar, and its 68 is the width of the headings and
    // rows.
    EXPECT_EQ(scroll.frame(), Rect(0, 0, 68, H));
    EXPECT_FALSE(scroll.showsVerticalScrollIndicator());
    EXPECT_FALSE(scroll.showsHorizontalScrollIndicator());
    EXPECT_TRUE(scroll.alwaysBounceVertical());
    EXPECT_TRUE(scroll.movesWindowWhenDragged());
    // With y counted upwards, H − 23 is the strip at the upper edge and 0 the one at the lower
    // edge.
    EXPECT_EQ(bar->topStrip()->frame(), Rect(0, H - 23, 76, 23));
    EXPECT_EQ(bar->bottomStrip()->frame(), Rect(0, 0, 76, 23));
    EXPECT_EQ(bar->trafficLights()->frame(), Rect(0, 0, 68, 23));
    EXPECT_FALSE(bar->trafficLights()->systemStyle());
    EXPECT_EQ(bar->composeButton()->frame(), Rect(5, 1, 29, 23));
    // Starts where the compose button ends: 5 + 29 = 34.
    EXPECT_EQ(bar->menuButton()->frame(), Rect(34, 0, 29, 23));
    EXPECT_TRUE(bar->composeButton()->dimsInBackground());
    EXPECT_TRUE(bar->composeButton()->currentImage());
    EXPECT_TRUE(bar->menuButton()->currentImage());
    // A taller window keeps the strips at the edges.
    Rect taller = window->frame();
    taller.size.height += 100;
    window->setFrame(taller);
    window->hostView()->prepareForComposition();
    // The height is read back from the host and not taken as H + 100, because the window system
    // may grant a different size.
    const double height = host()->height();
    EXPECT_GT(height, H);
    EXPECT_EQ(bar->topStrip()->frame(), Rect(0, height - 23, 76, 23));
    EXPECT_EQ(bar->scrollView()->frame().height(), height);
}

TEST_F(SideBarTest, ThePicturesAreInTheResourcesAtBothScales) {
    for (const char *name :
         {"sidebar-top.png", "sidebar-bottom.png", "sidebar-compose.png", "sidebar-dropdown.png",
          "TabBarItemSelectedBackground.png", "TabBarGlow.png", "tweet.png", "at.png", "comment.png",
          "messages.png", "lists.png", "person.png", "magnifying-glass.png"}) {
        SCOPED_TRACE(name);
        const QString n = QString::fromLatin1(name);
        auto image = toolkit::Image::named(n);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->scale(), 2.0); // the @2x file is preferred
        // This path is opened directly and gives the single-scale file. A picture at scale 2 must
        // therefore have exactly twice its pixel width.
        QImage plain(QStringLiteral(":/images/") + n);
        ASSERT_FALSE(plain.isNull());
        EXPECT_EQ(image->qimage().width(), 2 * plain.width());
    }
    // The size is in points, so it is half the pixel size. Its height of 12 is also the distance
    // between two glow marks on a heading.
    EXPECT_EQ(toolkit::Image::named(QStringLiteral("TabBarGlow.png"))->size(), Size(10, 12));
}

TEST_F(SideBarTest, TheSecondAccountSelectedShowsItsRowsUnderItsHeading) {
    source->selection = IndexPath(1, 0);
    show();
    // 23 + 2 × 68 + 7 × 42 + 23 = 476: two headings and the rows of the one open account, between
    // two free margins as high as the strips.
    EXPECT_EQ(bar->scrollView()->contentSize(), Size(68, 476));
    ASSERT_EQ(bar->sectionViews().size(), 2u);
    ASSERT_EQ(bar->itemViews().size(), 7u);
    // The second set of rows exists from the start, transparent, ready to take over when the
    // account changes.
    ASSERT_EQ(bar->oldItemViews().size(), 7u);
    // From the top: 23 free, the first heading, the second, its seven rows, 23 free.
    EXPECT_EQ(heading(0).frame(), Rect(0, 385, 68, 68));
    // Counted from the bottom: 476 − 23 − 68 = 385 for the first heading, 317 for the second and
    // 275 for row 0 below it.
    EXPECT_EQ(heading(1).frame(), Rect(0, 317, 68, 68));
    for (size_t r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(row(r).frame(), Rect(0, 275 - 42.0 * double(r), 68, 42));
        EXPECT_EQ(row(r).alpha(), 1.0);
        EXPECT_EQ(row(r).section(), 1);
        EXPECT_EQ(row(r).indexPath(), IndexPath(1, int64_t(r)));
        EXPECT_EQ(row(r).highlight(), r == 0);
        EXPECT_EQ(row(r).tooltipString()->string(), QStringLiteral("Row %1").arg(r));
        EXPECT_EQ(bar->oldItemViews()[r]->alpha(), 0.0);
    }
    // 275 − 6 × 42 = 23, so the last row ends exactly at the lower margin.
    EXPECT_EQ(row(6).frame().minY(), 23);
    EXPECT_FALSE(heading(0).sectionHeadingSelected());
    EXPECT_TRUE(heading(1).sectionHeadingSelected());
    EXPECT_EQ(heading(1).tooltipString()->string(), QStringLiteral("account1"));
    // The content fits: it rests at its top.
    EXPECT_EQ(bar->scrollView()->contentOffset(), Point(0, H - 476));
    EXPECT_EQ(bar->selectedIndexPath(), IndexPath(1, 0));
}

// The main window fills the bar before its first layout: the rows must still
// rest at the top once it has a height.
TEST_F(SideBarTest, FilledBeforeItsFirstLayoutItsRowsRestAtTheTop) {
    // Built by hand because show() lays the bar out before it fills it, and this test needs the
    // reverse.
    window = toolkit::Window::create(Rect(100, 100, W, H));
    bar = PMSideBarView::create(Rect());
    bar->setLayoutClosure([](toolkit::View &v) {
        auto s = v.superview();
        Rect b = s ? s->bounds() : Rect();
        b.size.width = 76;
        return b;
    });
    bar->setDelegate(source);
    window->makeKeyAndOrderFront();
    window->hostView()->prepareForComposition();
    window->rootView()->addSubview(bar);
    bar->reset(); // in the shown window, before the bar's first layout: it has no frame yet
    // Confirms the starting point: with a height already in place the test would prove nothing
    // about a late one.
    EXPECT_EQ(bar->frame().height(), 0);
    window->rootView()->setNeedsLayout();
    settle();
    ASSERT_EQ(bar->frame().height(), H);
    const auto &scroll = *bar->scrollView();
    // The offset depends on the height, 600 − 476 = 124 here, so a value worked out at height 0
    // has to be renewed at the first layout.
    EXPECT_EQ(scroll.contentOffset(), Point(0, H - scroll.contentSize().height));
    const Rect shown = scroll.bounds();
    for (const auto &r : bar->itemViews()) {
        // Compared in the scroll view's coordinates, since a row's own frame does not tell whether
        // it has been scrolled out of sight.
        const Rect inScroll = r->convertRectToView(r->bounds(), bar->scrollView().get());
        EXPECT_TRUE(shown.intersects(inScroll));
    }
}

TEST_F(SideBarTest, ChoosingTheOtherAccountFoldsTheOldRowsAndUnfoldsTheNew) {
    source->selection = IndexPath(1, 0);
    source->rowImages = {QStringLiteral("tweet.png"),           QStringLiteral("at.png"),
                         QStringLiteral("comment.png"),         QStringLiteral("messages.png"),
                         QStringLiteral("lists.png"),           QStringLiteral("person.png"),
                         QStringLiteral("magnifying-glass.png")};
    show();
    // The main window's slate behind the bar, for the picture.
    window->rootView()->setBackgroundColor(QColor(50, 54, 61));
    // These are copies of the pointer lists, so they still name the same views after the bar has
    // swapped its sets.
    const auto shown = bar->itemViews();
    const auto spare = bar->oldItemViews();
    // The section changes from 1 to 0, and that is what starts the fold. The row moves too, to
    // show that the highlight follows.
    source->selection = IndexPath(0, 2);
    bar->reloadData();
    // The sets swapped roles.
    EXPECT_EQ(bar->itemViews(), spare);
    EXPECT_EQ(bar->oldItemViews(), shown);

    // Half of the 0.3 s animation. The frames already hold the final values at this point, so the
    // checks read the presentation values.
    settle(0.15);
    // Half way (ease-in-ease-out is symmetric): headings, new and old rows in between.
    EXPECT_NEAR(heading(1).presentationFrame().minY(), (317 + 23) / 2.0, 0.5);
    // New rows start folded at the lower edge of their heading, y 385, and slide down from there.
    // Row 0 is at 364 and row 6 at 238 by now.
    EXPECT_NEAR(row(0).presentationFrame().minY(), (385 + 343) / 2.0, 0.5);
    EXPECT_NEAR(row(6).presentationFrame().minY(), (385 + 91) / 2.0, 0.5);
    EXPECT_NEAR(row(0).layer().presentationOpacity(), 0.5, 0.02);
    // An old row travels from 275 to 23, where its heading also ends up, so it is at 149 half way.
    EXPECT_NEAR(shown[0]->presentationFrame().minY(), (275 + 23) / 2.0, 0.5);
    EXPECT_NEAR(shown[0]->layer().presentationOpacity(), 0.5, 0.02);
    uitest::saveTestPicture(host()->renderImage());

    // Brings the total to 0.35 s, just past the end of the animation.
    settle(0.2);
    EXPECT_EQ(heading(0).frame(), Rect(0, 385, 68, 68));
    // The seven rows now lie between the headings: 385 − 7 × 42 = 91, less the heading's own 68,
    // is 23.
    EXPECT_EQ(heading(1).frame(), Rect(0, 23, 68, 68));
    for (size_t r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(row(r).frame(), Rect(0, 343 - 42.0 * double(r), 68, 42));
        EXPECT_EQ(row(r).presentationFrame(), row(r).frame());
        EXPECT_EQ(row(r).layer().presentationOpacity(), 1.0);
        EXPECT_EQ(row(r).indexPath(), IndexPath(0, int64_t(r)));
        EXPECT_EQ(row(r).highlight(), r == 2);
        // The old rows lie folded, transparent, where the old heading now is.
        EXPECT_EQ(shown[r]->frame(), Rect(0, 23, 68, 42));
        EXPECT_EQ(shown[r]->layer().presentationOpacity(), 0.0);
    }
    EXPECT_TRUE(heading(0).sectionHeadingSelected());
    EXPECT_FALSE(heading(1).sectionHeadingSelected());

    // A reload without a change of account moves nothing and swaps nothing.
    source->selection = IndexPath(0, 4);
    bar->reloadData();
    EXPECT_EQ(bar->itemViews(), spare);
    // 343 − 4 × 42 = 175, the place row 4 had before the reload.
    EXPECT_EQ(row(4).frame(), Rect(0, 175, 68, 42));
    EXPECT_TRUE(row(4).highlight());
    EXPECT_FALSE(row(2).highlight());
}

TEST_F(SideBarTest, ChangingTheAccountScrollsItsHeadingUnderTheTopStrip) {
    // Shorter than the content, so that there is something to scroll. It has to precede show(),
    // which creates the window from it.
    H = 300;
    source->avatars.push_back(QColor(40, 40, 200));
    // Keeps the badges as long as the list of accounts.
    source->sectionBadges.push_back(0);
    source->selection = IndexPath(2, 0);
    show();
    // H 544: the third heading at 544 − 23 − 204 = 317, shown just below the strip.
    EXPECT_EQ(bar->scrollView()->contentSize().height, 544);
    EXPECT_EQ(heading(2).frame().minY(), 317);
    // The 91 is the heading's 68 plus the strip's 23. The offset of −108 carries the heading's
    // upper edge from 385 to 277, exactly under the strip.
    EXPECT_EQ(bar->scrollView()->contentOffset(), Point(0, 300 - 317 - 91));
    const Rect shownHeading = heading(2).convertRectToView(heading(2).bounds(), nullptr);
    EXPECT_EQ(shownHeading.maxY(), 300 - 23);
    // The first account: its heading would need the content pulled past its top.
    source->selection = IndexPath(0, 0);
    bar->reloadData();
    settle();
    // The first heading has its lower edge at 544 − 23 − 68 = 453, and 300 − 453 − 91 = −244. That
    // equals 300 − 544, the offset at which the content's top meets the view's top.
    EXPECT_EQ(bar->scrollView()->contentOffset(), bar->scrollView()->topOffset());
}

TEST_F(SideBarTest, GlowMarksStackDownTheAvatarOfAnUnselectedHeading) {
    source->selection = IndexPath(1, 0);
    // The bits 1 and 3 are set. Each bit has a fixed slot 12 lower than the one before, at y 46,
    // 34, 22 and 10, so a clear bit leaves a gap and the other marks do not close up.
    source->sectionBadges = {2 | 8, 0}; // fresh mentions and messages
    show();
    QImage img = host()->renderImage();
    // Takes a pixel as glow when blue clearly exceeds red. The red avatar, white and greys all
    // fail this, so nothing else at these spots passes for a mark.
    auto marked = [&](const QColor &c) { return c.blue() > c.red() + 60; };
    // Marks at y 34 and 10 (their middles at 40 and 16), none at 46 and 22.
    EXPECT_TRUE(marked(pixelIn(img, heading(0), 63, 40)));
    EXPECT_TRUE(marked(pixelIn(img, heading(0), 63, 16)));
    EXPECT_FALSE(marked(pixelIn(img, heading(0), 63, 52)));
    EXPECT_FALSE(marked(pixelIn(img, heading(0), 63, 28)));
    // The rows of the selected account carry no glow of their own yet.
    EXPECT_FALSE(marked(pixelIn(img, row(1), 63, 21)));

    // Once the account is chosen its heading shows none; its Mentions and Messages rows glow.
    source->selection = IndexPath(0, 0);
    // Rows 1 and 3 get the badge, in line with the bits 1 and 3 of the section badge.
    source->rowBadges = {0, 1, 0, 1, 0, 0, 0};
    bar->reloadData();
    settle();
    img = host()->renderImage();
    // The section badge is still set, so the marks are gone because the heading is selected and
    // not because the news was cleared.
    EXPECT_FALSE(marked(pixelIn(img, heading(0), 63, 40)));
    EXPECT_FALSE(marked(pixelIn(img, heading(0), 63, 16)));
    EXPECT_TRUE(marked(pixelIn(img, row(1), 63, 21)));
    EXPECT_TRUE(marked(pixelIn(img, row(3), 63, 21)));
    EXPECT_FALSE(marked(pixelIn(img, row(2), 63, 21)));
    uitest::saveTestPicture(img);
}

TEST_F(SideBarTest, UnselectedRowsRecedeInABackgroundWindow) {
    source->selection = IndexPath(0, 1);
    show();
    // The middle of a square icon: the row's own look over white.
    auto probe = [&](const QImage &img, size_t r) { return pixelIn(img, row(r), 34, 21); };
    // Taken while the window is key. The same views are drawn again after it loses that state, so
    // the two pictures can be compared point by point.
    const QImage key = host()->renderImage();
    window->widgetActivationChanged(false);
    ASSERT_FALSE(window->isKeyWindow());
    const QImage background = host()->renderImage();
    uitest::saveTestPicture(background);

    // The first, a middle and the last of the rows that are not selected.
    for (size_t r : {0u, 2u, 6u}) {
        SCOPED_TRACE(r);
        const QColor a = probe(key, r), b = probe(background, r);
        EXPECT_LT(a.red(), 120); // a dark etched icon
        // The row is drawn at 80 % over white: a red of 60 becomes 48 + 51 = 99. Since the key
        // value is below 120, the change is at least 27, far more than the tolerance of 2.
        EXPECT_NEAR(b.red(), 0.8 * a.red() + 0.2 * 255, 2);
        EXPECT_NEAR(b.blue(), 0.8 * a.blue() + 0.2 * 255, 2);
    }
    // The selected row and the headings stay as they are.
    EXPECT_TRUE(uitest::near(probe(key, 1), probe(background, 1)));
    EXPECT_TRUE(uitest::near(pixelIn(key, heading(0), 34, 34), pixelIn(background, heading(0), 34, 34)));
    EXPECT_TRUE(uitest::near(pixelIn(key, heading(1), 34, 34), pixelIn(background, heading(1), 34, 34)));
    // The selected row is lit, the others dark.
    EXPECT_GT(probe(key, 1).blue(), 150);
}

TEST_F(SideBarTest, ClicksGoToTheDelegate) {
    source->selection = IndexPath(0, 1);
    show();
    // One step and the exact list of calls it must cause, so an extra call fails a case as surely
    // as a missing one.
    struct Case {
        const char *what;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    // The steps are closures, so each position is worked out when its case runs and not when the
    // table is built.
    const std::vector<Case> cases = {
        {"another row", [&] { QTest::mouseClick(host(), Qt::LeftButton, {}, middle(row(3))); }, {"row 3"}},
        {"the selected row",
         [&] { QTest::mouseClick(host(), Qt::LeftButton, {}, middle(row(1))); },
         {"again 1"}},
        {"a row that may not be selected",
         [&] {
             // Turned off just for this click, as the cases share one delegate and the later ones
             // would otherwise be refused as well.
             source->selects = false;
             QTest::mouseClick(host(), Qt::LeftButton, {}, middle(row(5)));
             source->selects = true;
         },
         {"not 5"}},
        {"a heading",
         [&] { QTest::mouseClick(host(), Qt::LeftButton, {}, middle(heading(1))); },
         {"section 1"}},
        {"a heading twice",
         [&] {
             // The second press of a double click comes as its own Qt event.
             const QPoint at = middle(heading(0));
             QTest::mouseClick(host(), Qt::LeftButton, {}, at);
             QMouseEvent twice(QEvent::MouseButtonDblClick, at, host()->mapToGlobal(at), Qt::LeftButton,
                               Qt::LeftButton, {});
             // Delivered at once and not queued, so the press is handled before the release that
             // follows. The second click is reported as a double click alone, without another
             // "section 0".
             QApplication::sendEvent(host(), &twice);
             QTest::mouseRelease(host(), Qt::LeftButton, {}, at);
         },
         {"section 0", "double section 0"}},
        {"compose",
         [&] { QTest::mouseClick(host(), Qt::LeftButton, {}, middle(*bar->composeButton())); },
         {"compose"}},
        {"menu",
         [&] { QTest::mouseClick(host(), Qt::LeftButton, {}, middle(*bar->menuButton())); },
         {"menu"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The list of bars is not cleared along with the log, so it still holds both button clicks
        // after the loop.
        source->log.clear();
        c.act();
        EXPECT_EQ(source->actions(), c.expected);
    }
    EXPECT_EQ(bar->sectionViews()[0]->indexPath(), IndexPath(0, 0));
    ASSERT_EQ(source->bars.size(), 2u);
    EXPECT_EQ(source->bars[0], bar.get());
    // Nothing is selected by the bar itself: the rows keep the delegate's selection.
    EXPECT_TRUE(row(1).highlight());
}

TEST_F(SideBarTest, APressThatDragsMovesTheWindowAndClicksNothing) {
    show();
    // Positions are relative to the host widget, so they stay usable while the window itself moves
    // under the drag.
    const QPoint press = middle(row(3));
    const QPoint start = host()->QWidget::window()->pos();
    // Qt's own threshold plus 20, which makes the move a drag whatever the platform's setting is.
    const int far = QApplication::startDragDistance() + 20;
    QTest::mousePress(host(), Qt::LeftButton, {}, press);
    // The press lights the row right away, before it is known whether a click or a drag will
    // follow.
    EXPECT_TRUE(row(3).overLight());
    QTest::mouseMove(host(), press + QPoint(far, far));
    QTest::mouseRelease(host(), Qt::LeftButton, {}, press + QPoint(far, far));
    EXPECT_NE(host()->QWidget::window()->pos(), start);
    EXPECT_TRUE(source->actions().empty());
    EXPECT_FALSE(row(3).overLight());
    EXPECT_FALSE(row(3).didDrag()); // cleared for the next press
    // The same from a heading; and a shaky click (under the drag distance) still clicks.
    QTest::mousePress(host(), Qt::LeftButton, {}, middle(heading(1)));
    QTest::mouseMove(host(), middle(heading(1)) + QPoint(far, 0));
    QTest::mouseRelease(host(), Qt::LeftButton, {}, middle(heading(1)) + QPoint(far, 0));
    EXPECT_TRUE(source->actions().empty());
    // Half the threshold, but at least one pixel, so that there is a real movement: a distance of
    // 10 gives 5.
    const int shake = std::max(1, QApplication::startDragDistance() / 2);
    QTest::mousePress(host(), Qt::LeftButton, {}, middle(row(4)));
    QTest::mouseMove(host(), middle(row(4)) + QPoint(shake, 0));
    QTest::mouseRelease(host(), Qt::LeftButton, {}, middle(row(4)) + QPoint(shake, 0));
    // The log has not been cleared since show(), so this one entry also proves that neither drag
    // was taken for a click.
    EXPECT_EQ(source->actions(), std::vector<std::string>{"row 4"});
}

TEST_F(SideBarTest, ThePillToolTipFadesInBesideTheItemAndGoesAway) {
    show();
    const auto &item = row(2);
    // Qt's own tool tips must stay empty, or a second one would appear next to the pill.
    EXPECT_TRUE(item.toolTip().isEmpty());
    EXPECT_TRUE(host()->toolTip().isEmpty());
    const Rect tip = item.tooltipRect();
    EXPECT_EQ(tip.origin, Point(0, 0));
    EXPECT_EQ(tip.height(), 26);
    EXPECT_GT(tip.width(), 18 + 20);

    QTest::mouseMove(host(), middle(item));
    // Holding the pointer keeps the pill alive after the item has let go of it, so the way out can
    // be checked too.
    auto pill = item.tooltip();
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->superview().get(), &item);
    EXPECT_EQ(pill->layer().cornerRadius(), 13);
    // x is the item's width plus 10, and y centres the pill in the row: (42 − 26) / 2 = 8. The
    // frame has its final value at once, and the presentation frame shows the way there.
    EXPECT_EQ(pill->frame(), Rect(78, 8, tip.width(), 26)); // where it ends
    settle(0.3);
    // Still waiting for its delay: transparent at item width − 10.
    EXPECT_EQ(pill->layer().presentationOpacity(), 0.0);
    EXPECT_EQ(pill->presentationFrame().minX(), 58);
    // After 0.6 s in all, both the delay and the fade have passed.
    settle(0.3);
    EXPECT_EQ(pill->layer().presentationOpacity(), 1.0);
    EXPECT_EQ(pill->presentationFrame().minX(), 78);
    uitest::saveTestPicture(host()->renderImage());

    // A press nudges it; the release slides it away after 0.1 s.
    QTest::mousePress(host(), Qt::LeftButton, {}, middle(item));
    // Five to the left of its resting place at 78.
    EXPECT_EQ(pill->frame().minX(), 73);
    QTest::mouseRelease(host(), Qt::LeftButton, {}, middle(item));
    // The item forgets the pill at the release, while the pill is still on screen and finishing
    // its own animation.
    EXPECT_FALSE(item.tooltip());
    // The 0.1 s delay is over, so the pill is on its way. By 0.4 s it must have left the view
    // tree.
    settle(0.2);
    EXPECT_GT(pill->presentationFrame().minX(), 73);
    settle(0.2);
    EXPECT_FALSE(pill->superview());

    // Leaving: it fades back to the item's edge and goes.
    QTest::mouseMove(host(), middle(row(5)));
    auto other = row(5).tooltip();
    ASSERT_TRUE(other);
    settle(0.6);
    // Right of the 76 wide bar, so no other item takes over the hover.
    QTest::mouseMove(host(), QPoint(200, 300));
    EXPECT_FALSE(row(5).tooltip());
    // The frame jumps to the goal, 68 − 10 = 58, as soon as the pointer leaves. The pill stays in
    // the tree until the fade is done.
    EXPECT_EQ(other->frame().minX(), 58);
    settle(0.35);
    EXPECT_FALSE(other->superview());
}

TEST_F(SideBarTest, TrafficLightsCloseTheWindow) {
    show();
    auto close = bar->trafficLights()->closeButton();
    // Makes sure the button has its place before middle() asks for it.
    window->hostView()->prepareForComposition();
    QTest::mouseClick(host(), Qt::LeftButton, {}, middle(*close));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SideBarTest, WithoutADelegateOrAccountsNothingChanges) {
    source->avatars.clear();
    source->sectionBadges.clear();
    show();
    EXPECT_TRUE(bar->sectionViews().empty());
    EXPECT_TRUE(bar->itemViews().empty());
    EXPECT_EQ(bar->scrollView()->contentSize(), Size());

    source->avatars = {QColor(10, 10, 10)};
    source->sectionBadges = {0};
    // Starts from a filled bar, so that the next reset has something it could wrongly throw away.
    bar->reset();
    ASSERT_EQ(bar->sectionViews().size(), 1u);
    const auto headings = bar->sectionViews();
    source->avatars.clear();
    bar->reset(); // no accounts: the old set stays
    EXPECT_EQ(bar->sectionViews(), headings);

    // An empty weak pointer stands for having no delegate. Both ways of filling the bar must then
    // return without touching the headings.
    bar->setDelegate(std::weak_ptr<PMSidebarViewDelegate>());
    bar->reset();
    bar->reloadData();
    EXPECT_EQ(bar->sectionViews(), headings);
    // The selection is asked from the delegate, so without one the bar reports a default index
    // path.
    EXPECT_EQ(bar->selectedIndexPath(), IndexPath());
}

TEST_F(SideBarTest, ARowWithoutItsPictureDrawsNothingAndStillClicks) {
    // A name with no registered picture and no resource behind it.
    source->rowImages[3] = QStringLiteral("no-such-picture.png");
    show();
    const QImage img = host()->renderImage();
    const auto &missing = row(3);
    // A 24 wide icon centred in the row would cover x 22 to 46. The middle probe falls inside that
    // and the outer two just beside it, and all three must show the window's white.
    for (double x : {20.0, 34.0, 48.0})
        EXPECT_TRUE(uitest::near(pixelIn(img, missing, x, 21), Qt::white)) << x;
    // The row itself takes the click, so its missing picture makes no difference to the delegate.
    QTest::mouseClick(host(), Qt::LeftButton, {}, middle(missing));
    EXPECT_EQ(source->actions(), std::vector<std::string>{"row 3"});
}

TEST(SideBarButtonStyle, FillsTheShapeWithTheRowGradient) {
    // The left half of a 10 × 30 template is its shape.
    const auto shape = toolkit::Image::draw(Size(10, 30), 1, [](toolkit::DrawingContext &ctx, const Rect &) {
        ctx.fillRect(Rect(0, 0, 5, 30), Qt::black);
    });
    // The template gives the outline through its opacity, and its black is replaced by the
    // gradient.
    const auto styled = PMSideBarButtonStyleImage::sideBarButtonStyleImage(*shape);
    ASSERT_TRUE(styled);
    EXPECT_EQ(styled->size(), Size(10, 30));
    const QImage img = styled->qimage();
    // x 8 is in the empty right half and x 2 in the filled left half, so the gradient has to stop
    // at the shape's edge.
    EXPECT_EQ(uitest::pixelUp(img, 8, 15).alpha(), 0);
    EXPECT_EQ(uitest::pixelUp(img, 2, 15).alpha(), 255);
    // Lightest at the top, darkest in the middle, in between at the bottom.
    const int top = qGray(uitest::pixelUp(img, 2, 26).rgb()), mid = qGray(uitest::pixelUp(img, 2, 15).rgb()),
              bottom = qGray(uitest::pixelUp(img, 2, 3).rgb());
    // Sampled at 26, 15 and 3 of 30, counted upwards. Comparing the greys with each other leaves
    // the exact colours free to change.
    EXPECT_GT(top, mid);
    EXPECT_GT(bottom, mid);
    // Even the lightest part has to stay a dark grey.
    EXPECT_LT(top, 140);
    // An image without content gives null, so callers have to check the result before they draw
    // it.
    EXPECT_FALSE(PMSideBarButtonStyleImage::sideBarButtonStyleImage(toolkit::Image()));
}

} // namespace
