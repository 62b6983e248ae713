#include "AttributedString.h"

#include <QVarLengthArray>

#include <algorithm>

namespace toolkit {

using foundation::Range;

namespace {
bool sameFont(const std::optional<Font> &a, const std::optional<Font> &b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->name() == b->name() && a->pointSize() == b->pointSize() && a->qfont() == b->qfont());
}
bool sameAttributes(const AttributedString::Attributes &a, const AttributedString::Attributes &b) {
    return !a.attachment && !b.attachment && a.color == b.color && sameFont(a.font, b.font) &&
           (a.paragraphStyle == b.paragraphStyle ||
            (a.paragraphStyle && b.paragraphStyle && *a.paragraphStyle == *b.paragraphStyle));
}

// Adds the ends of the coloured ranges to `cuts`, sorts them and answers, for each
// piece [cuts[p], cuts[p + 1]), the index of the last range that covers it (-1 for
// none) in `winner`, which comes empty: worked out on the ends alone, never per
// unit. `clip` fits a range to the text.
template <typename Cuts, typename Winners, typename Clip>
void lastCoveringRange(Cuts &cuts, Winners &winner, std::span<const std::pair<Range, QColor>> colored,
                       const Clip &clip) {
    for (const auto &entry : colored) {
        const Range r = clip(entry.first);
        if (r.length == 0) continue;
        cuts.push_back(r.location);
        cuts.push_back(r.end());
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    winner.resize(cuts.empty() ? 0 : cuts.size() - 1, -1);
    for (size_t k = 0; k < colored.size(); ++k) {
        const Range r = clip(colored[k].first);
        if (r.length == 0) continue;
        const auto first = std::lower_bound(cuts.begin(), cuts.end(), r.location) - cuts.begin();
        const auto last = std::lower_bound(cuts.begin() + first, cuts.end(), r.end()) - cuts.begin();
        std::fill(winner.begin() + first, winner.begin() + last, int(k));
    }
}

// Room on the stack for the pieces of an ordinary status; a longer text spills to the heap.
constexpr qsizetype kInlinePieces = 64;
} // namespace

AttributedString::AttributedString(const QString &plain) : text_(plain) {
    if (!text_.isEmpty()) runs_.push_back(Run{Range(0, text_.size()), {}});
}

AttributedString::AttributedString(const QString &text, const Attributes &base,
                                   std::span<const std::pair<qsizetype, TextAttachmentRef>> attachments,
                                   std::span<const std::pair<Range, QColor>> colored)
    : text_(text) {
    if (text_.isEmpty()) return;
    // The pieces between the ends of the colours and of the attachments, each
    // with the last colour that covers it and its attachment, if any.
    QVarLengthArray<qsizetype, kInlinePieces> cuts;
    cuts.reserve(qsizetype(2 * (colored.size() + attachments.size()) + 2));
    cuts.push_back(0);
    cuts.push_back(text_.size());
    for (const auto &entry : attachments) {
        if (entry.first < 0 || entry.first >= text_.size()) continue;
        cuts.push_back(entry.first);
        cuts.push_back(entry.first + 1);
    }
    QVarLengthArray<int, kInlinePieces> colour;
    lastCoveringRange(cuts, colour, colored, [this](Range r) { return clip(r); });
    const size_t pieces = size_t(cuts.size()) - 1;
    QVarLengthArray<const TextAttachmentRef *, kInlinePieces> attached(qsizetype(pieces), nullptr);
    qsizetype previous = -1;
    for (const auto &entry : attachments) {
        if (entry.first <= previous || entry.first >= text_.size()) continue;
        attached[std::lower_bound(cuts.begin(), cuts.end(), entry.first) - cuts.begin()] = &entry.second;
        previous = entry.first;
    }
    const auto colourOf = [&](size_t p) -> const QColor & {
        return colour[qsizetype(p)] >= 0 ? colored[size_t(colour[qsizetype(p)])].second : base.color;
    };
    // All else is the same all along: a piece joins the one before when neither
    // is an attachment and their colours match (the same range's colour matches
    // without a comparison). Decided once and counted, so that the runs take no
    // more room than they fill.
    QVarLengthArray<bool, kInlinePieces> joins(qsizetype(pieces), false);
    size_t count = pieces;
    for (size_t p = 1; p < pieces; ++p) {
        const auto i = qsizetype(p);
        if (attached[i] || attached[i - 1]) continue;
        if (colour[i] == colour[i - 1] || colourOf(p) == colourOf(p - 1)) {
            joins[i] = true;
            --count;
        }
    }
    runs_.reserve(count);
    for (size_t p = 0; p < pieces; ++p) {
        const Range piece(cuts[qsizetype(p)], cuts[qsizetype(p) + 1] - cuts[qsizetype(p)]);
        if (joins[qsizetype(p)]) {
            runs_.back().range.length += piece.length;
            continue;
        }
        // Made in place from the base: the font inside is copied once, not
        // cleared first nor moved afterwards.
        Run &run = runs_.emplace_back(piece, base);
        run.attributes.color = colourOf(p);
        if (attached[qsizetype(p)]) run.attributes.attachment = *attached[qsizetype(p)];
    }
}

Range AttributedString::clip(Range r) const {
    const qsizetype start = std::clamp<qsizetype>(r.location, 0, text_.size());
    const qsizetype end =
        std::clamp<qsizetype>(r.location + std::max<qsizetype>(0, r.length), start, text_.size());
    return Range(start, end - start);
}

size_t AttributedString::splitAt(qsizetype index) {
    // The run that holds the index: the first one ending after it.
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                               [](qsizetype i, const Run &run) { return i < run.range.end(); });
    if (it == runs_.end()) return runs_.size();
    if (it->range.location >= index) return size_t(it - runs_.begin());
    Run tail{Range(index, it->range.end() - index), it->attributes};
    it->range.length = index - it->range.location;
    // The insertion may reallocate: take begin() only afterwards.
    const auto inserted = runs_.insert(it + 1, std::move(tail));
    return size_t(inserted - runs_.begin());
}

