/*
 * Checks the last cell of a list, which shows a spinner, an end mark or an error text. Setters
 * only mark the cell as needing an update, and the next drawing applies the state, so the tests
 * render before they look at subviews or pixels. Pixel checks read heights from the bottom of the
 * cell.
 */
#include "PUITableViewEndCell.h"
#include "Clock.h"
#include "UITestSupport.h"

#include <gtest/gtest.h>

using foundation::Rect;

namespace {

// The number in brackets appears for the body with code 20003, but not for a detail code of 200 on
// its own, nor when there is no body at all.
TEST(PUITableViewEndCellTest, ErrorTextsFollowTheDetailCode) {
    struct Case {
        const char *body;
        int64_t status;
        QString expected;
    };
    const std::vector<Case> cases = {
        {R"({"error_code":20003,"error_detail_code":20003})", 400,
         QStringLiteral("Error Loading List (20003)")},
        {R"({"error_detail_code":200})", 400, QStringLiteral("Error Loading List")},
        {nullptr, 0, QStringLiteral("Error Loading List")},
    };
    for (const Case &c : cases) {
        // A null body becomes a null string, because QString::fromUtf8() could not tell it from an
        // empty body.
        auto e = PliroRequestError::errorWithResponseString(c.body ? QString::fromUtf8(c.body) : QString(),
                                                            c.status);
        EXPECT_EQ(PUITableViewEndCell::errorText(*e), c.expected) << c.status;
    }
    // An error made with a text of its own shows that text as it is, with no code added.
    PliroRequestError chinese(PliroRequestError::kDomain, 20003, QStringLiteral("用户不存在"));
    EXPECT_EQ(PUITableViewEndCell::errorText(chinese), QStringLiteral("用户不存在"));
}

class EndCellTest : public ::testing::Test {
protected:
    void SetUp() override { clock = foundation::VirtualClock::installNew(); }
    void TearDown() override { foundation::Clock::install(nullptr); }
    // The frame is set here because the checks below depend on it: 320 by 40 points, in positions
    // of the spinner as well as of the pixels.
    std::shared_ptr<PUITableViewEndCell> make() {
        auto cell = std::make_shared<PUITableViewEndCell>(0, QStringLiteral("end"));
        cell->setFrame(Rect(0, 0, 320, 40));
        return cell;
    }
    std::shared_ptr<foundation::VirtualClock> clock;
};

// Follows loading through on and off. The spinner exists from the start but joins the cell only
// when a drawing finds loading switched on; between setter and drawing it keeps its old state.
TEST_F(EndCellTest, StateChangesApplyAtTheNextDrawing) {
    auto cell = make();
    EXPECT_FALSE(cell->activityIndicator()->superview());
    // The first drawing clears the mark a new cell may start with, so the next checks see only
    // what the setters do.
    cell->renderToImage();
    EXPECT_FALSE(cell->needsUpdate());
    cell->setLoading(false); // unchanged: nothing to update
    EXPECT_FALSE(cell->needsUpdate());
    cell->setLoading(true);
    EXPECT_TRUE(cell->needsUpdate());
    EXPECT_FALSE(cell->activityIndicator()->isAnimating());
    cell->renderToImage();
    EXPECT_EQ(cell->activityIndicator()->superview(), cell);
    EXPECT_TRUE(cell->activityIndicator()->isAnimating());
    EXPECT_FALSE(cell->activityIndicator()->isHidden());
    cell->layoutIfNeeded();
    // Centred in the cell: (320 - 20) / 2 = 150 and (40 - 20) / 2 = 10.
    EXPECT_EQ(cell->activityIndicator()->frame(), Rect(150, 10, 20, 20));
    cell->setLoading(false);
    cell->renderToImage();
    EXPECT_TRUE(cell->activityIndicator()->isHidden());
    EXPECT_FALSE(cell->activityIndicator()->isAnimating());
}

TEST_F(EndCellTest, DrawsTheEndMarkFaintAndErrorsInAPillThatAnyTextFits) {
    const QColor background(245, 245, 245);
    auto ended = make();
    ended->setIsEnded(true);
    // Drawn at a scale of 1, so a pixel's position is also its position in points.
    const QImage endImage = ended->renderToImage(1);
    uitest::saveTestPicture(endImage);
    // The mark's dark dots show only at 30 % over the background.
    int darkest = 255;
    for (int y = 0; y < endImage.height(); ++y)
        for (int x = 0; x < endImage.width(); ++x)
            darkest = std::min(darkest, endImage.pixelColor(x, y).red());
    // A black dot at 30 % over 245 comes out near 0.7 * 245 = 171. Below 240 shows that something
    // was drawn, and above 150 rules out a mark at full strength.
    EXPECT_LT(darkest, 240);
    EXPECT_GT(darkest, 150);
    EXPECT_TRUE(uitest::near(uitest::pixelUp(endImage, 5, 20), background));

    // One character, and two long runs without a blank where a line could break: each must stay
    // inside the same pill.
    for (const QString &text :
         {QStringLiteral("短"), QString(400, QChar(u'长')), QString(300, QChar(u'w'))}) {
        auto cell = make();
        cell->setError(std::make_shared<PliroRequestError>(PliroRequestError::kDomain, 1, text));
        const QImage img = cell->renderToImage(1);
        // The pill: grey 0.8 inside the box (28 .. 292, 10 .. 30 from the bottom), the background outside.
        EXPECT_TRUE(uitest::near(uitest::pixelUp(img, 160, 10), QColor::fromRgbF(0.8, 0.8, 0.8), 3))
            << text.size();
        EXPECT_TRUE(uitest::near(uitest::pixelUp(img, 10, 20), background)) << text.size();
        EXPECT_TRUE(uitest::near(uitest::pixelUp(img, 310, 20), background)) << text.size();
        EXPECT_TRUE(uitest::near(uitest::pixelUp(img, 160, 4), background)) << text.size();
        // White text stays inside the pill.
        bool whiteInside = false;
        // Looks a little inside the pill's edges. The limit of 250 lies above the background's
        // 245, so only the text can pass it.
        for (int x = 40; x < 280; ++x)
            for (int y = 12; y < 29; ++y)
                whiteInside = whiteInside || uitest::pixelUp(img, x, y).red() > 250;
        EXPECT_TRUE(whiteInside) << text.size();
        if (text.size() == 400) uitest::saveTestPicture(img);
    }
}

} // namespace
