/*
 * Lays out an attributed string with one QTextLayout per paragraph, draws it, and answers which
 * character, range or attachment lies at a point. Drawing, measuring and hit tests go through
 * layoutLocked, which keeps its result until the string or the sizes change. Attachments are
 * ordinary glyphs to Qt; the rest of their width is kept as gaps beside Qt's layout, so x values
 * pass through toView or toLayout between Qt's line and the shown one. Layout y runs down from the
 * text's top, frames and points have y up, and textTopLocked joins the two. Methods ending in
 * Locked leave locking to their callers.
 */
#include "TextRenderer.h"

#include "DrawingContext.h"
#include "View.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QMenu>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace toolkit {

using foundation::Point;
using foundation::Range;
using foundation::Rect;
using foundation::Size;

namespace {
// Stands for "no width limit": layoutLocked puts it in place of a width of zero or less,
// paragraphs then do not wrap, and optionFor aligns them left, since centring in such a width
// would push the text millions of units away.
constexpr double kUnlimited = 1e7;
// The stand-in glyph of an attachment, in the text's own font so that the paragraph
// stays one shaping run: lines leave the rest of the placeholder's width after it,
// and it is never drawn.
constexpr char16_t kStandIn = u'x';
const QChar kEllipsis(0x2026);

// AlignAbsolute keeps left and right literal; without it Qt swaps them in right-to-left
// paragraphs.
Qt::Alignment qtAlignment(int a) {
    switch (a) {
    case 1:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case 3:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    }
}

// Clip is left out on purpose of the callers: layoutLocked keeps a clipped paragraph on one line
// too, but does not shorten it with an ellipsis.
bool isTruncating(LineBreakMode m) {
    return m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateTail ||
           m == LineBreakMode::TruncateMiddle;
}

// Never destroyed, so pointers to its QFont stay valid in run styles, and makeLayout can recognise
// the default font by its address.
const Font &defaultFont() {
    static const Font &f = *new Font(Font::systemFont(13));
    return f;
}
} // namespace

// The result of one layout pass together with the inputs it was made from. Lines refer to pieces
// by index, because the list of pieces may grow and move while the layout is being made.
struct TextRenderer::Layout {
    // These five fields are the key that layoutLocked compares. The string is held by address
    // only; setAttributedString drops the layout, so a new string at a reused address cannot match
    // an old one.
    const AttributedString *string = nullptr;
    uint64_t generation = 0;
    double width = 0, height = 0;
    bool truncates = false;

    // An attachment's stand-in glyph, shaped in the text's own font; the line leaves
    // `extra` more room after it so that it takes the placeholder's width.
    struct StandIn {
        int index = 0; // layout index
        // The placeholder's width less the glyph's advance: 20 against 7 gives 13, and a
        // placeholder narrower than the glyph gives a negative value.
        double extra = 0;
        TextAttachmentRef attachment;
    };
    // A stretch, in layout indices, whose colour differs from the piece's baseColor.
    struct ColorSpan {
        int start = 0, length = 0;
        QColor color;
    };
    // One paragraph, or one line shortened with an ellipsis. Only shortened pieces have a map, and
    // code that turns string indices into layout indices by subtracting base must skip them.
    struct Piece {
        std::unique_ptr<QTextLayout> layout;
        qsizetype base = 0;         // string index of layout index 0
        std::vector<qsizetype> map; // when set: string index per layout index, -1 for the ellipsis
        // Colours apply when drawing, so that they do not split the text into more shaping runs.
        QColor baseColor = Qt::black;
        std::vector<ColorSpan> colors;
        std::vector<StandIn> standIns; // by layout index
        // Without a map the index is only shifted and not checked. With the map 10, 11, -1, 18,
        // layout index 3 gives 18, while index 2, the ellipsis, and index 4, past the end, both
        // give -1.
        qsizetype toString(qsizetype i) const {
            if (map.empty()) return base + i;
            return i >= 0 && i < qsizetype(map.size()) ? map[size_t(i)] : -1;
        }
    };
    // Where a stand-in sits on its line: everything right of x moves right by extra.
    struct Gap {
        // x is the glyph's left edge in Qt's coordinates and advance its width there; the
        // placeholder as shown is advance + extra wide.
        double x = 0, advance = 0, extra = 0;
    };
    struct LineBox {
        size_t piece = 0;
        int line = 0;
        double top = 0, height = 0, baselineFromTop = 0;
        double width = 0;      // natural width, placeholders included
        Range range;           // string indices
        std::vector<Gap> gaps; // by x

        // Layout x → the line as shown, and back.
        double toView(double x) const {
            // Only gaps strictly left of x count, and the small tolerance keeps a gap's own left
            // edge in place despite rounding. With a gap at 10, advance 7 and extra 13, 10 stays
            // 10, 17 becomes 30 and 25 becomes 38.
            double out = x;
            for (const Gap &g : gaps)
                if (x > g.x + 1e-9) out += g.extra;
            return out;
        }
        // Relies on the gaps being sorted by x, as it stops at the first one to the right. A point
        // inside a placeholder is scaled into the narrower glyph, so it still hits that character:
        // for the gap at 10 with advance 7 and extra 13, shown x 20 gives 10 + 10 * 7 / 20 = 13.5,
        // and 30 gives 17.
        double toLayout(double x) const {
            double shift = 0;
            for (const Gap &g : gaps) {
                const double left = g.x + shift;
                if (x < left) break;
                const double full = g.advance + g.extra;
                if (x < left + full) return g.x + (full > 0 ? (x - left) * g.advance / full : 0);
                shift += g.extra;
            }
            return x - shift;
        }
    };
    struct AttachmentBox {
        TextAttachmentRef attachment;
        qsizetype index = 0;
        Rect box; // text coordinates: x from the frame's left, y down from the text's top (top edge)
    };
    std::vector<Piece> pieces;
    std::vector<LineBox> lines;
    std::vector<AttachmentBox> attachments;
    Size used;

