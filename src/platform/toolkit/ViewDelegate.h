#pragma once

// Told when the pointer enters or leaves a view (held weakly by the view).

#include "Event.h"

namespace toolkit {

class View;

class ViewDelegate {
public:
    virtual ~ViewDelegate() = default;
    virtual void viewMouseEntered(View &view, const Event &event) {}
    virtual void viewMouseExited(View &view, const Event &event) {}
};

} // namespace toolkit
