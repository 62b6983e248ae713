#pragma once

// The table of a status list: the pull-to-refresh table with the one text
// renderer that measures every row's text (main thread only).

#include "KQPullToRefreshTableView.h"
#include "PUIAttributedTextRenderer.h"

class KQStatusTableView : public KQPullToRefreshTableView {
public:
    explicit KQStatusTableView(const foundation::Rect &frame = foundation::Rect(), int style = 0);
    ~KQStatusTableView() override;

    const PUIAttributedTextRendererRef &textRenderer() const { return textRenderer_; }

private:
    PUIAttributedTextRendererRef textRenderer_;
};
