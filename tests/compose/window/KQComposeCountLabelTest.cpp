// The counter puts its number together from glyphs drawn once: it must look as a
// label drawing the same number does.

#include "KQComposeCountLabel.h"

#include "Font.h"
#include "UITestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using foundation::Rect;

namespace {

struct Case {
    const char *name;
    QString text;
    QColor color;
    double scale;
};

class ComposeCountLabelTest : public ::testing::TestWithParam<Case> {};

template <class L> QImage render(const Case &c) {
    auto label = std::make_shared<L>(Rect(0, 0, 268, 76));
    label->setFont(toolkit::Font::systemFont(88));
    label->setTextColor(c.color);
    label->setAlignment(toolkit::TextAlignment::Right);
    label->setLineBreakMode(toolkit::LineBreakMode::Clip);
    label->setText(c.text);
    return label->renderToImage(c.scale);
}

TEST_P(ComposeCountLabelTest, LooksAsALabelDrawingTheNumber) {
    const Case &c = GetParam();
    const QImage drawn = render<toolkit::Label>(c), put = render<KQComposeCountLabel>(c);
    ASSERT_EQ(put.size(), drawn.size());
    // Glyphs land within an eighth of a pixel of where the label puts them: only
    // edge pixels may differ, and only a little.
    int64_t total = 0, inked = 0;
    int worst = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const int a = qAlpha(drawn.pixel(x, y)), b = qAlpha(put.pixel(x, y));
            worst = std::max(worst, std::abs(a - b));
            total += std::abs(a - b);
            inked += a;
        }
    ASSERT_GT(inked, 0);
    EXPECT_LE(worst, 48);
    EXPECT_LT(double(total) / double(inked), 0.03);
    // Same colour where both are solid.
    const QColor solid = c.color;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qAlpha(drawn.pixel(x, y)) == 255 && qAlpha(put.pixel(x, y)) == 255) {
                ASSERT_EQ(QColor(put.pixel(x, y)), solid) << x << "," << y;
            }
    uitest::saveTestPicture(put);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ComposeCountLabelTest,
    ::testing::Values(Case{"Full", QStringLiteral("140"), QColor(224, 224, 224), 1.0},
                      Case{"OverTheLimit", QStringLiteral("-1"), QColor(252, 212, 215), 1.0},
                      Case{"DirectMessageAtTwice", QStringLiteral("300"), QColor(224, 224, 224), 2.0},
                      Case{"ZeroAtOneAndAHalf", QStringLiteral("0"), QColor(224, 224, 224), 1.5},
                      Case{"LongOverTheLimit", QStringLiteral("-99871"), QColor(252, 212, 215), 1.0}),
    [](const auto &info) { return std::string(info.param.name); });

// Anything but a number is drawn as a label draws it.
TEST(ComposeCountLabelFallbackTest, OtherTextIsDrawnAsALabel) {
    const Case c{"", QStringLiteral("AVA"), QColor(224, 224, 224), 1.0};
    EXPECT_EQ(render<KQComposeCountLabel>(c), render<toolkit::Label>(c));
}

} // namespace
