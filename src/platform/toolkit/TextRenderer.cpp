#include "TextRenderer.h"

#include "DrawingContext.h"
#include "View.h"

#include <QFontMetricsF>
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
constexpr double kUnlimited = 1e7;
// The stand-in glyph of an attachment: letter spacing widens it to the placeholder, and it is drawn
// transparent.
constexpr char16_t kStandIn = u'x';
const QChar kEllipsis(0x2026);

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

bool isTruncating(LineBreakMode m) {
    return m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateTail ||
           m == LineBreakMode::TruncateMiddle;
}

const Font &defaultFont() {
    static const Font &f = *new Font(Font::systemFont(13));
    return f;
}
} // namespace

struct TextRenderer::Layout {
    const AttributedString *string = nullptr;
    uint64_t generation = 0;
    double width = 0, height = 0;
    bool truncates = false;

    struct Piece {
        std::unique_ptr<QTextLayout> layout;
        qsizetype base = 0;         // string index of layout index 0
        std::vector<qsizetype> map; // when set: string index per layout index, -1 for the ellipsis
        // Colours apply when drawing, so that they do not split the text into more shaping runs.
        QColor baseColor = Qt::black;
        QList<QTextLayout::FormatRange> colors;
        double drawLimit = std::numeric_limits<double>::infinity(); // lines from this y on are not drawn
        bool drawn = true;
        qsizetype toString(qsizetype i) const {
            if (map.empty()) return base + i;
            return i >= 0 && i < qsizetype(map.size()) ? map[size_t(i)] : -1;
        }
    };
    struct LineBox {
        size_t piece = 0;
        int line = 0;
        double top = 0, height = 0, baselineFromTop = 0;
        Range range; // string indices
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

