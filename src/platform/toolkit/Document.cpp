/*
 * Keeps the list of window controllers and their links back to the document in step, and takes
 * both apart on close. The back links outlast the closing of the windows and are cleared on a
 * later main-queue turn.
 */
#include "Document.h"

#include "Dispatch.h"
#include "DocumentController.h"
#include "WindowController.h"

#include <algorithm>

namespace toolkit {

Document::~Document() = default;

void Document::addWindowController(const std::shared_ptr<WindowController> &controller) {
    if (!controller || std::find(controllers_.begin(), controllers_.end(), controller) != controllers_.end())
        return;
    controllers_.push_back(controller);
    // shared_from_this needs a shared_ptr owner, so this cannot be called from a constructor.
    controller->setDocument(std::static_pointer_cast<Document>(shared_from_this()));
}

void Document::removeWindowController(const std::shared_ptr<WindowController> &controller) {
    auto it = std::find(controllers_.begin(), controllers_.end(), controller);
    if (it == controllers_.end()) return;
    // The argument may refer to the very element being erased; this copy stays valid for the call
    // below.
    auto kept = *it;
    controllers_.erase(it);
    kept->setDocument(nullptr);
}

void Document::showWindows() {
    for (const auto &c : std::vector(controllers_))
        c->showWindow();
}

void Document::canClose(std::function<void(bool)> done) {
    if (done) done(true);
}

void Document::close() {
    if (closed_) return;
    // Set first, so a nested close call made while the windows close returns at once.
    closed_ = true;
    auto self = std::static_pointer_cast<Document>(shared_from_this());
    auto controllers = std::move(controllers_);
    controllers_.clear();
    for (const auto &c : controllers)
        c->closeWindow();
    DocumentController::sharedDocumentController().removeDocument(self);
    // The last references go on a later turn, never inside the caller's handler.
    foundation::dispatch::mainAsync([self, controllers]() mutable {
        for (const auto &c : controllers)
            c->setDocument(nullptr);
        controllers.clear();
        self.reset();
    });
}

} // namespace toolkit