    // A QTextLine is a handle into its QTextLayout, so it must not be used once the piece is gone.
    QTextLine qline(const LineBox &b) const { return pieces[b.piece].layout->lineAt(b.line); }
};

namespace {
using Layout = TextRenderer::Layout;

// The length leaves out the separator. The style points into the string's runs or at the static
// default, so it is good only while the string is alive and unchanged.
struct Paragraph {
    qsizetype start = 0, length = 0;
    const ParagraphStyle *style = nullptr;
};

// A run of one font and colour in a layout's text.
struct RunStyle {
    int start = 0, length = 0;
    // Points into the string's attributes or at the default font, not owned; a RunStyle must not
    // outlive the string it was built from.
    const QFont *font = nullptr;
    QColor color;
    TextAttachmentRef attachment; // set for an attachment's stand-in
    double extra = 0;             // the stand-in's width short of the placeholder
};
using RunStyles = std::vector<RunStyle>;

// The stand-in's advance per font, measured once per layout.
class StandInAdvances {
public:
    // The address is compared first because that is cheaper than comparing two fonts, and runs
    // often share one. Only the address is stored, so the fonts must live as long as this object.
    double of(const QFont &font) {
        for (const auto &[f, advance] : known_)
            if (f == &font || *f == font) return advance;
        const double advance = QFontMetricsF(font).horizontalAdvance(QChar(kStandIn));
        known_.emplace_back(&font, advance);
        return advance;
    }

private:
    std::vector<std::pair<const QFont *, double>> known_;
};

// The runs of string[start, start + length) for a layout whose index 0 is `start`,
// and the layout text with attachment stand-ins.
void buildText(const AttributedString &s, qsizetype start, qsizetype length, QString &text, RunStyles &runs,
               StandInAdvances &advances) {
    text = s.string().mid(start, length);
    const auto &all = s.runs();
    // Runs are sorted: skip to the first that reaches `start`.
    auto it = std::upper_bound(all.begin(), all.end(), start,
                               [](qsizetype i, const AttributedString::Run &r) { return i < r.range.end(); });
    for (; it != all.end() && it->range.location < start + length; ++it) {
        const auto &run = *it;
        // Clips the run to the wanted part: for start 10 and length 20, a run covering 8 to 14
        // becomes layout start 0, length 4. In an empty paragraph a run reaching over it is
        // clipped to nothing and skipped, so no runs result.
        const qsizetype a = std::max(run.range.location, start);
        const qsizetype b = std::min(run.range.end(), start + length);
        if (a >= b) continue;
        const auto &attrs = run.attributes;
        RunStyle r;
        r.start = int(a - start);
        r.length = int(b - a);
        r.font = attrs.font ? &attrs.font->qfont() : &defaultFont().qfont();
        r.color = attrs.color.isValid() ? attrs.color : QColor(Qt::black);
        if (attrs.attachment) {
            // data() detaches the copy, so the attributed string keeps its own characters.
            QChar *data = text.data();
            for (qsizetype k = a; k < b; ++k)
                data[k - start] = QChar(kStandIn);
            r.attachment = attrs.attachment;
            r.extra = attrs.attachment->placeholderSize().width - advances.of(*r.font);
        }
        runs.push_back(std::move(r));
    }
}

// Makes the piece's layout: fonts as layout formats only where they differ from the
// first run's, colours and stand-ins kept aside for drawing and line fitting.
void makeLayout(Layout::Piece &piece, const QString &text, const RunStyles &runs) {
    const QFont *baseFont = &defaultFont().qfont();
    QColor baseColor = Qt::black;
    // The first run of real text sets the base font and colour, because an attachment's colour
    // never shows and text runs that match the base need no format or colour span.
    for (const auto &r : runs)
        if (!r.attachment) {
            baseFont = r.font;
            baseColor = r.color;
            break;
        }
    if (!runs.empty() && runs.front().attachment && baseFont == &defaultFont().qfont())
        baseFont = runs.front().font;
    QList<QTextLayout::FormatRange> fonts;
    for (const auto &r : runs) {
        if (!(*r.font == *baseFont)) {
            QTextLayout::FormatRange x;
            x.start = r.start;
            x.length = r.length;
            x.format.setFont(*r.font);
            fonts.push_back(x);
        }
        if (r.attachment) {
            // One entry per character, in rising index order, which the binary searches in
            // standInsOf depend on.
            for (int k = 0; k < r.length; ++k)
                piece.standIns.push_back({r.start + k, r.extra, r.attachment});
        } else if (r.color != baseColor) {
            piece.colors.push_back({r.start, r.length, r.color});
        }
    }
    piece.layout = std::make_unique<QTextLayout>(text, *baseFont);
    if (!fonts.isEmpty()) piece.layout->setFormats(fonts);
    piece.baseColor = baseColor;
}

QTextOption optionFor(const ParagraphStyle &style, bool wraps, double width) {
    QTextOption opt;
    // The width test keeps text of unlimited width at x 0 whatever its alignment.
    opt.setAlignment(width >= kUnlimited ? (Qt::AlignLeft | Qt::AlignAbsolute)
                                         : qtAlignment(style.alignment));
    if (!wraps)
        opt.setWrapMode(QTextOption::NoWrap);
    else if (style.lineBreakMode == LineBreakMode::CharWrap)
        opt.setWrapMode(QTextOption::WrapAnywhere);
    else
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // With neither direction set, Qt takes the direction from the text itself.
    if (style.baseWritingDirection == WritingDirection::RightToLeft)
        opt.setTextDirection(Qt::RightToLeft);
    else if (style.baseWritingDirection == WritingDirection::LeftToRight)
        opt.setTextDirection(Qt::LeftToRight);
    return opt;
}

// The stand-ins of a line, as [first, last) of the piece's list.
std::pair<size_t, size_t> standInsOf(const Layout::Piece &pc, const QTextLine &line) {
    const auto &all = pc.standIns;
    const int from = line.textStart(), to = from + line.textLength();
    auto lower = [](const Layout::StandIn &a, int i) { return a.index < i; };
    const size_t first = size_t(std::lower_bound(all.begin(), all.end(), from, lower) - all.begin());
    const size_t last =
        size_t(std::lower_bound(all.begin() + qsizetype(first), all.end(), to, lower) - all.begin());
    return {first, last};
}

double extraOf(const Layout::Piece &pc, size_t first, size_t last) {
    double e = 0;
    for (size_t i = first; i < last; ++i)
        e += pc.standIns[i].extra;
    return e;
}

// The natural width of a laid-out line, placeholders included.
double lineWidth(const Layout::Piece &pc, const QTextLine &line) {
    const auto [first, last] = standInsOf(pc, line);
    return line.naturalTextWidth() + extraOf(pc, first, last);
}

// Lays out `line` as the longest line whose text and placeholders fit `width`: Qt
// measures the stand-ins at their own advance, so the line is given less room by
// the extra width of the stand-ins it holds.
void fitLine(const Layout::Piece &pc, QTextLine &line, double width, bool mayMeasure) {
    const size_t first = standInsOf(pc, line).first;
    auto count = [&] { return standInsOf(pc, line).second - first; };
    const size_t k = count();
    if (k == 0) return;
    double fits = -1;
    int fitsLength = 0;
    for (size_t j = k + 1; j-- > 0;) {
        const double room = std::max(1.0, width - extraOf(pc, first, first + j));
        line.setLineWidth(room);
        const size_t c = count();
        if (c <= j) {
            fits = room;
            fitsLength = line.textLength();
            if (c == j) return;
            continue;
        }
        // The line reaches stand-in j: end it just before, when that is longer than the last fit.
        if (mayMeasure) {
            const double edge =
                std::fabs(line.cursorToX(pc.standIns[first + j].index) - line.cursorToX(line.textStart()));
            if (edge > 0) {
                line.setLineWidth(edge);
                if (count() <= j && line.textLength() >= fitsLength) return;
            }
        }
        line.setLineWidth(fits);
        return;
    }
}

// One line of string[from, end) shortened with an ellipsis to fit `width`.
Layout::Piece truncatedPiece(const AttributedString &s, qsizetype from, qsizetype end,
                             const ParagraphStyle &style, LineBreakMode mode, double width,
                             StandInAdvances &advances) {
    QString full;
    RunStyles fullRuns;
    buildText(s, from, end - from, full, fullRuns, advances);
    const qsizetype n = full.size();
    // The index is relative to `from`. One that no run covers takes the last run, and null comes
    // back only when there are no runs.
    auto runAt = [&](qsizetype i) -> const RunStyle * {
        for (const auto &r : fullRuns)
            if (i >= r.start && i < r.start + r.length) return &r;
        return fullRuns.empty() ? nullptr : &fullRuns.back();
    };
    const RunStyle plain{0, 0, &defaultFont().qfont(), QColor(Qt::black), nullptr, 0};
    // Builds the candidate that keeps `keep` characters beside the ellipsis, and returns its full
    // width, which may exceed the limit. Middle truncation gives the odd character to the head:
    // keeping 5 of 10 takes the first 3 and the last 2.
    auto make = [&](qsizetype keep, Layout::Piece &piece) {
        qsizetype head = mode == LineBreakMode::TruncateHead     ? 0
                         : mode == LineBreakMode::TruncateMiddle ? (keep + 1) / 2
                                                                 : keep;
        qsizetype tail = keep - head;
        // Never split a surrogate pair.
        if (head > 0 && head < n && full[head - 1].isHighSurrogate()) --head;
        if (tail > 0 && n - tail > 0 && full[n - tail].isLowSurrogate()) --tail;
        QString text = full.left(head) + kEllipsis + full.right(tail);
        // Runs parallel to the new text, one entry per UTF-16 unit, so that hit tests can get from
        // the shortened text back to the string.
        std::vector<qsizetype> map;
        for (qsizetype i = 0; i < head; ++i)
            map.push_back(from + i);
        map.push_back(-1);
        for (qsizetype i = n - tail; i < n; ++i)
            map.push_back(from + i);
        RunStyles runs;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool ellipsis = map[size_t(i)] < 0;
            // The ellipsis looks like the character before it, or like the first character when
            // nothing is kept in front.
            const RunStyle *src = runAt(ellipsis ? std::max<qsizetype>(0, head - 1) : map[size_t(i)] - from);
            RunStyle r = src ? *src : plain;
            if (ellipsis && r.attachment) r = plain;
            r.start = int(i);
            r.length = 1;
            // Neighbours of one font and colour join into one run again, so the text is not split
            // for shaping. Attachments stay apart, since each needs its own placeholder.
            if (!runs.empty() && !runs.back().attachment && !r.attachment && *runs.back().font == *r.font &&
                runs.back().color == r.color)
                ++runs.back().length;
            else
                runs.push_back(std::move(r));
        }
        makeLayout(piece, text, runs);
        QTextLayout *tl = piece.layout.get();
        // Wrapping is off so that the one line made below takes in the text beyond the width, and
        // its natural width tells whether the candidate fits.
        tl->setTextOption(optionFor(style, false, width));
        tl->setCacheEnabled(true);
        tl->beginLayout();
        QTextLine line = tl->createLine();
        line.setLineWidth(width);
        tl->endLayout();
        piece.base = from;
        piece.map = std::move(map);
        return lineWidth(piece, piece.layout->lineAt(0));
    };
    Layout::Piece best;
    // Searches for the most characters that fit, taking the width to grow with the count; `lo` is
    // the best count so far. Nothing but the ellipsis is accepted untested, so there is always a
    // result, however narrow the width. `hi` starts at the full length because a line that fits
    // whole may still need an ellipsis when later paragraphs are cut off.
    qsizetype lo = 0, hi = n;
    make(0, best);
    while (lo < hi) {
        // Rounds up so that the search ends: with lo 4 and hi 5 it tries 5, where rounding down
        // would try 4 forever.
        const qsizetype mid = (lo + hi + 1) / 2;
        Layout::Piece candidate;
        if (make(mid, candidate) <= width + 0.01) {
            lo = mid;
            best = std::move(candidate);
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

// Line metrics of a laid-out line, attachments included.
void lineMetrics(const Layout::Piece &piece, const QTextLine &line, double &ascent, double &descent) {
    ascent = line.ascent();
    descent = line.descent();
    const auto [first, last] = standInsOf(piece, line);
    for (size_t i = first; i < last; ++i) {
        const auto &att = piece.standIns[i].attachment;
        // An attachment taller than the text makes the whole line taller. Its descent counts by
        // size, whichever sign it is given with.
        ascent = std::max(ascent, att->fontAscent());
        descent = std::max(descent, std::fabs(att->fontDescent()));
    }
}

// The stand-ins' places on a finished line.
void placeGaps(const Layout::Piece &pc, const QTextLine &line, Layout::LineBox &box) {
    const auto [first, last] = standInsOf(pc, line);
    box.gaps.clear();
    for (size_t i = first; i < last; ++i) {
        const int index = pc.standIns[i].index;
        // In right-to-left text the next index lies to the left, so the smaller x is the glyph's
        // left edge.
        const double a = line.cursorToX(index), b = line.cursorToX(index + 1);
        box.gaps.push_back({std::min(a, b), std::fabs(b - a), pc.standIns[i].extra});
    }
    // String order is not left-to-right order in right-to-left or mixed text, and toLayout needs
    // the gaps from left to right.
    std::sort(box.gaps.begin(), box.gaps.end(),
              [](const Layout::Gap &x, const Layout::Gap &y) { return x.x < y.x; });
    box.width = line.naturalTextWidth() + extraOf(pc, first, last);
}
} // namespace

TextRenderer::TextRenderer() = default;
TextRenderer::~TextRenderer() = default;

AttributedStringRef TextRenderer::attributedString() const {
    std::lock_guard lock(mutex_);
    return string_;
}

void TextRenderer::setAttributedString(AttributedStringRef string) {
    std::lock_guard lock(mutex_);
    // Setting the same object again keeps the selection and any press; changes made within it show
    // through its generation, which layoutLocked compares.
    if (string == string_) return;
    string_ = std::move(string);
    layout_.reset();
    // Ranges and presses refer to the old string's characters, so they go with it.
    selected_.reset();
    highlighted_.reset();
    pressedRange_.reset();
    pressedAttachment_.reset();
}

Rect TextRenderer::frame() const {
    std::lock_guard lock(mutex_);
    return frame_;
}

void TextRenderer::setFrame(const Rect &frame) {
    std::lock_guard lock(mutex_);
    // The layout is kept: layoutLocked notices a new width or height by itself, and merely moving
    // the frame needs no new layout.
    frame_ = frame;
}

TextRenderer::VerticalAlignment TextRenderer::verticalAlignment() const {
    std::lock_guard lock(mutex_);
    return vertical_;
}

void TextRenderer::setVerticalAlignment(VerticalAlignment a) {
    std::lock_guard lock(mutex_);
    // Only textTopLocked uses this, so the layout stays valid.
    vertical_ = a;
}

bool TextRenderer::truncatesLastVisibleLine() const {
    std::lock_guard lock(mutex_);
    return truncates_;
}

void TextRenderer::setTruncatesLastVisibleLine(bool t) {
    std::lock_guard lock(mutex_);
    truncates_ = t;
    layout_.reset();
}

// Returns the kept layout when its key matches, or makes a new one. The reference is good until
// the next call with other inputs or a setter that drops the layout, so the mutex must stay held
// while it is used.
TextRenderer::Layout &TextRenderer::layoutLocked(double width, double height) {
    const double w = width > 0 ? width : kUnlimited;
    // Height matters only for truncation; otherwise it is stored as 0, so that a change of height
    // alone does not cause a new layout.
    const double h = truncates_ && height > 0 ? height : 0;
    if (layout_ && layout_->string == string_.get() && string_ &&
        layout_->generation == string_->generation() && layout_->width == w && layout_->height == h &&
        layout_->truncates == truncates_)
        return *layout_;
    ++layouts_;
    layout_ = std::make_unique<Layout>();
    Layout &L = *layout_;
    L.string = string_.get();
    L.generation = string_ ? string_->generation() : 0;
    L.width = w;
    L.height = h;
    L.truncates = truncates_;
    if (!string_ || string_->length() == 0) return L;
    const AttributedString &s = *string_;
    const QString &text = s.string();
    static const ParagraphStyle kDefaultStyle;
    // Finds the first run that ends after i. Where no run covers i, or the run has no paragraph
    // style, the default style applies.
    auto styleAt = [&](qsizetype i) -> const ParagraphStyle * {
        const auto &runs = s.runs();
        auto it =
            std::upper_bound(runs.begin(), runs.end(), i,
                             [](qsizetype x, const AttributedString::Run &r) { return x < r.range.end(); });
        if (it == runs.end() || !it->range.contains(i) || !it->attributes.paragraphStyle)
            return &kDefaultStyle;
        return it->attributes.paragraphStyle.get();
    };

    std::vector<Paragraph> paragraphs;
    qsizetype start = 0;
    const QChar *chars = text.constData();
    // Runs one step past the end so that the last paragraph is closed too, even an empty one:
    // "ab\n" gives a paragraph at 0 of length 2 and one at 3 of length 0.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || chars[i] == QLatin1Char('\n') || chars[i] == QChar::ParagraphSeparator) {
            Paragraph p;
            p.start = start;
            p.length = i - start;
            // An empty last paragraph has no character of its own and takes the style of the one
            // before it, the separator.
            p.style = styleAt(start < text.size() ? start : std::max<qsizetype>(0, start - 1));
            paragraphs.push_back(p);
            start = i + 1;
        }
    }

