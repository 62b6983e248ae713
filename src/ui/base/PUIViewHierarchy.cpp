/*
 * Climbs two chains in turn: next responders from a view to a controller, then parent controllers
 * from there to a column. Either walk answers null when its links run out, so callers must test
 * the result.
 */
#include "PUIViewHierarchy.h"

#include "PUIColumnContainer.h"

std::shared_ptr<toolkit::ViewController>
PUIViewHierarchy::firstAvailableViewController(const toolkit::View &view) {
    auto next = view.nextResponder();
    while (next) {
        if (auto controller = std::dynamic_pointer_cast<toolkit::ViewController>(next)) return controller;
        auto v = std::dynamic_pointer_cast<toolkit::View>(next);
        if (!v) return nullptr;
        next = v->nextResponder();
    }
    return nullptr;
}

std::shared_ptr<PUIColumnContainer> PUIViewHierarchy::columnViewController(const toolkit::View &view) {
    for (auto c = firstAvailableViewController(view); c; c = c->parentViewController())
        if (auto column = std::dynamic_pointer_cast<PUIColumnContainer>(c)) return column;
    return nullptr;
}
