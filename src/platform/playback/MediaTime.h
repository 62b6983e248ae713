#pragma once

// A point or length of media time in seconds, with the two flags a player
// reports: valid (known at all) and indefinite (a live stream has no end).
// A definite time is valid and not indefinite.

#include <vector>

namespace playback {

struct MediaTime {
    double seconds = 0;
    bool valid = false;
    bool indefinite = false;

    static constexpr MediaTime invalid() { return {}; }
    static constexpr MediaTime indefiniteTime() { return {0, true, true}; }
    static constexpr MediaTime fromSeconds(double s) { return {s, true, false}; }
    constexpr bool isDefinite() const { return valid && !indefinite; }
    constexpr bool operator==(const MediaTime &) const = default;
};

struct MediaTimeRange {
    MediaTime start;
    MediaTime duration;
    constexpr bool operator==(const MediaTimeRange &) const = default;
};

using MediaTimeRanges = std::vector<MediaTimeRange>;

} // namespace playback
