/*
 * Keeps the list of running animations and steps them from a timer that starts with the first
 * entry and stops at the tick that finds none left. An entry leaves the list before its completion
 * runs, so a completion may add or remove animations itself.
 */
#include "Animator.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QTimer>

namespace toolkit {

Animator &Animator::shared() {
    // Allocated once and never destroyed, so it stays usable while other static objects are torn
    // down.
    static Animator &a = *new Animator;
    return a;
}

Animator::Animator() = default;

// Does nothing without an application object; entries added before one exists wait for a direct
// tick() or for a later addAnimation().
void Animator::ensureTimer() {
    if (!timer_ && QCoreApplication::instance()) {
        timer_ = new QTimer(QCoreApplication::instance());
        timer_->setInterval(int(kFrameInterval * 1000));
        QObject::connect(timer_, &QTimer::timeout, [this] { tick(); });
    }
    if (timer_ && !timer_->isActive() && !entries_.empty()) timer_->start();
}

void Animator::addAnimation(const std::shared_ptr<Animation> &animation, const foundation::ObjectRef &target,
                            const QString &key) {
    if (!animation || !target) return;
    // Removed before start(), so a start value read from the target is the one the old animation,
    // and its completion, left behind.
    removeAnimation(target.get(), key);
    animation->start(*target, foundation::Clock::current().now());
    entries_.push_back({target.get(), target, key, animation});
    ensureTimer();
}

std::shared_ptr<Animation> Animator::animation(const foundation::Object *target, const QString &key) const {
    for (const auto &e : entries_)
        if (e.target == target && e.key == key) return e.animation;
    return nullptr;
}

std::vector<QString> Animator::animationKeys(const foundation::Object *target) const {
    std::vector<QString> keys;
    for (const auto &e : entries_)
        if (e.target == target) keys.push_back(e.key);
    return keys;
}

void Animator::removeAnimation(const foundation::Object *target, const QString &key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->target == target && it->key == key) {
            // A copy, because erase() destroys the entry and the completion still needs the
            // animation.
            auto anim = it->animation;
            entries_.erase(it);
            if (anim->completion()) anim->completion()(false);
            return;
        }
    }
}

void Animator::removeAllAnimations(const foundation::Object *target) {
    // Collected first and completed afterwards: a completion that changes entries_ would
    // invalidate the iterator of the loop.
    std::vector<std::shared_ptr<Animation>> removed;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->target == target) {
            removed.push_back(it->animation);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto &a : removed)
        if (a->completion()) a->completion()(false);
}

void Animator::tick() {
    // A completion may lead back here, for example through a nested event loop; the inner call
    // returns at once.
    if (ticking_) return;
    ticking_ = true;
    const double now = foundation::Clock::current().now();
    // Step a snapshot: completions may add or remove animations.
    std::vector<Entry> snapshot = entries_;
    std::vector<std::shared_ptr<Animation>> finished, orphaned;
    for (auto &e : snapshot) {
        auto target = e.weakTarget.lock();
        if (!target) {
            orphaned.push_back(e.animation);
            continue;
        }
        if (e.animation->step(*target, now)) finished.push_back(e.animation);
    }
    // Answers whether the animation was still listed, and takes it out. If an earlier completion
    // in this tick removed it, its own completion has already run with false and must not run
    // again.
    auto gone = [&](const std::shared_ptr<Animation> &a) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->animation == a) {
                entries_.erase(it);
                return true;
            }
        return false;
    };
    for (auto &a : orphaned)
        if (gone(a) && a->completion()) a->completion()(false);
    for (auto &a : finished)
        if (gone(a) && a->completion()) a->completion()(true);
    if (entries_.empty() && timer_) timer_->stop();
    ticking_ = false;
}

} // namespace toolkit
