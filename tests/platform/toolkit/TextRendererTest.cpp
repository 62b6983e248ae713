/*
 * Checks attributed strings first and then the renderer that lays them out, draws them and turns
 * mouse events into delegate calls. A string carries fonts, colours, paragraph styles and
 * attachments, each attachment taking one character. The renderer breaks it into lines inside its
 * frame, with y running up, and answers hit tests from that layout. Drawing is what gives
 * attachments their frames, so tests draw before they ask for one. A recording delegate supplies
 * the active ranges and collects the calls, and two tests use one renderer from two threads.
 */
#include "TextRenderer.h"
#include "AttributedString.h"
#include "BitmapContext.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "TableViewCell.h"
#include "ToolkitTestSupport.h"

#include <QMenu>

#include <atomic>
#include <cmath>
#include <thread>

using namespace toolkit;
using namespace toolkittest;
using foundation::Point;
using foundation::Range;
using foundation::Rect;
using foundation::Size;

namespace {

// The placeholder is 2 wider than the picture, which leaves 1 free on each side. At the default
// size, the ascent of 13 and the 4 below the baseline add up to the full height of 17.
TextAttachmentRef emoticon(double n = 17) {
    auto a = std::make_shared<TextAttachment>();
    a->setContentSize(Size(n, n));
    a->setPlaceholderSize(Size(n + 2, n));
    a->setFontAscent(13);
    a->setFontDescent(-4); // a font's descender
    a->setTag(1);
    return a;
}

// The smallest active range: it returns the range and number it was given, so a test decides by
// position what can be clicked.
class Link : public ActiveRange {
public:
    Link(Range r, int f) : r_(r), f_(f) {}
    Range rangeValue() const override { return r_; }
    int rangeFlavor() const override { return f_; }

private:
    Range r_;
    int f_;
};

// Answers the renderer's questions from public fields and stores each click and each attachment
// drawing, so tests can check both order and arguments.
class RecordingDelegate : public TextRendererDelegate {
public:
    std::vector<std::shared_ptr<ActiveRange>> ranges;
    std::vector<Range> clicked;
    std::vector<TextAttachmentRef> clickedAttachments;
    // The frame an attachment had when it was drawn, and whether it was drawn highlighted.
    std::vector<std::pair<Rect, bool>> drawn;
    bool offersMenu = false;
    std::vector<std::shared_ptr<ActiveRange>> activeRangesForTextRenderer(TextRenderer &) override {
        return ranges;
    }
    void textRendererDidClickActiveRange(TextRenderer &, const std::shared_ptr<ActiveRange> &r) override {
        clicked.push_back(r->rangeValue());
    }
    void textRendererRenderTextAttachmentHighlightedInContext(TextRenderer &, const TextAttachmentRef &a,
                                                              bool h, DrawingContext &ctx) override {
        // The frame is copied at the moment of drawing, because a later drawing may move the
        // attachment.
        drawn.emplace_back(a->derivedFrame(), h);
        // A solid red picture lets a test look for the attachment in the finished bitmap.
        ctx.fillRect(a->derivedFrame(), Qt::red);
    }
    void textRendererDidClickTextAttachment(TextRenderer &, const TextAttachmentRef &a) override {
        clickedAttachments.push_back(a);
    }
    std::shared_ptr<QMenu> textRendererContextMenuForTextAttachmentEvent(TextRenderer &,
                                                                         const TextAttachmentRef &,
                                                                         const Event &) override {
        // By default no menu is offered, so a test can see the renderer return null first and a
        // menu afterwards.
        return offersMenu ? std::make_shared<QMenu>() : nullptr;
    }
};

// Font and colour are set over the whole text, so the runs a test sees later come from its own
// changes.
AttributedStringRef make(const QString &text, double size = 14) {
    auto s = std::make_shared<AttributedString>(text);
    s->setFont(Font::systemFont(size));
    s->setColor(Qt::black);
    return s;
}

// A 400 x 100 window whose one cell shows `s` in a renderer at (20, 10, 360, 80).
struct RendererInCell {
    std::unique_ptr<HostView> host = std::make_unique<HostView>();
    std::shared_ptr<TableViewCell> cell = std::make_shared<TableViewCell>(0, QStringLiteral("c"));
    std::shared_ptr<TextRenderer> renderer = std::make_shared<TextRenderer>();
    // Places the renderer inside a cell inside a window, so mouse events take the full route from
    // the host down instead of being handed to the renderer directly.
    RendererInCell(const AttributedStringRef &s, const std::shared_ptr<RecordingDelegate> &d) {
        host->resize(400, 100);
        cell->setFrame(Rect(0, 0, 400, 100));
        host->rootView()->addSubview(cell);
        renderer->setAttributedString(s);
        renderer->setFrame(Rect(20, 10, 360, 80));
        renderer->setDelegate(d);
        cell->setTextRenderers({renderer});
    }
};

} // namespace

