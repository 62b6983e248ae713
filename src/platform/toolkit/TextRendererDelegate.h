#pragma once

// What a text renderer asks of its owner (held weakly): the clickable ranges,
// what a click on a range or an attachment means, how attachments draw, and the
// context menu of an attachment (which the toolkit then shows).

#include "ActiveRange.h"
#include "Event.h"
#include "TextAttachment.h"

#include <memory>
#include <vector>

class QMenu;

namespace toolkit {

class DrawingContext;
class TextRenderer;

class TextRendererDelegate {
public:
    virtual ~TextRendererDelegate() = default;
    virtual std::vector<std::shared_ptr<ActiveRange>> activeRangesForTextRenderer(TextRenderer &renderer) {
        return {};
    }
    virtual void textRendererDidClickActiveRange(TextRenderer &renderer,
                                                 const std::shared_ptr<ActiveRange> &range) {}
    // Draws the attachment in its derived frame (the view's coordinates); may run on a drawing queue.
    virtual void textRendererRenderTextAttachmentHighlightedInContext(TextRenderer &renderer,
                                                                      const TextAttachmentRef &attachment,
                                                                      bool highlighted, DrawingContext &ctx) {
    }
    virtual void textRendererDidClickTextAttachment(TextRenderer &renderer,
                                                    const TextAttachmentRef &attachment) {}
    virtual std::shared_ptr<QMenu>
    textRendererContextMenuForTextAttachmentEvent(TextRenderer &renderer, const TextAttachmentRef &attachment,
                                                  const Event &event) {
        return nullptr;
    }
};

} // namespace toolkit
