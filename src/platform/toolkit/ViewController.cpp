/*
 * Creates a controller's view on first request and ties both into the responder chain.
 */
#include "ViewController.h"

namespace toolkit {

ViewController::ViewController(const ViewController &other)
    : Responder(other), foundation::Coding(other), parent_(other.parent_) {
    // The copy keeps the parent but not the original's explicit next responder.
    nextResponder_.reset();
}

ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) view_ = std::make_shared<View>();
        view_->setNextResponder(std::static_pointer_cast<Responder>(shared_from_this()));
        // view_ is already set, so an override may call view() without loading again.
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(const std::shared_ptr<View> &view) {
    view_ = view;
    // Without a shared owner yet, as in a constructor, shared_from_this() would throw; view()
    // links only views it loads itself.
    if (view_ && !weak_from_this().expired())
        view_->setNextResponder(std::static_pointer_cast<Responder>(shared_from_this()));
}

void ViewController::loadView() {
    if (!view_) view_ = std::make_shared<View>();
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
    if (auto n = nextResponder_.lock()) return n;
    return view_ ? view_->superview() : nullptr;
}

std::shared_ptr<ViewController> ViewController::copy() const {
    return std::make_shared<ViewController>(*this);
}

} // namespace toolkit
