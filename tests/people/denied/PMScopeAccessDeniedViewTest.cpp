/*
 * Checks the access-denied notice: where its button and pill lie for a given size, how the pill is
 * painted in each pointer state, what a click does to the preferences, and how a table cell
 * carries the notice. The cases on the bare notice get it from showNotice, which composes at once,
 * so frames can be read and pictures taken right after it. Tip heights and pill rectangles come
 * from the view's own static functions, while the fixed offsets are written out here, so a change
 * to the layout has to be matched in these numbers.
 */
#include "ListsScreenSupport.h"

#include "LocalizedStrings.h"
#include "PMScopeAccessDeniedCell.h"
#include "PMScopeAccessDeniedView.h"
#include "StringDrawing.h"

using namespace liststest;
using foundation::Rect;
using peopletest::savePicture;

namespace {

class PMScopeAccessDeniedViewTest : public ListsScreenTest {
protected:
    std::shared_ptr<PMScopeAccessDeniedView> showNotice(double width, double height = 120) {
        auto v = PMScopeAccessDeniedView::create(Rect(0, 200, width, height));
        window->rootView()->addSubview(v);
        compose();
        return v;
    }
    // The grey of a pixel of the window picture.
    int greyAt(const QImage &image, QPoint p) { return qGray(image.pixel(p)); }
};

} // namespace

TEST_F(PMScopeAccessDeniedViewTest, TheButtonSitsUnderTheTipFromTheBoundsAndAPartialRedrawKeepsIt) {
    auto narrow = showNotice(150);
    auto wide = showNotice(360);
    const double narrowTip = PMScopeAccessDeniedView::tipHeight(narrow->bounds());
    const double wideTip = PMScopeAccessDeniedView::tipHeight(wide->bounds());
    EXPECT_GT(narrowTip, wideTip) << "a narrow view wraps the tip over more lines";
    EXPECT_GT(wideTip, 0);
    for (const auto &v : {narrow, wide}) {
        const Rect b = v->bounds();
        const double tip = PMScopeAccessDeniedView::tipHeight(b);
        const Rect f = v->preferenceButton()->frame();
        // The button starts 30 points below the view's bottom edge and gives up the tip's height,
        // so in a 120 high view its top is at 90 - tip. It is inset by 20 on either side: 320 wide
        // in the 360 view, 110 in the 150 one.
        EXPECT_EQ(f, Rect(20, -30, b.width() - 40, b.height() - tip));
        // The button's top is the tip's last line; the pill hangs 9 points below it.
        EXPECT_DOUBLE_EQ(f.maxY(), b.height() - 30 - tip);
        const Rect pill = PMScopeAccessDeniedView::pillRect(v->preferenceButton()->bounds());
        EXPECT_DOUBLE_EQ(f.minY() + pill.maxY(), f.maxY() - 9);
        EXPECT_EQ(pill.height(), 22);
        // With those widths the pill is 264 in the wide view and 54 in the narrow one.
        EXPECT_DOUBLE_EQ(pill.width(), f.width() - 56);
    }
    // A redraw of a corner only, and a resize, move the button by the bounds alone.
    const Rect before = narrow->preferenceButton()->frame();
    narrow->setNeedsDisplayInRect(Rect(0, 0, 30, 30));
    compose();
    EXPECT_EQ(narrow->preferenceButton()->frame(), before);
    // The narrow notice takes the size of the wide one, so both buttons must end at the same frame
    // whatever size the view had before.
    narrow->setFrame(Rect(0, 200, 360, 120));
    compose();
    EXPECT_EQ(narrow->preferenceButton()->frame(), wide->preferenceButton()->frame());
    EXPECT_EQ(narrow->featureName(), QString()); // stored only, never drawn
}

