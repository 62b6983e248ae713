#pragma once

// A controller of one view, made lazily by view(): loadView, then the view's next
// responder becomes the controller, then viewDidLoad. The controller's own next
// responder is its view's superview. Copies and archives keep no view.

#include "KeyedArchiver.h"
#include "Responder.h"
#include "View.h"

#include <memory>

namespace toolkit {

class ViewController : public Responder, public foundation::Coding {
public:
    ViewController() = default;
    ViewController(const ViewController &other);
    ~ViewController() override;

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(const std::shared_ptr<View> &view);
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    virtual void setParentViewController(const std::shared_ptr<ViewController> &parent) { parent_ = parent; }

    // Makes the view; the base makes a plain view with a zero frame.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}

    std::shared_ptr<Responder> nextResponder() const override;

    // A copy without a view (subclasses copy their own fields).
    virtual std::shared_ptr<ViewController> copy() const;
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override {}
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override {
        return self;
    }

private:
    std::shared_ptr<View> view_;
    std::weak_ptr<ViewController> parent_;
};

} // namespace toolkit
