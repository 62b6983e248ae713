#include "KQMasterViewController.h"

// None of these runs PUIViewController's own: a container neither takes the
// first responder when shown nor resigns it when going.

void KQMasterViewController::viewWillAppear(bool animated) {
    for (const auto &c : visibleViewControllers())
        if (c) c->viewWillAppear(animated);
}

void KQMasterViewController::viewDidAppear(bool animated) {
    viewDidAlreadyAppear_ = true;
    for (const auto &c : visibleViewControllers())
        if (c) c->viewDidAppear(animated);
}

void KQMasterViewController::viewWillDisappear(bool animated) {
    for (const auto &c : visibleViewControllers())
        if (c) c->viewWillDisappear(animated);
}

void KQMasterViewController::relayout() {
    for (const auto &c : visibleViewControllers())
        if (c) c->relayout();
}
