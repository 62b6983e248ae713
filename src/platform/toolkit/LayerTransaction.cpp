/*
 * Counts nested transactions in gDepth while the changes run with view animation turned off, so
 * isActive() stays true until the outermost one ends.
 */
#include "LayerTransaction.h"

#include "ViewAnimation.h"

namespace toolkit {

namespace {
int gDepth = 0;
}

void LayerTransaction::perform(const std::function<void()> &changes) {
    ++gDepth;
    ViewAnimation::performWithoutAnimation(changes);
    --gDepth;
}

bool LayerTransaction::isActive() {
    return gDepth > 0;
}

} // namespace toolkit