    QTextLine qline(const LineBox &b) const { return pieces[b.piece].layout->lineAt(b.line); }
};

namespace {
using Layout = TextRenderer::Layout;

struct Paragraph {
    qsizetype start = 0, length = 0;
    ParagraphStyle style;
};

// A run of one font and colour in a layout's text.
struct RunStyle {
    int start = 0, length = 0;
    QFont font;
    QColor color;
    bool standIn = false; // an attachment's stand-in glyph
};
using RunStyles = std::vector<RunStyle>;

// The runs of string[start, start + length) for a layout whose index 0 is `start`,
// and the layout text with attachment stand-ins.
void buildText(const AttributedString &s, qsizetype start, qsizetype length, QString &text, RunStyles &runs) {
    text = s.string().mid(start, length);
    for (const auto &run : s.runs()) {
        const qsizetype a = std::max(run.range.location, start);
        const qsizetype b = std::min(run.range.end(), start + length);
        if (a >= b) continue;
        const auto &attrs = run.attributes;
        RunStyle r;
        r.start = int(a - start);
        r.length = int(b - a);
        r.font = (attrs.font ? *attrs.font : defaultFont()).qfont();
        if (attrs.attachment) {
            for (qsizetype k = a; k < b; ++k)
                text[k - start] = QChar(kStandIn);
            const double width = attrs.attachment->placeholderSize().width;
            r.font = attrs.attachment->layoutFont(r.font, [width](const QFont &base) {
                QFont f = base;
                f.setKerning(false);
                const double advance = QFontMetricsF(f).horizontalAdvance(QChar(kStandIn));
                f.setLetterSpacing(QFont::AbsoluteSpacing, width - advance);
                return f;
            });
            r.standIn = true;
        } else {
            r.color = attrs.color.isValid() ? attrs.color : QColor(Qt::black);
        }
        runs.push_back(std::move(r));
    }
}

// Makes the piece's layout: fonts and attachment stand-ins as layout formats, colours for drawing.
void makeLayout(Layout::Piece &piece, const QString &text, const RunStyles &runs) {
    QFont baseFont = defaultFont().qfont();
    QColor baseColor = Qt::black;
    for (const auto &r : runs)
        if (!r.standIn) {
            baseFont = r.font;
            baseColor = r.color;
            break;
        }
    QList<QTextLayout::FormatRange> fonts, colors;
    for (const auto &r : runs) {
        if (r.standIn || !(r.font == baseFont)) {
            QTextLayout::FormatRange x;
            x.start = r.start;
            x.length = r.length;
            x.format.setFont(r.font);
            if (r.standIn) x.format.setForeground(QColor(Qt::transparent));
            fonts.push_back(x);
        }
        if (!r.standIn && r.color != baseColor) {
            QTextLayout::FormatRange c;
            c.start = r.start;
            c.length = r.length;
            c.format.setForeground(r.color);
            colors.push_back(c);
        }
    }
    piece.layout = std::make_unique<QTextLayout>(text, baseFont);
    if (!fonts.isEmpty()) piece.layout->setFormats(fonts);
    piece.baseColor = baseColor;
    piece.colors = std::move(colors);
}

QTextOption optionFor(const ParagraphStyle &style, bool wraps, double width) {
    QTextOption opt;
    opt.setAlignment(width >= kUnlimited ? (Qt::AlignLeft | Qt::AlignAbsolute)
                                         : qtAlignment(style.alignment));
    if (!wraps)
        opt.setWrapMode(QTextOption::NoWrap);
    else if (style.lineBreakMode == LineBreakMode::CharWrap)
        opt.setWrapMode(QTextOption::WrapAnywhere);
    else
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (style.baseWritingDirection == WritingDirection::RightToLeft)
        opt.setTextDirection(Qt::RightToLeft);
    else if (style.baseWritingDirection == WritingDirection::LeftToRight)
        opt.setTextDirection(Qt::LeftToRight);
    return opt;
}

// One line of string[from, end) shortened with an ellipsis to fit `width`.
Layout::Piece truncatedPiece(const AttributedString &s, qsizetype from, qsizetype end,
                             const ParagraphStyle &style, LineBreakMode mode, double width) {
    QString full;
    RunStyles fullRuns;
    buildText(s, from, end - from, full, fullRuns);
    const qsizetype n = full.size();
    auto runAt = [&](qsizetype i) -> const RunStyle * {
        for (const auto &r : fullRuns)
            if (i >= r.start && i < r.start + r.length) return &r;
        return fullRuns.empty() ? nullptr : &fullRuns.back();
    };
    auto make = [&](qsizetype keep, Layout::Piece &piece) {
        qsizetype head = mode == LineBreakMode::TruncateHead     ? 0
                         : mode == LineBreakMode::TruncateMiddle ? (keep + 1) / 2
                                                                 : keep;
        qsizetype tail = keep - head;
        // Never split a surrogate pair.
        if (head > 0 && head < n && full[head - 1].isHighSurrogate()) --head;
        if (tail > 0 && n - tail > 0 && full[n - tail].isLowSurrogate()) --tail;
        QString text = full.left(head) + kEllipsis + full.right(tail);
        std::vector<qsizetype> map;
        for (qsizetype i = 0; i < head; ++i)
            map.push_back(from + i);
        map.push_back(-1);
        for (qsizetype i = n - tail; i < n; ++i)
            map.push_back(from + i);
        RunStyles runs;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool ellipsis = map[size_t(i)] < 0;
            const RunStyle *src = runAt(ellipsis ? std::max<qsizetype>(0, head - 1) : map[size_t(i)] - from);
            RunStyle r = src ? *src : RunStyle{0, 0, defaultFont().qfont(), QColor(Qt::black), false};
            if (ellipsis && r.standIn) r = RunStyle{0, 0, defaultFont().qfont(), QColor(Qt::black), false};
            r.start = int(i);
            r.length = 1;
            if (!runs.empty() && runs.back().standIn == r.standIn && runs.back().font == r.font &&
                runs.back().color == r.color && !r.standIn)
                ++runs.back().length;
            else
                runs.push_back(std::move(r));
        }
        makeLayout(piece, text, runs);
        QTextLayout *tl = piece.layout.get();
        tl->setTextOption(optionFor(style, false, width));
        tl->beginLayout();
        QTextLine line = tl->createLine();
        line.setLineWidth(width);
        tl->endLayout();
        piece.base = from;
        piece.map = std::move(map);
        return piece.layout->lineAt(0).naturalTextWidth();
    };
    Layout::Piece best;
    qsizetype lo = 0, hi = n;
    make(0, best);
    while (lo < hi) {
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
void lineMetrics(const Layout::Piece &piece, const QTextLine &line, const AttributedString &s, double &ascent,
                 double &descent) {
    ascent = line.ascent();
    descent = line.descent();
    for (int i = line.textStart(); i < line.textStart() + line.textLength(); ++i) {
        const qsizetype si = piece.toString(i);
        if (si < 0 || si >= s.length() || s.string().at(si) != QChar(TextAttachment::kCharacter)) continue;
        if (auto att = s.attributesAt(si).attachment) {
            ascent = std::max(ascent, att->fontAscent());
            descent = std::max(descent, std::fabs(att->fontDescent()));
        }
    }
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
    if (string == string_) return;
    string_ = std::move(string);
    layout_.reset();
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
    frame_ = frame;
}

TextRenderer::VerticalAlignment TextRenderer::verticalAlignment() const {
    std::lock_guard lock(mutex_);
    return vertical_;
}

void TextRenderer::setVerticalAlignment(VerticalAlignment a) {
    std::lock_guard lock(mutex_);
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

TextRenderer::Layout &TextRenderer::layoutLocked(double width, double height) {
    const double w = width > 0 ? width : kUnlimited;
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

    std::vector<Paragraph> paragraphs;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QLatin1Char('\n') || text[i] == QChar::ParagraphSeparator) {
            Paragraph p;
            p.start = start;
            p.length = i - start;
            const auto attrs =
                s.attributesAt(start < text.size() ? start : std::max<qsizetype>(0, start - 1));
            if (attrs.paragraphStyle) p.style = *attrs.paragraphStyle;
            paragraphs.push_back(p);
            start = i + 1;
        }
    }

    double y = 0, lastSpacing = 0, maxWidth = 0;
    for (const Paragraph &para : paragraphs) {
        const bool truncating =
            isTruncating(para.style.lineBreakMode) || para.style.lineBreakMode == LineBreakMode::Clip;
        Layout::Piece piece;
        QString ptext;
        RunStyles runs;
        buildText(s, para.start, para.length, ptext, runs);
        makeLayout(piece, ptext, runs);
        piece.layout->setTextOption(optionFor(para.style, !truncating && w < kUnlimited, w));
        piece.layout->setCacheEnabled(true); // hit tests and drawing reuse the shaping
        piece.base = para.start;
        piece.layout->beginLayout();
        for (;;) {
            QTextLine line = piece.layout->createLine();
            if (!line.isValid()) break;
            line.setLineWidth(w);
        }
        piece.layout->endLayout();
        // A paragraph that must stay on one line is shortened when it does not fit.
        if (isTruncating(para.style.lineBreakMode) && piece.layout->lineCount() > 0 &&
            piece.layout->lineAt(0).naturalTextWidth() > w + 0.01)
            piece = truncatedPiece(s, para.start, para.start + para.length, para.style,
                                   para.style.lineBreakMode, w);
        L.pieces.push_back(std::move(piece));
        const size_t pi = L.pieces.size() - 1;
        Layout::Piece &pc = L.pieces[pi];
        for (int li = 0; li < pc.layout->lineCount(); ++li) {
            QTextLine line = pc.layout->lineAt(li);
            double asc, desc;
            lineMetrics(pc, line, s, asc, desc);
            double lh = asc + desc;
            if (para.style.minimumLineHeight > 0) lh = std::max(lh, para.style.minimumLineHeight);
            if (para.style.maximumLineHeight > 0) lh = std::min(lh, para.style.maximumLineHeight);
            Layout::LineBox box;
            box.piece = pi;
            box.line = li;
            box.top = y;
            box.height = lh;
            box.baselineFromTop = lh - desc;
            const qsizetype first = pc.toString(line.textStart());
            box.range = Range(first < 0 ? para.start : first, line.textLength());
            line.setPosition(QPointF(0, y + box.baselineFromTop - line.ascent()));
            maxWidth = std::max(maxWidth, line.naturalTextWidth());
            L.lines.push_back(box);
            lastSpacing = para.style.lineSpacing;
            y += lh + lastSpacing;
        }
    }
    y -= lastSpacing;

    // The last line that fits ends in an ellipsis when text is left over.
    if (h > 0 && !L.lines.empty()) {
        size_t keep = 0;
        while (keep < L.lines.size() && L.lines[keep].top + L.lines[keep].height <= h + 0.5)
            ++keep;
        if (keep == 0) keep = 1;
        if (keep < L.lines.size()) {
            Layout::LineBox last = L.lines[keep - 1];
            const Layout::Piece &pc = L.pieces[last.piece];
            const qsizetype paraEnd = pc.base + pc.layout->text().size();
            const qsizetype from = last.range.location;
            ParagraphStyle style;
            if (auto ps = s.attributesAt(from).paragraphStyle) style = *ps;
            L.pieces.push_back(
                truncatedPiece(s, from, std::max(from, paraEnd), style, LineBreakMode::TruncateTail, w));
            QTextLine line = L.pieces.back().layout->lineAt(0);
            line.setPosition(QPointF(0, last.top + last.baselineFromTop - line.ascent()));
            last.piece = L.pieces.size() - 1;
            last.line = 0;
            last.range = Range(from, std::max<qsizetype>(0, paraEnd - from));
            // The replaced line and everything after it are not drawn from their own layouts.
            for (size_t i = keep - 1; i < L.lines.size(); ++i) {
                Layout::Piece &src = L.pieces[L.lines[i].piece];
                const double y = src.layout->lineAt(L.lines[i].line).position().y() - 0.001;
                if (L.lines[i].line == 0) src.drawn = false;
                src.drawLimit = std::min(src.drawLimit, y);
            }
            L.lines.resize(keep);
            L.lines.back() = last;
            y = last.top + last.height;
        }
    }
    L.used = Size(maxWidth, std::max(0.0, y));

    for (const auto &box : L.lines) {
        const Layout::Piece &pc = L.pieces[box.piece];
        const QTextLine line = pc.layout->lineAt(box.line);
        for (int i = line.textStart(); i < line.textStart() + line.textLength(); ++i) {
            const qsizetype si = pc.toString(i);
            if (si < 0 || s.string().at(si) != QChar(TextAttachment::kCharacter)) continue;
            auto att = s.attributesAt(si).attachment;
            if (!att) continue;
            const Size content = att->contentSize();
            const double x = line.cursorToX(i) + (att->placeholderSize().width - content.width) / 2;
            const double bottom = box.top + box.baselineFromTop + std::fabs(att->fontDescent());
            L.attachments.push_back(
                {att, si, Rect(x, bottom - content.height, content.width, content.height)});
        }
    }
    return L;
}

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
    return sizeConstrainedToSize(Size(width, 0));
}

Size TextRenderer::sizeConstrainedToSize(Size size) {
    std::lock_guard lock(mutex_);
    const bool truncates = truncates_;
    if (size.height <= 0) truncates_ = false;
    const Size used = layoutLocked(size.width, size.height).used;
    truncates_ = truncates;
    return used;
}

void TextRenderer::drawInContext(DrawingContext &ctx, bool threadSafely) {
    std::unique_lock<std::recursive_mutex> lock(mutex_, std::defer_lock);
    if (threadSafely) lock.lock();
    if (!string_ || frame_.isEmpty()) return;
    Layout &L = layoutLocked(frame_.width(), frame_.height());
    const double top = textTopLocked(L);
    QPainter &p = ctx.painter();
    p.save();
    p.translate(frame_.minX(), top);
    p.scale(1, -1);
    auto fillRange = [&](Range r, const QColor &color, double radius) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const auto &box : L.lines) {
            const Layout::Piece &pc = L.pieces[box.piece];
            if (!pc.map.empty()) continue;
            const qsizetype a = std::max(r.location, box.range.location),
                            b = std::min(r.end(), box.range.end());
            if (a >= b) continue;
            const QTextLine line = L.qline(box);
            const double x0 = line.cursorToX(int(a - pc.base)), x1 = line.cursorToX(int(b - pc.base));
            p.drawRoundedRect(QRectF(std::min(x0, x1), box.top, std::fabs(x1 - x0), box.height), radius,
                              radius);
        }
    };
    if (selected_ && selected_->length > 0) fillRange(*selected_, selectedTextBackgroundColor(), 0);
    if (highlighted_ && highlighted_->length > 0) fillRange(*highlighted_, QColor(0, 0, 0, 40), 3);
    for (const auto &pc : L.pieces) {
        if (!pc.drawn) continue;
        const QRectF clip =
            std::isfinite(pc.drawLimit) ? QRectF(-1e6, -1e6, 2e6, pc.drawLimit + 1e6) : QRectF();
        p.setPen(pc.baseColor);
        pc.layout->draw(&p, QPointF(0, 0), pc.colors, clip);
    }
    p.restore();
    auto d = delegate();
    for (const auto &a : L.attachments) {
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
        if (ty < box.top || ty >= box.top + box.height) continue;
        const Layout::Piece &pc = L.pieces[box.piece];
        const QTextLine line = L.qline(box);
        const double left = line.cursorToX(line.textStart());
        const double right = line.cursorToX(line.textStart() + line.textLength());
        if (tx < std::min(left, right) || tx >= std::max(left, right)) return -1;
        int i = line.xToCursor(tx, QTextLine::CursorOnCharacter);
        i = std::clamp(i, line.textStart(), line.textStart() + line.textLength() - 1);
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
        const double x0 = line.cursorToX(int(a - pc.base)), x1 = line.cursorToX(int(b - pc.base));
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
    for (const auto &box : L.lines) {
        const QTextLine line = L.qline(box);
        out.push_back(
            Line{Rect(frame_.minX(), top - box.top - box.height, line.naturalTextWidth(), box.height),
                 top - box.top - box.baselineFromTop, box.range});
    }
    return out;
}