    StandInAdvances advances;
    double y = 0, lastSpacing = 0, maxWidth = 0;
    for (const Paragraph &para : paragraphs) {
        const ParagraphStyle &style = *para.style;
        const bool truncating =
            isTruncating(style.lineBreakMode) || style.lineBreakMode == LineBreakMode::Clip;
        const bool wraps = !truncating && w < kUnlimited;
        Layout::Piece piece;
        QString ptext;
        RunStyles runs;
        buildText(s, para.start, para.length, ptext, runs, advances);
        makeLayout(piece, ptext, runs);
        piece.layout->setTextOption(optionFor(style, wraps, w));
        piece.layout->setCacheEnabled(true); // hit tests and drawing reuse the shaping
        piece.base = para.start;
        piece.layout->beginLayout();
        for (;;) {
            // Qt gives even an empty paragraph one line, which is what makes a blank line take up
            // height. It has no runs, so that height comes from the default font.
            QTextLine line = piece.layout->createLine();
            if (!line.isValid()) break;
            line.setLineWidth(w);
            // Has to happen before the next createLine, which starts where this line ends.
            if (wraps && !piece.standIns.empty()) fitLine(piece, line, w, style.alignment != 3);
        }
        piece.layout->endLayout();
        // A paragraph that must stay on one line is shortened when it does not fit.
        if (isTruncating(style.lineBreakMode) && piece.layout->lineCount() > 0 &&
            lineWidth(piece, piece.layout->lineAt(0)) > w + 0.01)
            piece = truncatedPiece(s, para.start, para.start + para.length, style, style.lineBreakMode, w,
                                   advances);
        L.pieces.push_back(std::move(piece));
        const size_t pi = L.pieces.size() - 1;
        Layout::Piece &pc = L.pieces[pi];
        for (int li = 0; li < pc.layout->lineCount(); ++li) {
            QTextLine line = pc.layout->lineAt(li);
            double asc, desc;
            lineMetrics(pc, line, asc, desc);
            double lh = asc + desc;
            // The maximum is applied last and wins over a larger minimum.
            if (style.minimumLineHeight > 0) lh = std::max(lh, style.minimumLineHeight);
            if (style.maximumLineHeight > 0) lh = std::min(lh, style.maximumLineHeight);
            Layout::LineBox box;
            box.piece = pi;
            box.line = li;
            box.top = y;
            box.height = lh;
            // Height added by a minimum goes above the text: ascent 12, descent 4 and a minimum of
            // 20 put the baseline at 16 instead of 12.
            box.baselineFromTop = lh - desc;
            // A line shortened at its head begins with the ellipsis, which has no string index, so
            // its range begins at the paragraph's start.
            const qsizetype first = pc.toString(line.textStart());
            box.range = Range(first < 0 ? para.start : first, line.textLength());
            // Qt places a line by its top, so the position is the wanted baseline less Qt's own
            // ascent, which is smaller than the line's when an attachment is taller.
            line.setPosition(QPointF(0, y + box.baselineFromTop - line.ascent()));
            placeGaps(pc, line, box);
            maxWidth = std::max(maxWidth, box.width);
            L.lines.push_back(std::move(box));
            lastSpacing = style.lineSpacing;
            y += lh + lastSpacing;
        }
    }
    // Spacing belongs between lines only, so the last one is taken back: three lines of 16 with
    // spacing 4 are 56 high, not 60.
    y -= lastSpacing;

