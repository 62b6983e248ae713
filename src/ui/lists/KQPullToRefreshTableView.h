#pragma once

// The table of every list screen: a light background, vertical bounce, keyboard
// selection with j and k (the toolkit table's keys, animated here), scroll events
// offered to gesture recognizers first, and, once a pull-down delegate is set,
// a KQPullDownView above the first row.
//
// Every reload (also the ones that keep a row in place) switches background
// drawing of PUIAsyncDrawingView off and back on 10 ms later, so rows shown by
// a reload draw at once on the main thread instead of flashing empty.

#include "TableView.h"

#include <memory>

class KQPullDownView;
class KQPullDownViewDelegate;

class KQPullToRefreshTableView : public toolkit::TableView {
public:
    static constexpr double kAsyncDrawingPause = 0.01;

    explicit KQPullToRefreshTableView(const foundation::Rect &frame = foundation::Rect(), int style = 0);
    ~KQPullToRefreshTableView() override;

    std::shared_ptr<KQPullDownView> pullView() const { return pullView_; }
    // With a delegate, makes the pull-down view when there is none; null drops it.
    void setPullDownViewDelegate(const std::shared_ptr<KQPullDownViewDelegate> &delegate);
    void finishedLoadingNewer();

    void reloadData() override;
    void reloadDataMaintainingVisibleIndexPath(const toolkit::IndexPath &indexPath,
                                               double relativeOffset) override;
    void layoutSubviews() override;
    void scrollWheel(const toolkit::Event &e) override;
    bool performKeyAction(const toolkit::Event &e) override;

private:
    static void pauseAsyncDrawing();

    std::shared_ptr<KQPullDownView> pullView_;
};
