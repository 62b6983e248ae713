#pragma once

// The table of a status list: the pull-to-refresh table with the one text
// renderer that measures every row's text (main thread only). It ends the
// rows' hover state when the pointer leaves the table itself (in window
// coordinates: left of its left edge + 2, right of its right edge - 10, below
// or above it); moving between rows does not.

#include "KQPullToRefreshTableView.h"
#include "PUIAttributedTextRenderer.h"

#include <functional>

class KQStatusTableView : public KQPullToRefreshTableView {
public:
    explicit KQStatusTableView(const foundation::Rect &frame = foundation::Rect(), int style = 0);
    ~KQStatusTableView() override;

    const PUIAttributedTextRendererRef &textRenderer() const { return textRenderer_; }
    void setTextRenderer(const PUIAttributedTextRendererRef &renderer) { textRenderer_ = renderer; }

    // Run before every reload, ahead of the first question to the data source.
    void setWillReloadHandler(std::function<void()> handler) { willReload_ = std::move(handler); }

    // Whether a point in window coordinates lies outside the table by the hover rule.
    bool pointEndsHover(foundation::Point windowPoint) const;

    void reloadData() override;
    void reloadDataMaintainingVisibleIndexPath(const toolkit::IndexPath &indexPath,
                                               double relativeOffset) override;
    void layoutSubviews() override;
    void mouseExitedFromSubview(const toolkit::Event &e, toolkit::View &subview) override;

private:
    void willReload();

    bool inLayout_ = false; // a re-measure for a new width keeps the rows' copy
    PUIAttributedTextRendererRef textRenderer_;
    std::function<void()> willReload_;
};