TEST(AttributedStringTest, RangesCountEachAttachmentAsOneUnit) {
    auto s = make(QStringLiteral("Hello [smile] world @bob"));
    // Coloured before the replacement on purpose. The seven characters of the phrase shrink to
    // one, so "@bob" moves from 20 to 14 and its colour has to move along.
    s->setColor(Qt::blue, Range(20, 4));
    s->replaceWithAttachment(Range(6, 7), emoticon());
    EXPECT_EQ(s->string(), QStringLiteral("Hello \uFFFC world @bob"));
    EXPECT_EQ(s->wholeRange(), Range(0, 18));
    ASSERT_EQ(s->attachments().size(), 1u);
    EXPECT_EQ(s->attachments()[0].first, 6);
    // The colour set before the replacement moved with its characters.
    EXPECT_EQ(s->attributesAt(14).color, QColor(Qt::blue));
    EXPECT_EQ(s->attributesAt(13).color, QColor(Qt::black));
    // Two adjacent phrases become two adjacent attachments.
    auto t = make(QStringLiteral("[a][b] x"));
    // The later phrase is replaced first, so the position of the earlier one is still right for
    // the second call.
    t->replaceWithAttachment(Range(3, 3), emoticon());
    t->replaceWithAttachment(Range(0, 3), emoticon());
    EXPECT_EQ(t->string(), QStringLiteral("\uFFFC\uFFFC x"));
    EXPECT_EQ(t->attachments().size(), 2u);
    EXPECT_EQ(t->attachments()[1].first, 1);
    // Ranges past the end are cut off; paragraph styles land on their range.
    ParagraphStyle ps;
    ps.alignment = 2;
    // The text has four characters, so the range is cut to 1 through 3 and character 0 keeps
    // having no paragraph style.
    t->setParagraphStyle(ps, Range(1, 100));
    ASSERT_TRUE(t->attributesAt(3).paragraphStyle);
    EXPECT_EQ(t->attributesAt(3).paragraphStyle->alignment, 2);
    EXPECT_FALSE(t->attributesAt(0).paragraphStyle);
}