TextAttachmentRef TextRenderer::attachmentAtLocked(Point p) {
    if (!string_) return nullptr;
    Layout &L = layoutLocked(frame_.width(), frame_.height());
    const double top = textTopLocked(L);
    for (const auto &a : L.attachments) {
        const Rect f(frame_.minX() + a.box.x(), top - a.box.maxY(), a.box.width(), a.box.height());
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
        std::lock_guard lock(mutex_);
        index = indexAtLocked(p);
    }
    if (index < 0) return nullptr;
    auto d = delegate();
    if (!d) return nullptr;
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
    auto v = view();
    return v ? v->localPoint(e) : e.locationInWindow();
}

void TextRenderer::redisplay() const {
    if (auto v = view()) v->setNeedsDisplay();
}

bool TextRenderer::mouseDown(const Event &e) {
    const Point p = localPoint(e);
    TextAttachmentRef att;
    {
        std::lock_guard lock(mutex_);
        att = attachmentAtLocked(p);
    }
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
        const bool inside = attachmentAtPoint(p) == att;
        std::lock_guard lock(mutex_);
        if (pressedAttachment_ != att) return;
        changed = inside != attachmentHighlighted_;
        attachmentHighlighted_ = inside;
    } else if (range) {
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
        att = std::move(pressedAttachment_);
        range = std::move(pressedRange_);
        pressedAttachment_.reset();
        pressedRange_.reset();
        highlighted_.reset();
        attachmentHighlighted_ = false;
    }
    if (!att && !range) return;
    redisplay();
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
    auto att = attachmentAtPoint(localPoint(e));
    if (!att) return nullptr;
    auto d = delegate();
    return d ? d->textRendererContextMenuForTextAttachmentEvent(*this, att, e) : nullptr;
}

} // namespace toolkit
