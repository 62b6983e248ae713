/*
 * Compiles a pattern once with ICU and searches QString text, reporting matches as UTF-16 ranges.
 * Collecting all matches and finding the first both run on enumerateMatches, whose visitor decides
 * when to stop, while matchesWhole asks ICU for a full match. Texts reach ICU as views, so a text
 * must stay alive and unchanged during its search.
 */
#include "RegularExpression.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace foundation {

namespace {

// A read-only ICU view of the QString's UTF-16 buffer; no copy.
// constData, not utf16: utf16 reallocates a string over static data (a literal),
// which would race when several threads read one shared string.
icu::UnicodeString view(const QString &text) {
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()));
}

} // namespace

QString RegularExpression::Match::captured(const QString &text, size_t group) const {
    // With two groups, group 2 reads groups[1] and group 3 counts as not found. The text must be
    // the one that was searched, since a match holds just positions.
    const Range r = group == 0 ? range : (group <= groups.size() ? groups[group - 1] : Range(kNotFound, 0));
    if (r.location == kNotFound) return QString();
    return text.mid(r.location, r.length);
}

RegularExpression::RegularExpression(QString pattern, std::unique_ptr<icu::RegexPattern> compiled)
    : pattern_(std::move(pattern)), compiled_(std::move(compiled)) {}

RegularExpression::~RegularExpression() = default;

std::shared_ptr<RegularExpression> RegularExpression::create(const QString &pattern, unsigned options,
                                                             QString *error) {
    // The class's option bits differ from ICU's and are translated one by one: CaseInsensitive |
    // Multiline is 3 here and becomes 2 | 8 = 10.
    uint32_t flags = 0;
    if (options & CaseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options & Multiline) flags |= UREGEX_MULTILINE;
    if (options & DotMatchesLineSeparators) flags |= UREGEX_DOTALL;
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(view(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        if (error)
            *error = QStringLiteral("%1 at offset %2")
                         .arg(QString::fromLatin1(u_errorName(status)))
                         .arg(parseError.offset);
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<RegularExpression>(new RegularExpression(pattern, std::move(compiled)));
}

int RegularExpression::captureGroupCount() const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->matcher(status));
    // Group 0 is not counted: "(a)(b)?" gives 2.
    return U_SUCCESS(status) ? matcher->groupCount() : 0;
}

void RegularExpression::enumerateMatches(const QString &text,
                                         const std::function<bool(const Match &)> &visit) const {
    // The matcher refers to this view instead of copying it, so the view is a named variable
    // declared before the matcher and destroyed after it.
    const icu::UnicodeString input = view(text);
    UErrorCode status = U_ZERO_ERROR;
    // RegexPattern is safe to share; each search gets its own matcher.
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->matcher(input, status));
    if (U_FAILURE(status)) return;
    const int groupCount = matcher->groupCount();
    // An empty match does not stall the loop, because find() then moves on: "a*" over "baa" gives
    // (0,0), (1,2) and (3,0). An ICU error ends the search quietly, and matches already visited
    // stand.
    while (matcher->find(status) && U_SUCCESS(status)) {
        Match m;
        const int32_t start = matcher->start(status), end = matcher->end(status);
        m.range = Range(start, end - start);
        m.groups.reserve(size_t(groupCount));
        for (int g = 1; g <= groupCount; ++g) {
            const int32_t gs = matcher->start(g, status), ge = matcher->end(g, status);
            // Groups that took no part keep their slot, so indices stay aligned: "(a)|(b)" over
            // "b" gives kNotFound, then (0,1).
            m.groups.push_back(gs < 0 ? Range(kNotFound, 0) : Range(gs, ge - gs));
        }
        // ICU calls do nothing once the status holds an error, so one check covers all the
        // positions read above.
        if (U_FAILURE(status) || !visit(m)) return;
    }
}

std::vector<RegularExpression::Match> RegularExpression::matches(const QString &text) const {
    std::vector<Match> out;
    enumerateMatches(text, [&out](const Match &m) {
        out.push_back(m);
        return true;
    });
    return out;
}

std::optional<RegularExpression::Match> RegularExpression::firstMatch(const QString &text) const {
    std::optional<Match> out;
    enumerateMatches(text, [&out](const Match &m) {
        out = m;
        return false;
    });
    return out;
}

bool RegularExpression::matchesWhole(const QString &text) const {
    const icu::UnicodeString input = view(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->matcher(input, status));
    if (U_FAILURE(status)) return false;
    // Unlike find(), this must reach both ends of the text: "a|ab" matches "ab" whole, though a
    // plain search would stop at "a".
    const bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

} // namespace foundation
