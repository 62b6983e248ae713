#pragma once

// A stream screen that switches between several streams with a segmented
// control in its toolbar. Each segment keeps its own reading position: the
// switch runs the disappear and appear steps around the change of stream, and
// those save and restore the position.

#include "KQStatusStreamViewController.h"
#include "PUIToolbarSegmentedControlDelegate.h"

#include <memory>

class PUIToolbarSegmentedControl;
class PliroStream;

class PMSegmentedStatusStreamViewController : public KQStatusStreamViewController,
                                              public PUIToolbarSegmentedControlDelegate {
public:
    static constexpr double kSegmentWidth = 160;
    static constexpr double kSegmentHeight = 24;
    // The control keeps this far from the column's right edge, as the back arrow
    // does from its left one: flush with the edge, its end is cut at scales whose
    // device pixels are not whole points.
    static constexpr double kSegmentRightMargin = 10;
    static constexpr double kSelectionDuration = 0.2;

    PMSegmentedStatusStreamViewController() = default;
    // A copy keeps the segment it shows.
    PMSegmentedStatusStreamViewController(const PMSegmentedStatusStreamViewController &other);

    std::shared_ptr<PUIToolbarSegmentedControl> segment() const { return segment_; }
    int64_t currentSegmentIndex() const { return currentSegmentIndex_; }

    // --- hooks of the concrete screens
    void viewDidLoad() override;
    bool showsToolbar() const override { return true; }
    virtual std::shared_ptr<PliroStream> statusStreamForSegmentAtIndex(int64_t index) { return nullptr; }
    std::optional<int64_t> numberOfSegmentsInSegmentedControl(PUIToolbarSegmentedControl &control) override;
    std::optional<QString> segmentedControlTitleForRow(PUIToolbarSegmentedControl &control,
                                                       int64_t row) override;
    // The segment stream's unread count.
    std::optional<int64_t> segmentedControlUnreadCountForRow(PUIToolbarSegmentedControl &control,
                                                             int64_t row) override;
    // Without a control at hand (tests, screens not loaded).
    virtual int64_t numberOfSegments() const { return 0; }
    virtual QString segmentTitle(int64_t row) const { return QString(); }
    virtual int64_t segmentUnreadCount(int64_t row);

    // --- operations
    void setAccount(const std::shared_ptr<PliroAccount> &account) override;
    void segmentedControlDidSelectSegmentAtIndex(PUIToolbarSegmentedControl &control, int64_t index) override;
    void didSelectSegmentAtIndex(int64_t index);
    // The control moves to the segment, then the screen follows.
    void setSelectedSegment(int64_t index);
    void updateWithCurrentSegment();
    // Ctrl+Right / Ctrl+Left step the segment; false at the last / first one.
    bool performKeyAction(const toolkit::Event &e) override;
    using KQStatusStreamViewController::updateStatusesUnreadCounterWithCount;
    void updateStatusesUnreadCounterWithCount(int64_t count, bool needsNotifies) override;
    // The column's insets, with at least kSegmentRightMargin on the right.
    foundation::EdgeInsets contentInsetsForToolbarView(PUIToolbarView &toolbar) override;

protected:
    void setCurrentSegmentIndex(int64_t index) { currentSegmentIndex_ = index; }

private:
    std::shared_ptr<PUIToolbarSegmentedControl> segment_;
    int64_t currentSegmentIndex_ = 0;
};
