/*
 * Compares a cache of laid-out text with Qt's own measuring and drawing, down to the pixel.
 * Measuring a text puts its layout into the cache, and a later draw with the same text, font,
 * width and flags uses it and reports whether it did. The tests therefore measure first and then
 * draw, with the font taken from the painter. The last test goes through string drawing, which
 * fills a cache shared by the whole process, so its count is compared with the count before.
 */
#include "TextLayoutCache.h"
#include "Font.h"
#include "StringDrawing.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace toolkit;

namespace {

// The flags of most cases here; alignments are added to them, and a draw has to pass the same
// flags as its measure.
constexpr int kWord = Qt::AlignTop | Qt::TextWordWrap;

QImage blank() {
    // Large enough for the tallest text rectangle in use and its offset, so the image's edge does
    // not hide a difference.
    QImage img(220, 160, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
}

// Both pictures are drawn through the flip the views' contexts use.
template <typename Draw> QImage drawn(const QFont &font, Draw draw) {
    QImage img = blank();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Puts the origin 7 pixels in and at row 150, with y running up. A rectangle 140 high then
    // covers rows 150 up to 10, inside the 160 of the image. Text comes out mirrored, which does
    // no harm because both pictures are made the same way.
    p.translate(7, 150);
    p.scale(1, -1);
    p.setFont(font);
    p.setPen(QColor(40, 60, 90));
    draw(p);
    return img;
}

QString paragraphs() {
    // Brings together what complicates line breaking: spaces at a wrap, a tab, both kinds of line
    // ending, Chinese, Hebrew within left-to-right text, and a word too long for a line.
    return QStringLiteral("ddddddd ddddddd ddddddd ddddddd\nA tab\there, a return\r\n"
                          "北京 海淀区 and שלום inside, averyveryverylongwordthatoverflows end");
}

} // namespace

// Measure and drawing from the kept layout answer and draw what Qt's rectangle text does,
// including a rectangle that ends inside a line (Qt stops there and clips).
TEST(TextLayoutCacheTest, KeptLayoutsMeasureAndDrawAsQtDoes) {
    const QFont font = Font::systemFont(12).qfont();
    const QFont bold = Font::named("HelveticaNeue-Bold", 13)->qfont();
    struct Case {
        const char *name;
        QFont font;
        QString text;
        int flags;
        QRectF rect;
    };
    // The heights 37 and 15 cut the text off early, and the width of 1 is narrower than any word,
    // so overflow is compared as well as ordinary wrapping.
    const std::vector<Case> cases = {
        {"one word", font, "Short", kWord, {0, 0, 150, 100}},
        {"wrapped, left", font, paragraphs(), kWord, {0, 0, 150, 140}},
        {"wrapped, centred", bold, paragraphs(), kWord | Qt::AlignHCenter, {0, 0, 150, 140}},
        {"wrapped, right", font, paragraphs(), kWord | Qt::AlignRight, {3, 2, 120, 140}},
        {"anywhere", font, paragraphs(), Qt::AlignTop | Qt::TextWrapAnywhere, {0, 0, 90, 140}},
        {"cut inside a line", font, paragraphs(), kWord, {0, 0, 150, 37}},
        {"cut at a line's bottom", font, paragraphs(), kWord | Qt::AlignRight, {0, 0, 150, 15}},
        {"narrower than a word", font, paragraphs(), kWord, {0, 0, 1, 140}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new cache for each case, so a successful draw can only come from the measure just
        // made.
        TextLayoutCache cache;
        const auto kept = cache.boundingRect(c.font, c.rect.width(), c.flags, c.text);
        ASSERT_TRUE(kept);
        // The great height keeps Qt from being limited vertically. Only the width takes part in
        // the measuring, as in the cache's own call.
        const QRectF qt =
            QFontMetricsF(c.font).boundingRect(QRectF(0, 0, c.rect.width(), 1e7), c.flags, c.text);
        EXPECT_EQ(*kept, qt);
        bool reused = false;
        // The result tells whether a kept layout was found. The font is not passed, so the painter
        // must already carry the one that was measured.
        const QImage fromCache =
            drawn(c.font, [&](QPainter &p) { reused = cache.draw(p, c.rect, c.flags, c.text); });
        ASSERT_TRUE(reused);
        const QImage fromQt = drawn(c.font, [&](QPainter &p) { p.drawText(c.rect, c.flags, c.text); });
        EXPECT_TRUE(fromCache == fromQt);
        // Guards the comparison above, which two empty pictures would also pass.
        EXPECT_FALSE(fromQt == blank());
    }
}

// A layout serves only the text, font, width and flags it was made for.
TEST(TextLayoutCacheTest, AnyChangeOfTextFontWidthOrFlagsTakesANewLayout) {
    const QFont font = Font::systemFont(12).qfont();
    TextLayoutCache cache;
    ASSERT_TRUE(cache.boundingRect(font, 150, kWord, paragraphs()));
    // Draws and reports only whether the cache had a layout. The height of 140 was not part of the
    // measure and does not affect the match.
    auto drawsFromCache = [&](const QFont &f, double width, int flags, const QString &text) {
        bool reused = false;
        drawn(f, [&](QPainter &p) { reused = cache.draw(p, QRectF(0, 0, width, 140), flags, text); });
        return reused;
    };
    EXPECT_TRUE(drawsFromCache(font, 150, kWord, paragraphs()));
    // From here each draw differs from the measured text in one respect only, so each of the four
    // parts is shown to count by itself.
    EXPECT_FALSE(drawsFromCache(font, 151, kWord, paragraphs()));
    EXPECT_FALSE(drawsFromCache(font, 150, kWord | Qt::AlignRight, paragraphs()));
    EXPECT_FALSE(drawsFromCache(font, 150, kWord, paragraphs() + "!"));
    EXPECT_FALSE(drawsFromCache(Font::systemFont(13).qfont(), 150, kWord, paragraphs()));
    QFont heavier = font;
    heavier.setWeight(QFont::Bold);
    EXPECT_FALSE(drawsFromCache(heavier, 150, kWord, paragraphs()));
    // Kinds Qt treats apart are left to it.
    QFont underlined = font;
    underlined.setUnderline(true);
    // An empty result means the cache declines the text. The refusals cover an underlined font, a
    // fractional size, text without wrapping, bottom alignment, and a text with the character Qt
    // reads as a separator between longer and shorter wordings.
    EXPECT_FALSE(cache.boundingRect(underlined, 150, kWord, paragraphs()));
    EXPECT_FALSE(cache.boundingRect(Font::systemFont(12.5).qfont(), 150, kWord, paragraphs()));
    EXPECT_FALSE(cache.boundingRect(font, 150, Qt::AlignTop | Qt::TextSingleLine, paragraphs()));
    EXPECT_FALSE(cache.boundingRect(font, 150, kWord | Qt::AlignBottom, paragraphs()));
    EXPECT_FALSE(cache.boundingRect(font, 150, kWord, QStringLiteral("long\x9cshort")));
    // Still the single layout measured at the start: neither the draws that found nothing nor the
    // declined measures added an entry.
    EXPECT_EQ(cache.count(), 1u);
    // Qt draws a text whose first strong letter is right-to-left in that direction,
    // unless the painter says left to right: it is measured left to right.
    const QString hebrew = QStringLiteral("שלום and then words");
    ASSERT_TRUE(cache.boundingRect(font, 150, kWord, hebrew));
    EXPECT_FALSE(drawsFromCache(font, 150, kWord, hebrew));
    bool reused = false;
    drawn(font, [&](QPainter &p) {
        p.setLayoutDirection(Qt::LeftToRight);
        reused = cache.draw(p, QRectF(0, 0, 150, 140), kWord, hebrew);
    });
    EXPECT_TRUE(reused);
}

TEST(TextLayoutCacheTest, HoldsABoundedNumberOfTextsAndUnits) {
    const QFont font = Font::systemFont(12).qfont();
    TextLayoutCache cache;
    for (int i = 0; i < 100; ++i)
        cache.boundingRect(font, 150, kWord, QStringLiteral("text %1").arg(i));
    // More texts are measured than the cache may hold, so the count stops exactly at the limit and
    // the oldest have to go.
    EXPECT_EQ(cache.count(), TextLayoutCache::kMaximumEntries);
    // The most recently used stay.
    bool reused = false;
    drawn(font, [&](QPainter &p) { reused = cache.draw(p, QRectF(0, 0, 150, 40), kWord, "text 99"); });
    EXPECT_TRUE(reused);
    drawn(font, [&](QPainter &p) { reused = cache.draw(p, QRectF(0, 0, 150, 40), kWord, "text 0"); });
    EXPECT_FALSE(reused);

    const QString big = QString(QStringLiteral("word ")).repeated(20'000); // 100,000 units
    // The last letter makes three different texts of 100,001 units each.
    for (QChar tag : {u'a', u'b', u'c'})
        cache.boundingRect(font, 150, kWord, big + tag);
    EXPECT_LE(cache.units(), TextLayoutCache::kMaximumUnits);
    // Two of the long texts remain, which shows that the cache drops only as much as it must and
    // does not empty itself.
    EXPECT_GE(cache.units(), 200'000);
    // A text beyond the whole bound is measured and not kept.
    const QString huge = big.repeated(3);
    // The caller still gets its measurement; only the keeping is skipped.
    EXPECT_TRUE(cache.boundingRect(font, 150, kWord, huge));
    drawn(font, [&](QPainter &p) { reused = cache.draw(p, QRectF(0, 0, 150, 40), kWord, huge); });
    EXPECT_FALSE(reused);
    EXPECT_LE(cache.units(), TextLayoutCache::kMaximumUnits);
}

// A wrapped style measured and then drawn at the measured width draws from the kept
// layout, the same picture as Qt's own drawing.
TEST(TextLayoutCacheTest, StringDrawingDrawsTheLayoutItsMeasureMade) {
    TextStyle style;
    style.font = Font::systemFont(12);
    style.color = QColor(77, 77, 77);
    // The added words keep other tests from having measured this text already, which would leave
    // the count unchanged.
    const QString text = paragraphs() + QStringLiteral(" unique to this test");
    const size_t before = TextLayoutCache::shared().count();
    const foundation::Size size = StringDrawing::size(text, style, foundation::Size(140, 0));
    // Other tests may have filled the shared cache. Once it is full, a new text replaces an old
    // one and the count stays at the limit.
    EXPECT_EQ(TextLayoutCache::shared().count(), std::min(before + 1, TextLayoutCache::kMaximumEntries));
    const QRectF qt = QFontMetricsF(style.font.qfont()).boundingRect(QRectF(0, 0, 140, 1e7), kWord, text);
    // Sizes are rounded up to whole points, and the height of 0 passed above does not limit the
    // result. The width is held to 140 because the overlong word reaches past it.
    EXPECT_EQ(size.height, std::ceil(qt.height()));
    EXPECT_EQ(size.width, std::ceil(std::min(140.0, qt.width())));
    auto picture = [&](bool kept) {
        QImage img = blank();
        QPainter p(&img);
        DrawingContext ctx(p, 1.0);
        const foundation::Rect rect(4, 10, 140, size.height);
        if (kept) {
            StringDrawing::draw(ctx, text, rect, style);
        } else {
            // Does by hand what string drawing has to do: move to the rectangle's upper edge,
            // which is its greatest y, and flip so that lines run down from there.
            p.translate(rect.minX(), rect.maxY());
            p.scale(1, -1);
            p.setFont(style.font.qfont());
            p.setPen(style.color);
            p.drawText(QRectF(0, 0, rect.width(), rect.height()), kWord, text);
        }
        return img;
    };
    EXPECT_TRUE(picture(true) == picture(false));
}