    // The last line that fits ends in an ellipsis when text is left over.
    if (h > 0 && !L.lines.empty()) {
        // Counts the lines that lie wholly within the height, give or take half a unit, and keeps
        // at least one. Lines of 16 with spacing 4 end at 16, 36 and 56, so a height of 40 keeps
        // two.
        size_t keep = 0;
        while (keep < L.lines.size() && L.lines[keep].top + L.lines[keep].height <= h + 0.5)
            ++keep;
        if (keep == 0) keep = 1;
        if (keep < L.lines.size()) {
            Layout::LineBox last = L.lines[keep - 1];
            const Layout::Piece &pc = L.pieces[last.piece];
            // Worked out before the push_back below, which may move the pieces and leave `pc`
            // dangling.
            const qsizetype paraEnd = pc.base + pc.layout->text().size();
            const qsizetype from = last.range.location;
            // The text runs from the line's start to the paragraph's end, not just to where the
            // line wrapped, so the ellipsis can follow part of a word that had moved to the next
            // line. The tail is cut whatever the paragraph's own mode.
            L.pieces.push_back(truncatedPiece(s, from, std::max(from, paraEnd), *styleAt(from),
                                              LineBreakMode::TruncateTail, w, advances));
            QTextLine line = L.pieces.back().layout->lineAt(0);
            // Keeps the baseline and height of the line it replaces, so the lines above need no
            // change.
            line.setPosition(QPointF(0, last.top + last.baselineFromTop - line.ascent()));
            last.piece = L.pieces.size() - 1;
            last.line = 0;
            // The range covers the cut-off rest of the paragraph as well, not only what is shown.
            last.range = Range(from, std::max<qsizetype>(0, paraEnd - from));
            placeGaps(L.pieces.back(), line, last);
            // Lines are drawn from the line list, so the replaced line and those after it go.
            L.lines.resize(keep);
            L.lines.back() = std::move(last);
            y = L.lines.back().top + L.lines.back().height;
            maxWidth = 0;
            for (const auto &b : L.lines)
                maxWidth = std::max(maxWidth, b.width);
        }
    }
    L.used = Size(maxWidth, std::max(0.0, y));