template <class F> void AttributedString::apply(Range range, F f) {
    const Range r = clip(range);
    if (r.length == 0) return;
    const size_t first = splitAt(r.location);
    const size_t last = splitAt(r.end());
    for (size_t i = first; i < last; ++i)
        f(runs_[i].attributes);
    mergeAround(first, last);
    ++generation_;
}

// Runs are kept merged, so after a change of the runs first..last-1 only those
// and their two neighbours can join.
void AttributedString::mergeAround(size_t first, size_t last) {
    if (runs_.size() < 2) return;
    const size_t lo = first > 0 ? first - 1 : 0;
    const size_t hi = std::min(last, runs_.size() - 1);
    size_t out = lo;
    for (size_t i = lo + 1; i <= hi; ++i) {
        if (sameAttributes(runs_[out].attributes, runs_[i].attributes)) {
            runs_[out].range.length += runs_[i].range.length;
        } else if (++out != i) {
            runs_[out] = std::move(runs_[i]);
        }
    }
    runs_.erase(runs_.begin() + qsizetype(out) + 1, runs_.begin() + qsizetype(hi) + 1);
}

void AttributedString::setFont(const Font &font, Range range) {
    apply(range, [&](Attributes &a) { a.font = font; });
}

void AttributedString::setColor(const QColor &color, Range range) {
    apply(range, [&](Attributes &a) { a.color = color; });
}

void AttributedString::setColors(const std::vector<std::pair<Range, QColor>> &colored) {
    if (colored.empty() || text_.isEmpty()) return;
    // The ranges' ends cut the text into pieces; each piece takes the colour of the
    // last range that covers it. Worked out on the ends alone, never per unit.
    std::vector<qsizetype> cuts;
    cuts.reserve(2 * colored.size());
    // winner[p]: the range colouring [cuts[p], cuts[p + 1]), -1 for none.
    std::vector<int> winner;
    lastCoveringRange(cuts, winner, colored, [this](Range r) { return clip(r); });
    if (cuts.empty()) return;
    // Each cut splits at most one run.
    std::vector<Run> out;
    out.reserve(runs_.size() + cuts.size());
    const auto push = [&](Run run) {
        if (!out.empty() && sameAttributes(out.back().attributes, run.attributes))
            out.back().range.length += run.range.length;
        else
            out.push_back(std::move(run));
    };
    size_t p = 0; // the number of cuts at or before the piece's start
    for (Run &run : runs_) {
        qsizetype i = run.range.location;
        while (i < run.range.end()) {
            while (p < cuts.size() && cuts[p] <= i)
                ++p;
            const int k = p > 0 && p < cuts.size() ? winner[p - 1] : -1;
            const qsizetype j = p < cuts.size() ? std::min(cuts[p], run.range.end()) : run.range.end();
            // The run's last piece takes its attributes, the others copy them.
            Run piece{Range(i, j - i), j < run.range.end() ? run.attributes : std::move(run.attributes)};
            if (k >= 0) piece.attributes.color = colored[size_t(k)].second;
            push(std::move(piece));
            i = j;
        }
    }
    // Strings are kept for a row's lifetime: no room left over (merged pieces).
    out.shrink_to_fit();
    runs_ = std::move(out);
    ++generation_;
}

void AttributedString::setParagraphStyle(const ParagraphStyle &style, Range range) {
    auto shared = std::make_shared<const ParagraphStyle>(style);
    apply(range, [&](Attributes &a) { a.paragraphStyle = shared; });
}

void AttributedString::setParagraphStyle(std::shared_ptr<const ParagraphStyle> style, Range range) {
    apply(range, [&](Attributes &a) { a.paragraphStyle = style; });
}

void AttributedString::replaceWithAttachment(Range range, const TextAttachmentRef &attachment) {
    const Range r = clip(range);
    Attributes attrs = r.location < text_.size() ? attributesAt(r.location)
                       : text_.isEmpty()         ? Attributes{}
                                                 : attributesAt(text_.size() - 1);
    attrs.attachment = attachment;
    const size_t first = splitAt(r.location);
    const size_t last = splitAt(r.end());
    // The attachment takes the first replaced run's place; the others go.
    Run run{Range(r.location, 1), std::move(attrs)};
    if (first < last) {
        runs_[first] = std::move(run);
        runs_.erase(runs_.begin() + qsizetype(first) + 1, runs_.begin() + qsizetype(last));
    } else {
        runs_.insert(runs_.begin() + qsizetype(first), std::move(run));
    }
    const qsizetype shift = 1 - r.length;
    for (size_t i = first + 1; i < runs_.size(); ++i)
        runs_[i].range.location += shift;
    text_.replace(r.location, r.length, QChar(TextAttachment::kCharacter));
    mergeAround(first, first + 1);
    ++generation_;
}

AttributedString::Attributes AttributedString::attributesAt(qsizetype index) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                               [](qsizetype i, const Run &run) { return i < run.range.location; });
    if (it == runs_.begin()) return {};
    --it;
    return it->range.contains(index) ? it->attributes : Attributes{};
}

std::vector<std::pair<qsizetype, TextAttachmentRef>> AttributedString::attachments() const {
    std::vector<std::pair<qsizetype, TextAttachmentRef>> out;
    for (auto &run : runs_)
        if (run.attributes.attachment) out.emplace_back(run.range.location, run.attributes.attachment);
    return out;
}

} // namespace toolkit
