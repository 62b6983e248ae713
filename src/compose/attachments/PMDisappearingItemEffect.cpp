/*
 * Shows a picture in a borderless window of its own and fades that window out. The running list
 * owns each window until its fade completes, so the caller has nothing to keep.
 */
#include "PMDisappearingItemEffect.h"

#include "AnimatableProperty.h"
#include "Animator.h"
#include "BasicAnimation.h"
#include "ImageView.h"
#include "Window.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<std::shared_ptr<toolkit::Window>> &running() {
    // Allocated once and never freed, so no window is destroyed during static destruction at exit.
    static auto &windows = *new std::vector<std::shared_ptr<toolkit::Window>>();
    return windows;
}

} // namespace

void PMDisappearingItemEffect::play(const toolkit::ImageRef &picture, foundation::Point p) {
    if (!picture) return;
    const foundation::Size size = picture->size();
    // A 60 x 40 picture at (300, 200) gets its origin at (270, 180).
    auto window = toolkit::Window::create(
        foundation::Rect(p.x - size.width / 2, p.y - size.height / 2, size.width, size.height),
        toolkit::Window::Borderless);
    window->setCanBecomeKey(false);
    window->setHasShadow(false);
    window->setOpaque(false);
    window->setLevel(toolkit::Window::Level::Floating);
    auto view = std::make_shared<toolkit::ImageView>(foundation::Rect(0, 0, size.width, size.height));
    view->setImage(picture);
    window->rootView()->addSubview(view);
    window->orderFront();
    running().push_back(window);
    auto fade =
        toolkit::BasicAnimation::make(toolkit::AnimatableProperty::windowAlphaValue(), {0.0}, kDuration);
    std::weak_ptr<toolkit::Window> weak = window;
    fade->setCompletion([weak](bool) {
        // The locked pointer keeps the window alive between leaving the list and closing.
        auto w = weak.lock();
        if (!w) return;
        auto &all = running();
        all.erase(std::remove(all.begin(), all.end(), w), all.end());
        w->close();
    });
    toolkit::Animator::shared().addAnimation(fade, window, QStringLiteral("alphaValue"));
}

size_t PMDisappearingItemEffect::runningCount() {
    return running().size();
}