    // Done after truncation, so only attachments on lines that remain get a box; those cut off are
    // neither drawn nor hit.
    for (const auto &box : L.lines) {
        const Layout::Piece &pc = L.pieces[box.piece];
        const QTextLine line = pc.layout->lineAt(box.line);
        const auto [first, last] = standInsOf(pc, line);
        for (size_t i = first; i < last; ++i) {
            const auto &st = pc.standIns[i];
            const qsizetype si = pc.toString(st.index);
            if (si < 0) continue;
            const auto &att = st.attachment;
            const Size content = att->contentSize();
            const double a = line.cursorToX(st.index), b = line.cursorToX(st.index + 1);
            // The content is centred across its placeholder, so content 20 wide in a placeholder
            // of 24 starts 2 further right. Its lower edge lies the attachment's descent below the
            // baseline.
            const double x = box.toView(std::min(a, b)) + (att->placeholderSize().width - content.width) / 2;
            const double bottom = box.top + box.baselineFromTop + std::fabs(att->fontDescent());
            L.attachments.push_back(
                {att, si, Rect(x, bottom - content.height, content.width, content.height)});
        }
    }
    return L;
}

// The y of the text's top edge in the frame's coordinates, where y runs up. For a frame from 0 to
// 100 and text 40 high, Middle gives 70, Bottom 40 and Top 100.
double TextRenderer::textTopLocked(const Layout &l) const {
    switch (vertical_) {
    case VerticalAlignment::Middle:
        return frame_.maxY() - (frame_.height() - l.used.height) / 2;
    case VerticalAlignment::Bottom:
        return frame_.minY() + l.used.height;
    case VerticalAlignment::Top:
        break;
    }
    return frame_.maxY();
}

