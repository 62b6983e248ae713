/*
 * Lets the base class handle a press first, then passes it to the window's controller, or drops it
 * if either is gone.
 */
#include "KQComposeBackgroundView.h"

#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"

KQComposeBackgroundView::KQComposeBackgroundView(const foundation::Rect &frame,
                                                 std::weak_ptr<KQComposeWindow> window)
    : View(frame), window_(std::move(window)) {}

void KQComposeBackgroundView::mouseDown(const toolkit::Event &e) {
    View::mouseDown(e);
    if (auto w = window_.lock())
        if (auto c = w->controller()) c->backgroundMouseDown(e);
}
