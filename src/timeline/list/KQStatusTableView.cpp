#include "KQStatusTableView.h"

KQStatusTableView::KQStatusTableView(const foundation::Rect &frame, int style)
    : KQPullToRefreshTableView(frame, style), textRenderer_(PUIAttributedTextRenderer::create()) {}

KQStatusTableView::~KQStatusTableView() = default;