Size TextRenderer::sizeConstrainedToWidth(double width) {
    // Height 0 means no height limit, so no line is cut off.
    return sizeConstrainedToSize(Size(width, 0));
}

Size TextRenderer::sizeConstrainedToSize(Size size) {
    std::lock_guard lock(mutex_);
    const bool truncates = truncates_;
    // Truncation is switched off only while the lock is held and is put back before returning.
    // Without a height there is nothing to truncate to.
    if (size.height <= 0) truncates_ = false;
    // Measuring shares the one kept layout with drawing, so measuring at a size other than the
    // frame's makes the next drawing lay out again.
    const Size used = layoutLocked(size.width, size.height).used;
    truncates_ = truncates;
    return used;
}

void TextRenderer::drawInContext(DrawingContext &ctx, bool threadSafely) {
    std::unique_lock<std::recursive_mutex> lock(mutex_, std::defer_lock);
    // Without threadSafely no lock is taken, and the caller must see to it that nothing else uses
    // the renderer meanwhile.
    if (threadSafely) lock.lock();
    if (!string_ || frame_.isEmpty()) return;
    Layout &L = layoutLocked(frame_.width(), frame_.height());
    const double top = textTopLocked(L);
    QPainter &p = ctx.painter();
    p.save();
    // Puts the origin at the text's top left and turns y downward, so that line boxes and glyph
    // positions can be used as the layout has them.
    p.translate(frame_.minX(), top);
    p.scale(1, -1);
    auto fillRange = [&](Range r, const QColor &color, double radius) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const auto &box : L.lines) {
            const Layout::Piece &pc = L.pieces[box.piece];
            // A shortened line's indices do not follow the string's, so no background is drawn on
            // it.
            if (!pc.map.empty()) continue;
            const qsizetype a = std::max(r.location, box.range.location),
                            b = std::min(r.end(), box.range.end());
            if (a >= b) continue;
            const QTextLine line = L.qline(box);
            // Cursor positions count from the piece's base: with base 10, string range 12 to 15
            // lies between cursors 2 and 5.
            const double x0 = box.toView(line.cursorToX(int(a - pc.base))),
                         x1 = box.toView(line.cursorToX(int(b - pc.base)));
            p.drawRoundedRect(QRectF(std::min(x0, x1), box.top, std::fabs(x1 - x0), box.height), radius,
                              radius);
        }
    };
    // Backgrounds come first so that the text stays on top, with the highlight over the selection.
    if (selected_ && selected_->length > 0) fillRange(*selected_, selectedTextBackgroundColor(), 0);
    if (highlighted_ && highlighted_->length > 0) fillRange(*highlighted_, QColor(0, 0, 0, 40), 3);
    // Line by line, in spans of one colour between the stand-ins, which are never drawn.
    for (const auto &box : L.lines) {
        const Layout::Piece &pc = L.pieces[box.piece];
        const QTextLine line = L.qline(box);
        const int from = line.textStart(), to = from + line.textLength();
        auto colorAt = [&](int i) {
            for (const auto &c : pc.colors)
                if (i >= c.start && i < c.start + c.length) return c.color;
            return pc.baseColor;
        };
        auto [standIn, lastStandIn] = standInsOf(pc, line);
        int i = from;
        while (i < to) {
            if (standIn < lastStandIn && pc.standIns[standIn].index == i) {
                ++standIn;
                ++i;
                continue;
            }
            const QColor color = colorAt(i);
            int end = i + 1;
            const int stop = standIn < lastStandIn ? pc.standIns[standIn].index : to;
            while (end < stop && colorAt(end) == color)
                ++end;
            p.setPen(color);
            for (QGlyphRun run : line.glyphRuns(i, end - i)) {
                if (!box.gaps.empty()) {
                    QList<QPointF> positions = run.positions();
                    for (QPointF &pos : positions)
                        pos.setX(box.toView(pos.x()));
                    run.setPositions(positions);
                }
                // Drawn at the origin because glyph positions already include the line position
                // set in layoutLocked.
                p.drawGlyphRun(QPointF(0, 0), run);
            }
            i = end;
        }
    }
    // The flipped coordinates end here, as attachments are given to the delegate in the frame's
    // own coordinates.
    p.restore();
    auto d = delegate();
    // The layout is still in use here, so the delegate must not set another string or measure at
    // another size from this call; either would destroy the list being walked.
    for (const auto &a : L.attachments) {
        // Turns the box's lower edge into y up: with the text's top at 70, a box from 10 to 30
        // lies at 40.
        const Rect f(frame_.minX() + a.box.x(), top - a.box.maxY(), a.box.width(), a.box.height());
        a.attachment->setDerivedFrame(f);
        if (d)
            d->textRendererRenderTextAttachmentHighlightedInContext(
                *this, a.attachment, attachmentHighlighted_ && a.attachment == pressedAttachment_, ctx);
    }
}

