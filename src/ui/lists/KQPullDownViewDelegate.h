#pragma once

class KQPullDownView;

// Told when the user lets go of a list pulled past the threshold; the receiver
// loads newer rows and then sends finishedLoadingNewer to the table.
class KQPullDownViewDelegate {
public:
    virtual ~KQPullDownViewDelegate() = default;
    // Whether pullToRefreshViewShouldRefresh is answered (an optional operation).
    virtual bool respondsToPullToRefreshViewShouldRefresh() const { return true; }
    virtual void pullToRefreshViewShouldRefresh(KQPullDownView &view) {}
};