// Colours set in one pass give the runs that setting them one after another gives:
// a later range wins where two overlap, attachments keep their own runs.
TEST(AttributedStringTest, ColorsInOnePassMatchColorsSetInTurn) {
    const QColor a(Qt::red), b(Qt::green), c(Qt::blue);
    struct Case {
        const char *name;
        std::vector<std::pair<Range, QColor>> colored;
    } cases[] = {
        {"disjoint, out of order", {{Range(14, 4), a}, {Range(0, 5), b}}},
        {"touching", {{Range(0, 5), a}, {Range(5, 3), b}}},
        {"overlapping, later wins", {{Range(0, 10), a}, {Range(3, 3), b}, {Range(8, 6), c}}},
        {"same colour side by side", {{Range(0, 3), a}, {Range(3, 3), a}}},
        {"across the attachment and past the end", {{Range(4, 4), a}, {Range(16, 100), b}}},
        {"empty and outside", {{Range(3, 0), a}, {Range(200, 5), b}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const auto build = [] {
            // Thirty characters become twenty-four, with the attachment at 6. Range(4, 4)
            // therefore crosses it, and Range(16, 100) is cut to the last eight characters.
            auto s = make(QStringLiteral("Hello [smile] world @bob #tag#"));
            s->replaceWithAttachment(Range(6, 7), emoticon());
            return s;
        };
        // Two separate copies, because colouring changes a string in place.
        auto once = build(), inTurn = build();
        once->setColors(k.colored);
        for (const auto &[range, color] : k.colored)
            inTurn->setColor(color, range);
        // The loop below indexes both lists with one counter, so differing lengths must end the
        // test here.
        ASSERT_EQ(once->runs().size(), inTurn->runs().size());
        for (size_t i = 0; i < once->runs().size(); ++i) {
            EXPECT_EQ(once->runs()[i].range, inTurn->runs()[i].range) << "run " << i;
            EXPECT_EQ(once->runs()[i].attributes.color, inTurn->runs()[i].attributes.color) << "run " << i;
            // Only the presence of an attachment is compared. Each copy was built with its own
            // object, so the pointers differ even when the runs agree.
            EXPECT_EQ(bool(once->runs()[i].attributes.attachment),
                      bool(inTurn->runs()[i].attributes.attachment))
                << "run " << i;
        }
    }
}

// A string made in one pass from its attachments and colours has the runs that
// building it in turn gives: the base colour, attachments replaced one by one,
// colours set, then font and paragraph style over the whole.
TEST(AttributedStringTest, MadeInOnePassMatchesMadeInTurn) {
    const QColor base(64, 64, 64), link(Qt::blue), topic(Qt::gray);
    struct Case {
        const char *name;
        std::vector<qsizetype> attachments;
        std::vector<std::pair<Range, QColor>> colored;
    } cases[] = {
        {"nothing but the base", {}, {}},
        {"attachments only, first and last characters", {0, 5, 29}, {}},
        {"colours only, overlapping: later wins", {}, {{Range(0, 10), link}, {Range(3, 3), topic}}},
        {"a colour over an attachment and touching another",
         {6, 12},
         {{Range(4, 4), topic}, {Range(8, 4), link}}},
        {"a colour equal to the base joins its neighbours",
         {20},
         {{Range(2, 5), base}, {Range(18, 100), link}}},
        {"out of the text and out of order are left out",
         {3, 3, 2, 40},
         {{Range(200, 5), link}, {Range(3, 0), topic}}},
    };
    // Thirty characters, so 29 is the last valid attachment position and 40 lies outside.
    const QString text = QStringLiteral("Hello there world @bob #tag# !");
    const Font font = *Font::named(QStringLiteral("HelveticaNeue"), 14);
    // One shared style object, so the runs of both strings can be compared by pointer.
    const auto style = std::make_shared<const ParagraphStyle>();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The attachments kept: ascending and inside the text.
        std::vector<std::pair<qsizetype, TextAttachmentRef>> attachments, kept;
        QString withCharacters = text;
        for (qsizetype i : k.attachments) {
            // The constructor gets the list as given, with its bad entries, while the step-by-step
            // string gets only the kept ones. Equal results show that the constructor drops the
            // same entries.
            attachments.emplace_back(i, emoticon());
            // Applies the rule the constructor is held to: a position counts only if it is inside
            // the text and greater than the last kept one. Of {3, 3, 2, 40} only the first 3
            // remains.
            if (i >= text.size() || (!kept.empty() && i <= kept.back().first)) continue;
            kept.push_back(attachments.back());
            // The constructor takes a text that already has the attachment character in place.
            // Positions that are left out keep their ordinary letter.
            withCharacters[i] = QChar(TextAttachment::kCharacter);
        }
        AttributedString::Attributes attributes;
        attributes.font = font;
        attributes.color = base;
        attributes.paragraphStyle = style;
        const AttributedString once(withCharacters, attributes, attachments, k.colored);

        AttributedString inTurn(text);
        inTurn.setColor(base);
        // One character is swapped for one, so the remaining positions stay valid and the order of
        // the replacements does not matter.
        for (const auto &[i, a] : kept)
            inTurn.replaceWithAttachment(Range(i, 1), a);
        // The colours follow the base colour and the attachments, so a range that crosses an
        // attachment colours its run too.
        inTurn.setColors(k.colored);
        inTurn.setFont(font);
        inTurn.setParagraphStyle(style, inTurn.wholeRange());

        EXPECT_EQ(once.string(), inTurn.string());
        ASSERT_EQ(once.runs().size(), inTurn.runs().size());
        for (size_t i = 0; i < once.runs().size(); ++i) {
            const auto &a = once.runs()[i], &b = inTurn.runs()[i];
            EXPECT_EQ(a.range, b.range) << "run " << i;
            EXPECT_EQ(a.attributes.color, b.attributes.color) << "run " << i;
            EXPECT_TRUE(a.attributes.font && a.attributes.font->qfont() == font.qfont()) << "run " << i;
            EXPECT_EQ(a.attributes.paragraphStyle, b.attributes.paragraphStyle) << "run " << i;
            // Both strings were given the same attachment objects, so here the pointers must
            // agree, and not merely their presence.
            EXPECT_EQ(a.attributes.attachment, b.attributes.attachment) << "run " << i;
        }
    }
}

TEST(TextRendererTest, LineHeightsAreClampedBetweenMinimumAndMaximum) {
    // Zeros mean no limit. If the natural height were 17, the second case would raise the lines to
    // 30 and the third would hold them to 10.
    struct Case {
        double min, max;
    } cases[] = {{0, 0}, {30, 45}, {5, 10}};
    for (const Case &c : cases) {
        auto s = make(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"), 14);
        ParagraphStyle ps;
        ps.minimumLineHeight = c.min;
        ps.maximumLineHeight = c.max;
        s->setParagraphStyle(ps, s->wholeRange());
        TextRenderer r;
        r.setAttributedString(s);
        // Narrow enough to wrap the text into several lines and tall enough that none is left out.
        r.setFrame(Rect(0, 0, 120, 1000));
        const auto lines = r.lines();
        ASSERT_GT(lines.size(), 2u);
        // The descender is negative, so subtracting it adds the part below the baseline.
        const double natural = Font::systemFont(14).ascender() - Font::systemFont(14).descender();
        for (const auto &l : lines) {
            // Without limits the natural height has to be used directly, since clamping between 0
            // and 0 would give 0.
            const double expected = c.min > 0 ? std::clamp(natural, c.min, c.max) : natural;
            // The tolerance allows for rounding to whole points. The limits themselves are checked
            // exactly below, so rounding must not step over them.
            EXPECT_NEAR(l.rect.height(), expected, 1.01) << c.min << "-" << c.max;
            if (c.min > 0) {
                EXPECT_GE(l.rect.height(), c.min);
            }
            if (c.max > 0) {
                EXPECT_LE(l.rect.height(), c.max);
            }
        }
        // Lines stack from the frame's top down, and the size is their sum.
        EXPECT_DOUBLE_EQ(lines[0].rect.maxY(), 1000);
        EXPECT_DOUBLE_EQ(lines[1].rect.maxY(), lines[0].rect.minY());
        double sum = 0;
        for (const auto &l : lines)
            sum += l.rect.height();
        EXPECT_NEAR(r.sizeConstrainedToWidth(120).height, sum, 1e-6);
    }
}

TEST(TextRendererTest, HitTestingFindsCharactersInMixedScripts) {
    const QString text = QStringLiteral("ab中文😀cd");
    auto s = make(text, 20);
    TextRenderer r;
    r.setAttributedString(s);
    r.setFrame(Rect(10, 10, 400, 40));
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 1u);
    // Three points above the baseline is within the line, so only x decides which character is
    // hit.
    const double y = lines[0].baseline + 3;
    // Each character's own rectangle hits it; the emoji is one character of two units.
    for (qsizetype i : {0, 1, 2, 3, 4, 6, 7}) {
        const auto rects = r.rectsForCharacterRange(Range(i, i == 4 ? 2 : 1));
        ASSERT_EQ(rects.size(), 1u) << i;
        EXPECT_GT(rects[0].width(), 1) << i;
        EXPECT_EQ(r.characterIndexAtPoint(Point(rects[0].midX(), y)), i) << i;
    }
    EXPECT_EQ(r.characterIndexAtPoint(Point(5, y)), -1);                         // left of the text
    // This point is still inside the frame, which reaches to 410. The renderer must answer from
    // the text's real extent and not from its frame.
    EXPECT_EQ(r.characterIndexAtPoint(Point(390, y)), -1);                       // right of it
    EXPECT_EQ(r.characterIndexAtPoint(Point(20, lines[0].rect.minY() - 2)), -1); // below the line
}

TEST(TextRendererTest, AttachmentsReserveTheirPlaceholderAndGetFramesOnTheBaseline) {
    auto s = make(QStringLiteral("a [x] b"), 13);
    auto att = emoticon(17);
    s->replaceWithAttachment(Range(2, 3), att);
    // The same text with the attachment taken out, both spaces kept. The difference in width is
    // then what the attachment reserves: 19 for the placeholder, not the 17 of the picture.
    auto plain = make(QStringLiteral("a  b"), 13);
    TextRenderer r, p;
    r.setAttributedString(s);
    p.setAttributedString(plain);
    r.setFrame(Rect(0, 0, 300, 50));
    p.setFrame(Rect(0, 0, 300, 50));
    EXPECT_NEAR(r.sizeConstrainedToWidth(300).width - p.sizeConstrainedToWidth(300).width, 19, 0.6);
    auto d = std::make_shared<RecordingDelegate>();
    r.setDelegate(d);
    BitmapContext bitmap(Size(300, 50), 1, false);
    // The delegate has to be set by now, because the renderer leaves the painting of attachments
    // to it. This drawing also sets the frame read below.
    r.drawInContext(bitmap.context());
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(d->drawn.size(), 1u);
    const Rect f = att->derivedFrame();
    EXPECT_EQ(d->drawn[0].first, f);
    EXPECT_FALSE(d->drawn[0].second);
    EXPECT_EQ(f.size, Size(17, 17));
    EXPECT_NEAR(f.minY(), lines[0].baseline - 4, 1e-6); // by its descent below the baseline
    // Character 2 is the attachment itself, and its rectangle is the whole placeholder. The
    // picture starts (19 - 17) / 2 = 1 further in.
    const auto before = r.rectsForCharacterRange(Range(2, 1));
    ASSERT_EQ(before.size(), 1u);
    EXPECT_NEAR(f.minX(), before[0].minX() + 1, 0.5); // centred in its placeholder
    EXPECT_EQ(r.attachmentAtPoint(Point(f.midX(), f.midY())), att);
    // The line is tall enough for the attachment's ascent and descent.
    EXPECT_GE(lines[0].rect.height(), 17 - 0.01);
    const QImage img = bitmap.finish();
    EXPECT_TRUE(isColor(pixelUp(img, int(f.midX()), int(f.midY())), 255, 0, 0));
}

TEST(TextRendererTest, LinesWithAttachmentsFitTheirWidthInEveryAlignment) {
    // Widths that put attachments in mid-line, at line ends and at line starts.
    for (int alignment : {0, 1, 2, 3}) {
        // Twenty-one widths from 60 to 200, each laid out in all four alignments, move the line
        // breaks past the attachments in many ways.
        for (double width = 60; width <= 200; width += 7) {
            auto s = make(QStringLiteral("see [a] the lake[b][c] at dusk with [d]friends ok"), 14);
            for (const QString &phrase :
                 {QStringLiteral("[d]"), QStringLiteral("[c]"), QStringLiteral("[b]"), QStringLiteral("[a]")})
                s->replaceWithAttachment(Range(s->string().indexOf(phrase), 3), emoticon(17));
            ParagraphStyle ps;
            ps.alignment = alignment;
            s->setParagraphStyle(ps, s->wholeRange());
            TextRenderer r;
            r.setAttributedString(s);
            // The left edge at 5 shows whether the frame's origin is respected: pictures must stay
            // between 5 and 5 + width.
            r.setFrame(Rect(5, 0, width, 400));
            auto d = std::make_shared<RecordingDelegate>();
            r.setDelegate(d);
            BitmapContext bitmap(Size(width + 10, 400), 1, false);
            // All four attachments have to be drawn at each width, or the frames checked below
            // would not belong to this layout.
            r.drawInContext(bitmap.context());
            ASSERT_EQ(d->drawn.size(), 4u) << alignment << " " << width;
            const auto lines = r.lines();
            qsizetype covered = 0;
            for (const auto &l : lines) {
                EXPECT_LE(l.rect.width(), width + 0.01) << alignment << " " << width;
                covered += l.range.length;
            }
            // The sum may fall short by at most one character per line. A text of 40 characters on
            // three lines needs at least 37 covered.
            EXPECT_GE(covered, s->length() - qsizetype(lines.size())); // every character is on a line
            for (const auto &[index, att] : s->attachments()) {
                const Rect f = att->derivedFrame();
                EXPECT_GE(f.minX(), 5 - 0.01) << alignment << " " << width;
                EXPECT_LE(f.maxX(), 5 + width + 0.01) << alignment << " " << width;
                // The placeholder keeps the characters beside it clear of the picture.
                for (qsizetype i : {index - 1, index + 1}) {
                    // Skips neighbours outside the string, other attachments and spaces, so only
                    // visible letters are compared.
                    if (i < 0 || i >= s->length() || s->string()[i] == QChar(TextAttachment::kCharacter) ||
                        s->string()[i] == u' ')
                        continue;
                    for (const Rect &c : r.rectsForCharacterRange(Range(i, 1)))
                        if (c.minY() < f.maxY() && f.minY() < c.maxY()) {
                            EXPECT_TRUE(c.maxX() <= f.minX() + 0.01 || c.minX() >= f.maxX() - 0.01)
                                << alignment << " " << width << " at " << i;
                        }
                }
                EXPECT_EQ(r.attachmentAtPoint(Point(f.midX(), f.midY())), att);
            }
        }
    }
}

TEST(TextRendererTest, ClicksOnActiveRangesAndAttachmentsReachTheDelegate) {
    auto s = make(QStringLiteral("hi @someone and [x] more"), 16);
    auto att = emoticon();
    // Needed for the attachment to take the press; without it the click would not be its own.
    att->setUserInteractionEnabled(true);
    s->replaceWithAttachment(Range(16, 3), att);
    auto d = std::make_shared<RecordingDelegate>();
    // Covers "@someone", characters 3 through 10.
    d->ranges.push_back(std::make_shared<Link>(Range(3, 8), 3));
    RendererInCell shown(s, d);
    auto *host = shown.host.get();
    const auto &r = shown.renderer;
    auto press = [&](EventType type, Point p) {
        auto e = std::make_shared<Event>(type);
        e->setLocationInWindow(p);
        host->dispatchMouse(e);
    };
    // One character within the mention is enough: pressing it has to highlight and report the
    // whole range.
    const Rect mention = r->rectsForCharacterRange(Range(5, 1)).at(0);
    const Point on(mention.midX(), mention.midY());
    press(EventType::LeftMouseDown, on);
    EXPECT_EQ(r->highlightedRange(), Range(3, 8));
    press(EventType::LeftMouseUp, on);
    ASSERT_EQ(d->clicked.size(), 1u);
    EXPECT_EQ(d->clicked[0], Range(3, 8));
    EXPECT_EQ(r->highlightedRange(), std::nullopt);
    // Dragged off before the release: no click.
    press(EventType::LeftMouseDown, on);
    // Still inside the renderer's frame but away from the mention. The highlight goes as soon as
    // the pointer leaves, before the release.
    press(EventType::LeftMouseDragged, Point(370, 85));
    EXPECT_EQ(r->highlightedRange(), std::nullopt);
    press(EventType::LeftMouseUp, Point(370, 85));
    EXPECT_EQ(d->clicked.size(), 1u);
    // Plain text does not take the press: the cell gets it.
    const Rect plain = r->rectsForCharacterRange(Range(0, 1)).at(0);
    EXPECT_FALSE(r->mouseDown(Event(EventType::LeftMouseDown)));
    press(EventType::LeftMouseDown, Point(plain.midX(), plain.midY()));
    EXPECT_EQ(host->pressedView(), shown.cell);
    press(EventType::LeftMouseUp, Point(plain.midX(), plain.midY()));
    // The attachment takes its click, drawn highlighted while pressed.
    BitmapContext bitmap(Size(400, 100), 1, false);
    // Gives the attachment its frame, without which the test would not know where to press.
    r->drawInContext(bitmap.context());
    const Rect f = att->derivedFrame();
    press(EventType::LeftMouseDown, Point(f.midX(), f.midY()));
    // Forgets the unpressed drawing, so the single entry left comes from the drawing made during
    // the press.
    d->drawn.clear();
    r->drawInContext(bitmap.context());
    ASSERT_EQ(d->drawn.size(), 1u);
    EXPECT_TRUE(d->drawn[0].second);
    press(EventType::LeftMouseUp, Point(f.midX(), f.midY()));
    ASSERT_EQ(d->clickedAttachments.size(), 1u);
    EXPECT_EQ(d->clickedAttachments[0], att);
    // Its context menu comes from the delegate.
    Event right(EventType::RightMouseDown);
    right.setLocationInWindow(Point(f.midX(), f.midY()));
    // With no menu from the delegate the renderer returns null and does not make one of its own.
    EXPECT_EQ(r->menuForEvent(right), nullptr);
    d->offersMenu = true;
    EXPECT_NE(r->menuForEvent(right), nullptr);
}

TEST(TextRendererTest, TheLastVisibleLineIsTruncated) {
    auto s = make(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu"), 14);
    TextRenderer r;
    r.setAttributedString(s);
    r.setFrame(Rect(0, 0, 100, 1000));
    const auto all = r.lines();
    ASSERT_GT(all.size(), 3u);
    const double twoLines = all[0].rect.height() + all[1].rect.height();
    // Room for two lines and 3 points more, which is too little for a third line, so the second
    // becomes the last visible one.
    r.setFrame(Rect(0, 0, 100, twoLines + 3));
    r.setTruncatesLastVisibleLine(true);
    const auto cut = r.lines();
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_LE(cut[1].rect.width(), 100.01);
    // Its range runs to the end of the text, which continues past the ellipsis.
    EXPECT_EQ(cut[1].range.end(), s->length());
    // Only whole lines count towards the size, so the 3 spare points are not part of it.
    EXPECT_NEAR(r.sizeConstrainedToSize(Size(100, twoLines + 3)).height, twoLines, 1e-6);
}

TEST(TextRendererTest, DrawsOnAnotherThreadWhileTheMainThreadHitTests) {
    auto s = make(QStringLiteral("threads 线程 and more text to lay out"), 14);
    auto r = std::make_shared<TextRenderer>();
    r->setAttributedString(s);
    r->setFrame(Rect(0, 0, 150, 80));
    std::atomic<int> done{0};
    auto q = std::make_shared<foundation::dispatch::SerialQueue>("text-test");
    for (int i = 0; i < 20; ++i)
        q->async([r, &done] {
            BitmapContext bitmap(Size(150, 80), 2, false);
            r->drawInContext(bitmap.context(), true);
            ++done;
        });
    // Runs while the queue is drawing, so both threads use the same renderer's layout. The results
    // are not checked, only that both sides get through.
    for (int i = 0; i < 200; ++i)
        r->characterIndexAtPoint(Point(10, 70));
    // A serial queue runs its blocks in order, so this empty one can only run after the twenty
    // drawings. Waiting for it makes the count final.
    q->sync([] {});
    EXPECT_EQ(done.load(), 20);
}

TEST(TextRendererTest, ThePointingHandShowsOverRangesAndInteractiveAttachmentsOnly) {
    auto s = make(QStringLiteral("hi @someone and [x] [y] more"), 16);
    auto button = emoticon();
    button->setUserInteractionEnabled(true);
    s->replaceWithAttachment(Range(16, 3), button);
    auto still = emoticon();
    // The first replacement shortened the text by two, which moves the second phrase from 20 to
    // 18.
    s->replaceWithAttachment(Range(18, 3), still); // after the first: one unit each
    auto d = std::make_shared<RecordingDelegate>();
    d->ranges.push_back(std::make_shared<Link>(Range(3, 8), 3));
    RendererInCell shown(s, d);
    auto *host = shown.host.get();
    const auto &r = shown.renderer;
    BitmapContext bitmap(Size(400, 100), 1, false);
    r->drawInContext(bitmap.context()); // gives the attachments their frames
    // Sends a move through the window and returns the cursor the host shows afterwards, so each
    // check below follows from the move before it.
    auto moveTo = [&](Point p) {
        auto e = std::make_shared<Event>(EventType::MouseMoved);
        e->setLocationInWindow(p);
        host->dispatchMouse(e);
        return host->cursor().shape();
    };
    const auto middle = [](const Rect &f) { return Point(f.midX(), f.midY()); };
    EXPECT_EQ(moveTo(middle(r->rectsForCharacterRange(Range(5, 1)).at(0))), Qt::PointingHandCursor);
    // Comes right after a move over the mention, so it also shows that the hand is taken back on
    // leaving.
    EXPECT_EQ(moveTo(middle(r->rectsForCharacterRange(Range(0, 1)).at(0))), Qt::ArrowCursor);
    EXPECT_EQ(moveTo(middle(button->derivedFrame())), Qt::PointingHandCursor);
    EXPECT_EQ(moveTo(middle(still->derivedFrame())), Qt::ArrowCursor);
    // A cursor someone else set is left alone.
    host->setCursor(Qt::CrossCursor);
    EXPECT_EQ(moveTo(middle(r->rectsForCharacterRange(Range(0, 1)).at(0))), Qt::CrossCursor);
}

TEST(TextRendererTest, PressesSurviveAStringSwappedByAnotherThread) {
    auto d = std::make_shared<RecordingDelegate>();
    d->ranges.push_back(std::make_shared<Link>(Range(3, 8), 3));
    auto r = std::make_shared<TextRenderer>();
    // The renderer is used without a window here, so the mouse calls go straight to it and race
    // only with the string being swapped.
    r->setAttributedString(make(QStringLiteral("hi @someone more")));
    r->setFrame(Rect(0, 0, 360, 80));
    r->setDelegate(d);
    // Measured before the other thread starts. Both strings begin with the same twelve characters,
    // so the mention stays in this place whichever is set.
    const Rect mention = r->rectsForCharacterRange(Range(5, 1)).at(0);
    Event down(EventType::LeftMouseDown), dragged(EventType::LeftMouseDragged), up(EventType::LeftMouseUp);
    // The three events share one point, so a press that is taken is never lost by dragging away;
    // only a swap can interfere.
    for (Event *e : {&down, &dragged, &up})
        e->setLocationInWindow(Point(mention.midX(), mention.midY()));
    std::atomic<bool> stop{false};
    // As a background drawing of a cell whose text changed would.
    std::thread swapper([&] {
        const auto a = make(QStringLiteral("hi @someone more")), b = make(QStringLiteral("hi @someone else"));
        // Alternates between two prepared strings until told to stop, so a swap can fall between
        // any two of the calls below.
        for (int i = 0; !stop; ++i)
            r->setAttributedString(i % 2 ? a : b);
    });
    size_t clicks = 0;
    for (int i = 0; i < 2000; ++i) {
        // A press that is not taken gets no drag or release, just as a window would deliver the
        // rest of a press only to the one who took it.
        if (r->mouseDown(down)) {
            r->mouseDragged(dragged);
            r->mouseUp(up);
        }
        clicks = d->clicked.size();
    }
    stop = true;
    // Joined before the checks, so nothing changes the renderer any more, and because destroying a
    // running thread object would end the program.
    swapper.join();
    // Only an upper limit can be given: a press makes at most one click, and a swap in the middle
    // may cost it that click.
    EXPECT_LE(clicks, 2000u);
    // Whatever the swaps did, no press may leave its highlight behind once the releases are
    // through.
    EXPECT_FALSE(r->highlightedRange());
}
