/*
 * Holds the recognizers of a view and gives them the first chance at its trackpad events. The view
 * shares ownership of its recognizers while each points back weakly, so the two form no cycle.
 * Events that no recognizer handles go on to the toolkit's own handling, except scrolls and
 * swipes, which climb to the superview.
 */
#include "PUIView.h"

#include "PUIViewAdditions.h"

#include <algorithm>

PUIView::PUIView(const foundation::Rect &frame) : toolkit::View(frame) {}

void PUIView::addGestureRecognizer(const std::shared_ptr<PUIGestureRecognizer> &recognizer) {
    // Null and a recognizer already held are ignored, so the list has no duplicates.
    if (!recognizer || std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end())
        return;
    // Must come before setView below, because removal from the old view clears the recognizer's
    // view.
    if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer);
    recognizers_.push_back(recognizer);
    recognizer->setView(std::static_pointer_cast<PUIView>(sharedView()));
}

void PUIView::removeGestureRecognizer(const std::shared_ptr<PUIGestureRecognizer> &recognizer) {
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end()) return;
    recognizer->setView({});
    recognizers_.erase(it);
}

void PUIView::setGestureRecognizers(const std::vector<std::shared_ptr<PUIGestureRecognizer>> &recognizers) {
    // Runs over a copy, because each removal erases from recognizers_. A recognizer in both the
    // old and the new list is detached and then attached again.
    const auto held = recognizers_;
    for (const auto &r : held)
        removeGestureRecognizer(r);
    for (const auto &r : recognizers)
        addGestureRecognizer(r);
}

void PUIView::beginGestureWithEvent(const toolkit::Event &e) {
    if (!PUIViewAdditions::recognizeEvent(*this, e, PUIGestureSelector::BeginGesture))
        toolkit::View::beginGestureWithEvent(e);
}

void PUIView::endGestureWithEvent(const toolkit::Event &e) {
    if (!PUIViewAdditions::recognizeEvent(*this, e, PUIGestureSelector::EndGesture))
        toolkit::View::endGestureWithEvent(e);
}

void PUIView::magnifyWithEvent(const toolkit::Event &e) {
    if (!PUIViewAdditions::recognizeEvent(*this, e, PUIGestureSelector::Magnify))
        toolkit::View::magnifyWithEvent(e);
}

void PUIView::scrollWheel(const toolkit::Event &e) {
    if (PUIViewAdditions::recognizeEvent(*this, e, PUIGestureSelector::ScrollWheel)) return;
    // At the top of the tree, with no superview, the scroll is dropped.
    if (auto s = superview()) s->scrollWheel(e);
}

void PUIView::swipeWithEvent(const toolkit::Event &e) {
    // The climb to the superview happens inside this call, so nothing is left to do here.
    PUIViewAdditions::swipeWithEvent(*this, e);
}
