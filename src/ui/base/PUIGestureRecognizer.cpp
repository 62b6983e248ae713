/*
 * Dispatches each routed event to the handler for its kind and fans a recognized gesture out to
 * the registered actions. Null targets and actions are turned away on registration, so sendActions
 * invokes its list without testing it. The concrete recognizers ask delegateAllowsBegin before
 * they enter the began state, and set their state before sendActions, so a target that reads the
 * recognizer sees the new state.
 */
#include "PUIGestureRecognizer.h"

#include "Event.h"
#include "Log.h"

#include <QtGlobal>

#include <algorithm>

std::optional<bool> PUIGestureRecognizer::receive(PUIGestureSelector selector, const toolkit::Event &e) {
    switch (selector) {
    case PUIGestureSelector::ScrollWheel:
        return scrollWheel(e);
    case PUIGestureSelector::Magnify:
        return magnifyWithEvent(e);
    case PUIGestureSelector::BeginGesture:
        return beginGestureWithEvent(e);
    case PUIGestureSelector::EndGesture:
        return endGestureWithEvent(e);
    case PUIGestureSelector::Swipe:
        return swipeWithEvent(e);
    }
    // Reached only by a value outside the enumeration, which counts as not responding.
    return std::nullopt;
}

void PUIGestureRecognizer::addAction(const std::shared_ptr<PUIAction> &action) {
    if (!action->targetIdentity()) {
        Q_ASSERT_X(false, "PUIGestureRecognizer", "target must not be nil");
        foundation::log(QStringLiteral("PUIGestureRecognizer: target must not be nil"));
        return;
    }
    if (!action->hasAction()) {
        Q_ASSERT_X(false, "PUIGestureRecognizer", "action must not be NULL");
        foundation::log(QStringLiteral("PUIGestureRecognizer: action must not be NULL"));
        return;
    }
    actions_.push_back(action);
}

// Matches by isEqual and not by pointer, because removeTarget builds a fresh action just to
// compare with.
void PUIGestureRecognizer::removeAction(const PUIAction &action) {
    actions_.erase(
        std::remove_if(actions_.begin(), actions_.end(), [&](const auto &a) { return a->isEqual(action); }),
        actions_.end());
}

// An action removed by an earlier one in the same round is still invoked, as the round runs over
// the copy.
void PUIGestureRecognizer::sendActions(const toolkit::Event &e) {
    auto keep = weak_from_this().lock(); // alive while its targets hear it, when shared
    const auto list = actions_;          // actions may add or remove targets
    for (const auto &a : list)
        a->invoke(*this, e);
}

// The delegate is held weakly: without one, or once it is destroyed, the answer is yes.
bool PUIGestureRecognizer::delegateAllowsBegin() {
    auto d = delegate();
    return !d || d->gestureRecognizerShouldBegin(*this);
}