qsizetype TextRenderer::indexAtLocked(Point p) {
    if (!string_) return -1;
    Layout &L = layoutLocked(frame_.width(), frame_.height());
    const double ty = textTopLocked(L) - p.y, tx = p.x - frame_.minX();
    for (const auto &box : L.lines) {
        // Points in the spacing between lines match no line and end in -1.
        if (ty < box.top || ty >= box.top + box.height) continue;
        const Layout::Piece &pc = L.pieces[box.piece];
        const QTextLine line = L.qline(box);
        const double left = box.toView(line.cursorToX(line.textStart()));
        const double right = box.toView(line.cursorToX(line.textStart() + line.textLength()));
        // Beside the text counts as a miss, not as the nearest character. An empty line always
        // ends here, so the clamp below has at least one character to choose from.
        if (tx < std::min(left, right) || tx >= std::max(left, right)) return -1;
        // CursorOnCharacter asks for the character under the point, where the default would give
        // the nearest gap between characters.
        int i = line.xToCursor(box.toLayout(tx), QTextLine::CursorOnCharacter);
        i = std::clamp(i, line.textStart(), line.textStart() + line.textLength() - 1);
        // Gives -1 on an ellipsis, so a press there finds no character.
        return pc.toString(i);
    }
    return -1;
}

qsizetype TextRenderer::characterIndexAtPoint(Point p) {
    std::lock_guard lock(mutex_);
    return indexAtLocked(p);
}

std::vector<Rect> TextRenderer::rectsForCharacterRange(Range r) {
    std::lock_guard lock(mutex_);
    // Holds one rectangle for each line the range touches; lines with an ellipsis give none.
    std::vector<Rect> out;
    if (!string_) return out;
    Layout &L = layoutLocked(frame_.width(), frame_.height());
    const double top = textTopLocked(L);
    for (const auto &box : L.lines) {
        const Layout::Piece &pc = L.pieces[box.piece];
        if (!pc.map.empty()) continue;
        const qsizetype a = std::max(r.location, box.range.location), b = std::min(r.end(), box.range.end());
        if (a >= b) continue;
        const QTextLine line = L.qline(box);
        const double x0 = box.toView(line.cursorToX(int(a - pc.base))),
                     x1 = box.toView(line.cursorToX(int(b - pc.base)));
        out.emplace_back(frame_.minX() + std::min(x0, x1), top - box.top - box.height, std::fabs(x1 - x0),
                         box.height);
    }
    return out;
}

std::vector<TextRenderer::Line> TextRenderer::lines() {
    std::lock_guard lock(mutex_);
    std::vector<Line> out;
    if (!string_) return out;
    Layout &L = layoutLocked(frame_.width(), frame_.height());
    const double top = textTopLocked(L);
    // Both y values run up: with the text's top at 70, a line with top 20, height 20 and baseline
    // 16 has its lower edge at 30 and its baseline at 34.
    for (const auto &box : L.lines)
        out.push_back(Line{Rect(frame_.minX(), top - box.top - box.height, box.width, box.height),
                           top - box.top - box.baselineFromTop, box.range});
    return out;
}

TextAttachmentRef TextRenderer::attachmentAtLocked(Point p) {
    if (!string_) return nullptr;
    Layout &L = layoutLocked(frame_.width(), frame_.height());
    const double top = textTopLocked(L);
    for (const auto &a : L.attachments) {
        const Rect f(frame_.minX() + a.box.x(), top - a.box.maxY(), a.box.width(), a.box.height());
        // Brings the attachment's frame up to date even when nothing has been drawn since the
        // text's frame changed.
        a.attachment->setDerivedFrame(f);
        if (f.contains(p)) return a.attachment;
    }
    return nullptr;
}

