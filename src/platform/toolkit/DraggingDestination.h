#pragma once

// What a view (or a host-wide handler) answers to drags of data over a host
// view. The host asks its host-wide destination first, then the views of the
// hit chain, innermost first, that are destinations; the first that answers an
// action other than Qt::IgnoreAction takes the drag until it leaves it.

#include "Geometry.h"

#include <Qt>

class QMimeData;
class QObject;

namespace toolkit {

struct DraggingInfo {
    const QMimeData *data = nullptr;
    foundation::Point locationInWindow; // the host view's coordinates, y up
    foundation::Point locationOnScreen; // y up
    Qt::DropActions possibleActions = Qt::IgnoreAction;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QObject *source = nullptr; // the QDrag's source inside this program, or null
};

class DraggingDestination {
public:
    virtual ~DraggingDestination() = default;
    // The action the drop would carry out; Qt::IgnoreAction refuses the drag.
    virtual Qt::DropAction draggingEntered(const DraggingInfo &info) = 0;
    virtual Qt::DropAction draggingUpdated(const DraggingInfo &info) { return draggingEntered(info); }
    virtual void draggingExited() {}
    // The drop: true when it was carried out.
    virtual bool performDragOperation(const DraggingInfo &info) = 0;
};

} // namespace toolkit
