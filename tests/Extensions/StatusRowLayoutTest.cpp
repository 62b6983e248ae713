/*
 * Checks the row height and the frames that L computes for a status, against expectations rebuilt
 * from the measured height of the same text. The table-driven cases set the preferences, ask for
 * the height and then read the frames that call left in the status's layout cache for the table's
 * column. The later tests overwrite the cached height with a marker value to see which changes of
 * width, column or font size cause a new measurement. The last ones cover the parsed text and the
 * rule that places a picture beside the text. Preferences are shared state, so each test sets them
 * before it lays anything out.
 */
#include "PliroBaseStatus+StatusListAdditions.h"

#include "KQStatusTableView.h"
#include "Log.h"
#include "PMStatusImageContentView.h"
#include "PUIViewAdditions.h"
#include "PliroDummyGapStatus.h"
#include "PliroLayoutCache.h"
#include "StatusFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using foundation::Rect;
using L = PliroBaseStatusStatusListAdditions;
using namespace statustest;

namespace {

constexpr double kWidth = 400;

// An empty column name leaves the identifier unset on the view, which is how the missing-column
// checks get their table.
std::shared_ptr<KQStatusTableView> table(double width, const QString &column = QStringLiteral("column-A")) {
    auto t = std::make_shared<KQStatusTableView>(Rect(0, 0, width, 600));
    if (!column.isEmpty()) PUIViewAdditions::setColumnIdentifier(*t, column);
    return t;
}

// A default Rect means that the layout must set no such frame.
struct Expected {
    double height;
    Rect text, quotedText, quoteLine, picture;
};

struct LayoutCase {
    const char *name;
    bool showThumb, onSide;
    int64_t style;
    std::function<std::shared_ptr<PliroBaseStatus>()> make;
    // Built from the heights the renderer gives the same strings.
    std::function<Expected(PliroBaseStatus &)> expected;
};

// Quoted text starts 10 below the outer text and at x 82, which leaves room for the 5 wide quote
// line at x 70. The height is measured at the width passed in, so a caller must give the narrowed
// width when a picture sits beside the quote.
Rect quotedTextRect(PliroBaseStatus &s, double yText, double hText, double width) {
    auto q = s.quotedBaseStatus();
    return Rect(82, yText + hText + 10, width, measure(*q, width));
}

const std::vector<LayoutCase> &layoutCases() {
    static const std::vector<LayoutCase> cases = {
        {"OneShortLineIsTheMinimum", true, false, 0, [] { return status(kShort); },
         [](PliroBaseStatus &s) {
             const double h = measure(s, 320);
             // The minimum of 72 applies while 30 + h + 10 stays below it, so the text may be up
             // to 32 high here.
             return Expected{72, Rect(70, 30, 320, h), {}, {}, {}};
         }},
        {"LongTextEndsTenBelowIt", true, false, 0, [] { return status(kLong); },
         [](PliroBaseStatus &s) {
             const double h = measure(s, 320);
             return Expected{30 + h + 10, Rect(70, 30, 320, h), {}, {}, {}};
         }},
        {"DisplayStyleOne", true, false, 1, [] { return status(kLong); },
         [](PliroBaseStatus &s) {
             const double h = measure(s, 370);
             // This style puts the text lower, at y 56, with 15 on both sides: 400 - 2 * 15 = 370.
             return Expected{56 + h + 10, Rect(15, 56, 370, h), {}, {}, {}};
         }},
        {"OnePictureInAGridUnderTheText", true, false, 0, [] { return status(kLong, 1); },
         [](PliroBaseStatus &s) {
             const double h = measure(s, 320);
             return Expected{
                 30 + h + 10 + 64 + 10, Rect(70, 30, 320, h), {}, {}, Rect(70, 30 + h + 10, 64, 64)};
         }},
        {"OnePictureOnTheSide", true, true, 0, [] { return status(kShort, 1); },
         [](PliroBaseStatus &s) {
             const double h = measure(s, 250);
             // The text ends at 70 + 250 = 320, 5 before the picture, which runs from 325 to the
             // cell edge at 400. The picture sets the height: 30 + 64 + 10 = 104, above the
             // minimum of 72.
             return Expected{
                 std::max(72.0, 30 + 64 + 10.0), Rect(70, 30, 250, h), {}, {}, Rect(325, 30, 75, 64)};
         }},
        {"TwoPicturesWithTheSidePreferenceGoUnder", true, true, 0, [] { return status(kShort, 2); },
         [](PliroBaseStatus &s) {
             const double h = measure(s, 320);
             // Two 64 wide thumbnails with a gap of 1 give 129. The side preference is on, yet the
             // text keeps its full 320 because there is more than one picture.
             return Expected{
                 30 + h + 10 + 64 + 10, Rect(70, 30, 320, h), {}, {}, Rect(70, 30 + h + 10, 129, 64)};
         }},
        {"ThumbnailsOffSetNoPictureFrame", false, true, 0, [] { return status(kLong, 1); },
         [](PliroBaseStatus &s) {
             const double h = measure(s, 320);
             // The side preference must not narrow the text when no thumbnail is shown, so the
             // width stays 320.
             return Expected{30 + h + 10, Rect(70, 30, 320, h), {}, {}, {}};
         }},
        {"RepostWithAGridOfTheQuotedPictures", true, false, 0,
         [] { return repost(kShort, status(kLong, 4, 10)); },
         [](PliroBaseStatus &s) {
             const double h = measure(s, 320);
             const Rect q = quotedTextRect(s, 30, h, 308);
             // Four pictures take three columns and two rows: 3 * 64 + 2 = 194 wide and 2 * 64 + 1
             // = 129 high. The grid lines up with the quoted text, not with the outer text.
             const Rect grid(82, q.y() + q.height() + 10, 194, 129);
             return Expected{grid.y() + grid.height() + 10, Rect(70, 30, 320, h), q,
                             Rect(70, q.y(), 5, q.height()), grid};
         }},
        {"RepostWithTheQuotedPictureOnTheSide", true, true, 0,
         [] { return repost(kShort, status(kLong, 1, 11)); },
         [](PliroBaseStatus &s) {
             const double h = measure(s, 320);
             const Rect q = quotedTextRect(s, 30, h, 238);
             // Only the quoted text gives way to the picture: it shrinks from 308 to 238 and ends
             // at 82 + 238 = 320, while the outer text keeps 320. The row ends 10 below whichever
             // is lower, the quote or the picture.
             return Expected{std::max(q.y() + q.height(), q.y() + 64) + 10, Rect(70, 30, 320, h), q,
                             Rect(70, q.y(), 5, q.height()), Rect(325, q.y(), 75, 64)};
         }},
    };
    return cases;
}

class StatusRowLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(StatusRowLayout, FramesAndHeight) {
    const auto &c = GetParam();
    preferences(c.showThumb, c.onSide);
    auto t = table(kWidth);
    auto s = c.make();
    // This call fills the cache that the frame checks below read, so it has to come before them.
    const double height = L::heightInTableView(*s, *t, c.style);
    const Expected e = c.expected(*s);
    // The name must match the default column of table(), or the checks would look at another
    // column's layout.
    auto cache = s->layoutCacheWithIdentifier(QStringLiteral("column-A"));
    EXPECT_DOUBLE_EQ(height, e.height);
    EXPECT_EQ(cache->textFrame(), e.text);
    EXPECT_EQ(cache->quotedTextFrame(), e.quotedText);
    EXPECT_EQ(cache->quoteLineFrame(), e.quoteLine);
    EXPECT_EQ(cache->imageContentViewFrame(), e.picture);
    EXPECT_EQ(cache->width(), kWidth);
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, so a new
// case must follow that too.
INSTANTIATE_TEST_SUITE_P(Cases, StatusRowLayout, ::testing::ValuesIn(layoutCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StatusRowLayoutCache, MeasuresOnlyWhenAKeyChanges) {
    preferences(true, false);
    auto t = table(kWidth);
    auto s = status(kLong);
    auto cache = s->layoutCacheWithIdentifier(QStringLiteral("column-A"));
    const double first = L::heightInTableView(*s, *t, 0);
    // A sentinel shows whether the next answer was measured or read back.
    cache->setHeight(999);
    EXPECT_EQ(L::heightInTableView(*s, *t, 0), 999);

    // Each step differs from the width cached before it: 400 to 401, then 401 back to 400. Ending
    // on the starting width lets the height be compared with the first measurement.
    for (double w : {kWidth + 1, kWidth}) {
        t->setFrame(Rect(0, 0, w, 600));
        cache->setHeight(999);
        EXPECT_NE(L::heightInTableView(*s, *t, 0), 999) << w;
        EXPECT_EQ(cache->width(), w);
    }
    EXPECT_DOUBLE_EQ(cache->height(), first);

    // Width 0: nothing measured and the cache untouched; the next real width measures.
    t->setFrame(Rect(0, 0, 0, 600));
    cache->setHeight(999);
    EXPECT_EQ(L::heightInTableView(*s, *t, 0), 0);
    EXPECT_EQ(cache->height(), 999);
    EXPECT_EQ(cache->width(), kWidth);
    t->setFrame(Rect(0, 0, 300, 600));
    EXPECT_NE(L::heightInTableView(*s, *t, 0), 999);

    // 14 → 15 pt: measured again in a new 15 pt font.
    const double at14 = L::heightInTableView(*s, *t, 0);
    const toolkit::Font *font14 = &L::textFont();
    EXPECT_EQ(font14->pointSize(), 14);
    PMUserPreferences::sharedPreferences()->setFontSize(15);
    const double at15 = L::heightInTableView(*s, *t, 0);
    EXPECT_EQ(L::textFont().pointSize(), 15);
    EXPECT_EQ(L::attributedText(*s)->font()->pointSize(), 15);
    EXPECT_EQ(cache->fontSize(), 15);
    EXPECT_GT(at15, at14);
    // The table is now 300 wide, so the text gets 300 - 70 - 10 = 220.
    EXPECT_DOUBLE_EQ(cache->textHeight(), measure(*s, 220));
}

TEST(StatusRowLayoutCache, ColumnsKeepTheirOwnLayouts) {
    preferences(true, false);
    auto wide = table(600, QStringLiteral("wide"));
    auto narrow = table(250, QStringLiteral("narrow"));
    auto s = status(kLong);
    // Both columns lay out the same status before either cache is read, so a single shared layout
    // would fail one of the two height checks below.
    const double hw = L::heightInTableView(*s, *wide, 0);
    const double hn = L::heightInTableView(*s, *narrow, 0);
    EXPECT_LT(hw, hn);
    EXPECT_EQ(s->layoutCacheWithIdentifier(QStringLiteral("wide"))->height(), hw);
    EXPECT_EQ(s->layoutCacheWithIdentifier(QStringLiteral("narrow"))->height(), hn);
}

TEST(StatusRowLayoutCache, OutOfRangeFontSizesStillHitTheCache) {
    // A size the 8-bit field cannot hold is compared as it is stored.
    preferences(true, false, 300);
    auto t = table(kWidth);
    auto s = status(kShort);
    L::heightInTableView(*s, *t, 0);
    auto cache = s->layoutCacheWithIdentifier(QStringLiteral("column-A"));
    // 300 is stored as 127. Comparing the raw 300 with the stored 127 would never match, and each
    // request would measure again.
    EXPECT_EQ(cache->fontSize(), 127);
    cache->setHeight(999);
    EXPECT_EQ(L::heightInTableView(*s, *t, 0), 999);
}

// A gap row is 48 high with or without a column identifier. An ordinary status without one has no
// cache to use, so it gets height 0 and a log message.
TEST(StatusRowLayoutCache, GapsAndMissingColumns) {
    preferences(true, false);
    auto gap = std::make_shared<PliroDummyGapStatus>();
    EXPECT_EQ(L::heightInTableView(*gap, *table(kWidth), 0), 48);
    EXPECT_EQ(L::heightInTableView(*gap, *table(kWidth, QString()), 0), 48);

    foundation::LogCapture log;
    auto s = status(kShort);
    EXPECT_EQ(L::heightInTableView(*s, *table(kWidth, QString()), 0), 0);
    EXPECT_TRUE(log.joined().contains(QStringLiteral("column identifier should NOT be nil")));
}

TEST(StatusRowText, ParsedOnceAndKeptOnTheModel) {
    preferences(true, false);
    auto s = status(QStringLiteral("see http://t.pliro.example/abc and @friend"));
    auto text = L::attributedText(*s);
    // This compares pointers, so a second parse that produced equal text would still fail.
    EXPECT_EQ(L::attributedText(*s), text);
    EXPECT_EQ(s->attributedText(), text);
    EXPECT_TRUE(text->parseOptions() & PUIAttributedText::LinkTokens);
    EXPECT_EQ(text->plainText(), s->displayPlainText());
    // Quoted statuses show their author in front.
    auto r = repost(kShort, status(QStringLiteral("inner"), 0, 20));
    EXPECT_EQ(L::attributedText(*r->quotedBaseStatus())->plainText(), QStringLiteral("@writer:inner"));
}

TEST(StatusRowText, WidthsAndSideDecision) {
    struct Case {
        bool showThumb, onSide;
        // A quotedPics of -1 means that the status is no repost; 0 would mean a repost of a status
        // without pictures.
        int pics, quotedPics;
        bool side;
        double width; // of the outer status in a 400 pt cell
    };
    // The side decision and the text width are separate answers. With thumbnails off, the decision
    // stays true but the width is the full 320. With one quoted picture it is also true, yet the
    // outer text keeps 320 because the picture stands beside the quote.
    for (const Case c : {Case{true, true, 1, -1, true, 250}, Case{true, true, 2, -1, false, 320},
                         Case{false, true, 1, -1, true, 320}, Case{true, false, 1, -1, false, 320},
                         Case{true, true, 0, 1, true, 320}, Case{true, true, 0, 2, false, 320}}) {
        preferences(c.showThumb, c.onSide);
        std::shared_ptr<PliroStatus> s = status(kShort, c.pics);
        if (c.quotedPics >= 0) s = repost(kShort, status(kShort, c.quotedPics, 30));
        EXPECT_EQ(L::placeThumbImageOnSideOfCell(*s), c.side);
        EXPECT_EQ(L::textWidthInCellWithWidth(*s, 400, 0), c.width);
    }
}

} // namespace
