#pragma once

// The invisible spacer before each section of a grouped table; its frame
// height is the gap.

#include "PUIView.h"

class PMGroupedHeaderView : public PUIView {
public:
    using PUIView::PUIView;
};
