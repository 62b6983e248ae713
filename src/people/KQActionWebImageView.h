#pragma once

// A web picture that sends its action to its target when the mouse goes up on
// it, wherever the release is, with itself as the argument. Main thread only.

#include "KQWebImageView.h"

#include <functional>
#include <memory>

class KQActionWebImageView : public KQWebImageView {
public:
    using Action = std::function<void(foundation::Object &target, KQActionWebImageView &sender)>;

    explicit KQActionWebImageView(const foundation::Rect &frame = foundation::Rect());

    std::shared_ptr<foundation::Object> target() const { return target_.lock(); }
    void setTarget(const std::weak_ptr<foundation::Object> &target) { target_ = target; }
    const Action &action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }

    // Sends the action; the base handling does not run.
    void mouseUp(const toolkit::Event &e) override;

private:
    std::weak_ptr<foundation::Object> target_;
    Action action_;
};
