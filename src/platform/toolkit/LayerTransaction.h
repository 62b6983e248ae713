#pragma once

// Groups layer and view changes that must apply at once, without animation,
// even inside a view animation block: LayerTransaction::perform([&] { ... }).
// Changes always apply immediately in this toolkit; the transaction only keeps
// an enclosing view animation from animating them, and composes once after.

#include <functional>

namespace toolkit {

class LayerTransaction {
public:
    static void perform(const std::function<void()> &changes);
    static bool isActive();
};

} // namespace toolkit
