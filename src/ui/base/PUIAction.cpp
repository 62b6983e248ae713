#include "PUIAction.h"

#include "Event.h"
#include "PUIGestureRecognizer.h"

bool PUIAction::isEqual(const PUIAction &other) const {
    if (this == &other) return true;
    if (typeid(*this) != typeid(other) || identity_ != other.identity_) return false;
    if (!invoker_ || !other.invoker_) return invoker_ == other.invoker_;
    return invoker_->same(*other.invoker_);
}

void PUIAction::invoke(PUIGestureRecognizer &recognizer, const toolkit::Event &event) const {
    if (!invoker_) return;
    auto keep = target_.lock();
    if (keep) invoker_->call(keep.get(), recognizer, event);
}