TEST_F(PMScopeAccessDeniedViewTest, ThePillGreysFollowTheStateAndThePressBeatsTheHover) {
    auto v = showNotice(360);
    auto button = v->preferenceButton();
    const Rect pill = PMScopeAccessDeniedView::pillRect(button->bounds());
    // A point of the pill's face left of its text.
    const QPoint face = at(*button, foundation::Point(pill.minX() + 8, pill.midY()));
    const QPoint away = at(*v, foundation::Point(5, 5));
    // Takes a new picture on each call, so a reading shows the state left by the step just before
    // it.
    auto grey = [&] { return greyAt(screenPicture(), face); };
    // White levels scale to 255: 0.8 gives 204, 0.7 gives 178.5 and 0.6 gives 153. The steps are
    // about 25 apart, so a tolerance of 3 absorbs rounding without confusing two states.
    EXPECT_NEAR(grey(), 204, 3); // 0.8
    moveTo(face);
    ASSERT_TRUE(button->hovering());
    EXPECT_NEAR(grey(), 178, 3); // 0.7 under the pointer
    press(face);
    ASSERT_TRUE(button->isHighlighted());
    EXPECT_NEAR(grey(), 153, 3); // 0.6 pressed, although the pointer is over it
    release(face);
    moveTo(away);
    EXPECT_FALSE(button->hovering());
    EXPECT_NEAR(grey(), 204, 3);
    savePicture(screenPicture(), "notice");
}

TEST_F(PMScopeAccessDeniedViewTest, ANarrowPillCutsItsLabelAtTheTail) {
    auto v = showNotice(150, 200);
    auto button = v->preferenceButton();
    const Rect pill = PMScopeAccessDeniedView::pillRect(button->bounds());
    toolkit::TextStyle style;
    style.font = toolkit::Font::systemFont(12);
    const QString label = foundation::localized("Open Account Settings");
    // If the label fitted into the 54 point pill, the pixel count and the ellipsis check below
    // would prove nothing about cutting.
    ASSERT_GT(toolkit::StringDrawing::size(label, style).width, pill.width()) << "the fixture must not fit";
    // White text pixels only inside the pill, and some there.
    const QImage image = button->renderToImage(1.0);
    int inside = 0, outside = 0;
    const double h = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only nearly opaque, nearly white pixels count as text; the pill's own greys, 204 at
            // the lightest, stay under the limit of 235.
            if (c.alpha() < 200 || qGray(c.rgb()) < 235) continue;
            // Image rows run downwards while the pill's rectangle is y up, so h - y turns a row
            // into a height. The top and bottom edges get one point of slack, the sides none.
            const bool inPill = x >= pill.minX() && x < pill.maxX() && (h - y) > pill.minY() - 1 &&
                                (h - y) <= pill.maxY() + 1;
            (inPill ? inside : outside)++;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    style.lineBreak = toolkit::LineBreakMode::TruncateTail;
    EXPECT_TRUE(toolkit::StringDrawing::truncated(label, style, pill.width()).endsWith(QChar(0x2026)));
}

TEST_F(PMScopeAccessDeniedViewTest, AClickOpensTheAccountPaneAndAReleaseOutsideOpensNothing) {
    auto v = showNotice(360);
    auto button = v->preferenceButton();
    const QPoint on =
        at(*button, foundation::Point(button->bounds().midX(),
                                      PMScopeAccessDeniedView::pillRect(button->bounds()).midY()));
    // Pressed, then let go outside the button.
    press(on);
    // The held button makes this a drag. x = 5 lies left of the button, whose frame starts at 20.
    moveTo(at(*v, foundation::Point(5, 110)), Qt::LeftButton);
    release(at(*v, foundation::Point(5, 110)));
    EXPECT_EQ(shell.preferences->selections, 0);
    EXPECT_FALSE(shell.preferences->shown);

    // Closed window: opened on the Account pane.
    click(*button);
    EXPECT_EQ(shell.preferences->pane, 1);
    EXPECT_TRUE(shell.preferences->shown);
    // Open on another pane: switched back to the Account pane.
    shell.preferences->pane = 3;
    click(*button);
    EXPECT_EQ(shell.preferences->pane, 1);
    // One selection for each of the two full clicks; the press let go outside added none.
    EXPECT_EQ(shell.preferences->selections, 2);
}

TEST_F(PMScopeAccessDeniedViewTest, TheCellHostsTheNoticeFillingItAndRedrawsOnlyItself) {
    auto cell = PMScopeAccessDeniedCell::create(QStringLiteral("denied"));
    cell->setFrame(Rect(0, 0, 300, 120));
    window->rootView()->addSubview(cell);
    compose();
    EXPECT_EQ(cell->view()->frame(), cell->bounds());
    EXPECT_EQ(qGray(cell->backgroundColor().rgb()), 245);
    // Composing has cleared the dirty flag, so the checks after setNeedsDisplay see only what that
    // call marks.
    EXPECT_FALSE(cell->view()->needsDisplay());
    cell->setNeedsDisplay();
    EXPECT_TRUE(cell->needsDisplay());
    EXPECT_FALSE(cell->view()->needsDisplay());
}
