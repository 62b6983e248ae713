/*
 * Passes show and close requests on to one window and carries a close through to the document that
 * lists this controller.
 */
#include "WindowController.h"

#include "Document.h"
#include "Window.h"

namespace toolkit {

WindowController::WindowController(std::shared_ptr<Window> window) : window_(std::move(window)) {}

WindowController::~WindowController() = default;

void WindowController::setDocument(const std::shared_ptr<Document> &document) {
    document_ = document;
}

void WindowController::showWindow() {
    if (window_) window_->makeKeyAndOrderFront();
}

void WindowController::closeWindow() {
    if (window_ && window_->isVisible()) window_->close();
}

void WindowController::close() {
    // Closing the window or leaving the document may drop the last other owner, so `self` keeps
    // the controller alive to the end.
    auto self = std::static_pointer_cast<WindowController>(shared_from_this());
    closeWindow();
    auto doc = document();
    if (!doc || doc->isClosed()) return;
    if (doc->windowControllers().size() <= 1)
        doc->close();
    else
        doc->removeWindowController(self);
}

} // namespace toolkit
