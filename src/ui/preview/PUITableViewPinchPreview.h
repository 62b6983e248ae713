#pragma once

// What the screen of a table tells the pinch preview: whether a row may open,
// a stable identifier of its content, where that content's row is now, and the
// screen to preview. Implemented by the contents controller.

#include "Geometry.h"
#include "Object.h"

#include <memory>

namespace toolkit {
class TableViewCell;
}

class PUITableViewPinchPreviewController;
class PUIViewController;

class PUITableViewPinchPreview {
public:
    virtual ~PUITableViewPinchPreview() = default;

    // Asked before a pinch on the cell begins.
    virtual bool
    pinchPreviewControllerWillStartPreviewForCell(PUITableViewPinchPreviewController &controller,
                                                  const std::shared_ptr<toolkit::TableViewCell> &cell) = 0;
    // Finds the row again after the table changed.
    virtual foundation::ObjectRef
    pinchPreviewControllerUniqueIdentifierForCell(PUITableViewPinchPreviewController &controller,
                                                  const std::shared_ptr<toolkit::TableViewCell> &cell) = 0;
    // The row in the table's content coordinates; empty when no row shows that
    // content.
    virtual foundation::Rect
    pinchPreviewControllerFrameOfCellWithUniqueIdentifier(PUITableViewPinchPreviewController &controller,
                                                          const foundation::ObjectRef &identifier) = 0;
    // The screen to show; null for a preview without one. Asked each time the
    // views are built.
    virtual std::shared_ptr<PUIViewController>
    pinchPreviewControllerViewControllerForCell(PUITableViewPinchPreviewController &controller,
                                                const std::shared_ptr<toolkit::TableViewCell> &cell) = 0;
};
