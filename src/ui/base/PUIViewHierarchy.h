#pragma once

// Walks from any toolkit view up to its controller and its column.

#include "View.h"
#include "ViewController.h"

#include <memory>

class PUIColumnContainer;

class PUIViewHierarchy {
public:
    // The first view controller met following next-responder links from the view
    // (the view itself is not tested); a responder that is neither a view nor a
    // controller ends the walk with null.
    static std::shared_ptr<toolkit::ViewController> firstAvailableViewController(const toolkit::View &view);
    // The nearest column from that controller (tested first) up its parents.
    static std::shared_ptr<PUIColumnContainer> columnViewController(const toolkit::View &view);
    // The nearest strict ancestor of class T.
    template <class T> static std::shared_ptr<T> closestSuperViewOfClass(const toolkit::View &view) {
        return view.closestSuperviewOfClass<T>();
    }
};
