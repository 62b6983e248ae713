#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class PUIToolbarSegmentedControl;

// Feeds a toolbar segmented control. Every operation is optional: the defaults
// answer nothing (no segments, no titles, no unread counts) and hear nothing.
class PUIToolbarSegmentedControlDelegate {
public:
    virtual ~PUIToolbarSegmentedControlDelegate() = default;
    virtual std::optional<int64_t> numberOfSegmentsInSegmentedControl(PUIToolbarSegmentedControl &) {
        return std::nullopt;
    }
    virtual std::optional<QString> segmentedControlTitleForRow(PUIToolbarSegmentedControl &, int64_t) {
        return std::nullopt;
    }
    // Above 0 highlights the segment.
    virtual std::optional<int64_t> segmentedControlUnreadCountForRow(PUIToolbarSegmentedControl &, int64_t) {
        return std::nullopt;
    }
    // The user chose a segment; sent once the knob has settled.
    virtual void segmentedControlDidSelectSegmentAtIndex(PUIToolbarSegmentedControl &, int64_t) {}
};
