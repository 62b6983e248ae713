#include "AttributedString.h"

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
} // namespace

AttributedString::AttributedString(const QString &plain) : text_(plain) {
    if (!text_.isEmpty()) runs_.push_back(Run{Range(0, text_.size()), {}});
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
    // The index of the range colouring each unit, -1 for none.
    std::vector<int> which(size_t(text_.size()), -1);
    bool any = false;
    for (size_t k = 0; k < colored.size(); ++k) {
        const Range r = clip(colored[k].first);
        if (r.length == 0) continue;
        std::fill(which.begin() + r.location, which.begin() + r.end(), int(k));
        any = true;
    }
    if (!any) return;
    std::vector<Run> out;
    out.reserve(runs_.size() + 2 * colored.size());
    const auto push = [&](Run run) {
        if (!out.empty() && sameAttributes(out.back().attributes, run.attributes))
            out.back().range.length += run.range.length;
        else
            out.push_back(std::move(run));
    };
    for (const Run &run : runs_) {
        qsizetype i = run.range.location;
        while (i < run.range.end()) {
            const int k = which[size_t(i)];
            qsizetype j = i + 1;
            while (j < run.range.end() && which[size_t(j)] == k)
                ++j;
            Run piece{Range(i, j - i), run.attributes};
            if (k >= 0) piece.attributes.color = colored[size_t(k)].second;
            push(std::move(piece));
            i = j;
        }
    }
    // Strings are kept for a row's lifetime: no room left over.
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
