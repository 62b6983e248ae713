#pragma once

// An ICU regular expression over QString text. Ranges are QString (UTF-16)
// indices. Compiled once; one object may be used from several threads, since
// every search runs on a matcher of its own.

#include "Geometry.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace foundation {

class RegularExpression {
  public:
    enum Option : unsigned {
        None = 0,
        CaseInsensitive = 1u << 0,
        Multiline = 1u << 1, // ^ and $ match at line ends
        DotMatchesLineSeparators = 1u << 2,
    };
    // The location of a capture group that took no part in the match.
    static constexpr qsizetype kNotFound = -1;

    struct Match {
        Range range;               // the whole match
        std::vector<Range> groups; // capture groups 1...n at index 0...n-1
        // Group 0 is the whole match; a group that did not take part gives a null text.
        QString captured(const QString &text, size_t group = 0) const;
    };

    // Null when the pattern does not compile; `error` then holds a short reason.
    static std::shared_ptr<RegularExpression> create(const QString &pattern, unsigned options = None,
                                                     QString *error = nullptr);
    ~RegularExpression();

    const QString &pattern() const { return pattern_; }
    int captureGroupCount() const;

    // Calls `visit` for each match in order until it answers false.
    void enumerateMatches(const QString &text, const std::function<bool(const Match &)> &visit) const;
    std::vector<Match> matches(const QString &text) const;
    std::optional<Match> firstMatch(const QString &text) const;
    bool matchesWhole(const QString &text) const;

    RegularExpression(const RegularExpression &) = delete;
    RegularExpression &operator=(const RegularExpression &) = delete;

  private:
    RegularExpression(QString pattern, std::unique_ptr<icu::RegexPattern> compiled);
    QString pattern_;
    std::unique_ptr<icu::RegexPattern> compiled_;
};

} // namespace foundation
