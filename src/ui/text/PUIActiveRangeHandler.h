#pragma once

// What a screen implements to act on a click on a link, mention or topic of
// status text: it reads the clicked text of the renderer's string in the range
// and its flavour. Called on the main thread, once per click, on one controller.

#include "ActiveRange.h"

#include <memory>

class PUIAttributedTextRenderer;

class PUIActiveRangeHandler {
public:
    virtual ~PUIActiveRangeHandler() = default;
    virtual void textRendererDidClickActiveRange(PUIAttributedTextRenderer &renderer,
                                                 const std::shared_ptr<toolkit::ActiveRange> &range) = 0;
};