TextAttachmentRef TextRenderer::attachmentAtPoint(Point p) {
    std::lock_guard lock(mutex_);
    return attachmentAtLocked(p);
}

std::shared_ptr<ActiveRange> TextRenderer::activeRangeAtPoint(Point p) {
    qsizetype index;
    {
        // The lock ends with this block, so the delegate is asked without it and may take locks of
        // its own.
        std::lock_guard lock(mutex_);
        index = indexAtLocked(p);
    }
    if (index < 0) return nullptr;
    auto d = delegate();
    if (!d) return nullptr;
    // The first range containing the character wins where ranges overlap; null entries are
    // skipped.
    for (auto &r : d->activeRangesForTextRenderer(*this))
        if (r && r->rangeValue().contains(index)) return r;
    return nullptr;
}

std::optional<Range> TextRenderer::selectedRange() const {
    std::lock_guard lock(mutex_);
    return selected_;
}

void TextRenderer::setSelectedRange(std::optional<Range> range) {
    {
        std::lock_guard lock(mutex_);
        // Not checked against the text: drawing clips the range to each line, so whatever lies
        // outside shows nothing.
        selected_ = range;
    }
    redisplay();
}

QColor TextRenderer::selectedTextBackgroundColor() const {
    return QColor(181, 213, 255);
}

std::optional<Range> TextRenderer::highlightedRange() const {
    std::lock_guard lock(mutex_);
    return highlighted_;
}

Point TextRenderer::localPoint(const Event &e) const {
    // Without a view the window's coordinates are used as they are.
    auto v = view();
    return v ? v->localPoint(e) : e.locationInWindow();
}

void TextRenderer::redisplay() const {
    if (auto v = view()) v->setNeedsDisplay();
}

// Returns true when the press hit something and was taken, and false, changing nothing, otherwise.
bool TextRenderer::mouseDown(const Event &e) {
    const Point p = localPoint(e);
    TextAttachmentRef att;
    {
        std::lock_guard lock(mutex_);
        att = attachmentAtLocked(p);
    }
    // An attachment comes before an active range at the same place; one with interaction disabled
    // lets the range below take the press.
    if (att && att->isUserInteractionEnabled()) {
        std::lock_guard lock(mutex_);
        pressedAttachment_ = att;
        attachmentHighlighted_ = true;
    } else if (auto range = activeRangeAtPoint(p)) {
        std::lock_guard lock(mutex_);
        pressedRange_ = range;
        highlighted_ = range->rangeValue();
    } else {
        return false;
    }
    redisplay();
    return true;
}

// The press state is read and written under the lock only: a background drawing may
// swap the string meanwhile, which resets it. Hit tests run outside the lock (they
// may ask the delegate); a press that was reset meanwhile counts as gone.
void TextRenderer::mouseDragged(const Event &e) {
    const Point p = localPoint(e);
    TextAttachmentRef att;
    std::shared_ptr<ActiveRange> range;
    {
        std::lock_guard lock(mutex_);
        att = pressedAttachment_;
        range = pressedRange_;
    }
    bool changed = false;
    if (att) {
        // The highlight follows the pointer, going out when it leaves the attachment and coming
        // back on return, while the press itself lasts until mouseUp.
        const bool inside = attachmentAtPoint(p) == att;
        std::lock_guard lock(mutex_);
        if (pressedAttachment_ != att) return;
        changed = inside != attachmentHighlighted_;
        attachmentHighlighted_ = inside;
    } else if (range) {
        // Compares objects, not extents: the delegate has to return the same ActiveRange objects
        // from call to call, or the press loses its highlight and the click is not reported.
        const bool inside = activeRangeAtPoint(p) == range;
        std::lock_guard lock(mutex_);
        if (pressedRange_ != range) return;
        const auto want = inside ? std::optional<Range>(range->rangeValue()) : std::nullopt;
        changed = want != highlighted_;
        highlighted_ = want;
    }
    if (changed) redisplay();
}

void TextRenderer::mouseUp(const Event &e) {
    const Point p = localPoint(e);
    TextAttachmentRef att;
    std::shared_ptr<ActiveRange> range;
    {
        std::lock_guard lock(mutex_);
        // Takes and clears the press in one locked step, so one press reports at most one click.
        att = std::move(pressedAttachment_);
        range = std::move(pressedRange_);
        pressedAttachment_.reset();
        pressedRange_.reset();
        highlighted_.reset();
        attachmentHighlighted_ = false;
    }
    if (!att && !range) return;
    redisplay();
    // A click counts only when the button is released over what was pressed; releasing elsewhere
    // just removes the highlight.
    const bool onAttachment = att && attachmentAtPoint(p) == att;
    const bool onRange = !onAttachment && range && activeRangeAtPoint(p) == range;
    auto d = delegate();
    if (!d) return;
    if (onAttachment)
        d->textRendererDidClickTextAttachment(*this, att);
    else if (onRange)
        d->textRendererDidClickActiveRange(*this, range);
}

std::shared_ptr<QMenu> TextRenderer::menuForEvent(const Event &e) {
    // Asks for attachments with interaction disabled as well, unlike mouseDown; elsewhere there is
    // no menu.
    auto att = attachmentAtPoint(localPoint(e));
    if (!att) return nullptr;
    auto d = delegate();
    return d ? d->textRendererContextMenuForTextAttachmentEvent(*this, att, e) : nullptr;
}

} // namespace toolkit
