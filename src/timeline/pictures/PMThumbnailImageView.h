#pragma once

// The tile class the status picture grid makes.

#include "KQThumbPicView.h"

class PMThumbnailImageView : public KQThumbPicView {
public:
    using KQThumbPicView::KQThumbPicView;
};
