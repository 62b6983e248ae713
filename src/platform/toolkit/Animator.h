#pragma once

// The animation engine: keyed animations of object properties, stepped on the
// foundation clock on the main thread.
//
// Frames: while animations run, a 60 Hz QTimer calls tick(), which steps every
// animation to Clock::current().now(). Tests install a VirtualClock, advance it
// and call Animator::shared().tick() to see the exact frame of that time.
//
// Adding an animation under a key the target already animates replaces the old
// one, whose completion runs with finished = false. Completions run after the
// animation has written its last value.

#include "Animation.h"

#include <QString>

#include <memory>
#include <vector>

class QTimer;

namespace toolkit {

class Animator {
public:
    static Animator &shared();
    static constexpr double kFrameInterval = 1.0 / 60.0;

    void addAnimation(const std::shared_ptr<Animation> &animation, const foundation::ObjectRef &target,
                      const QString &key);
    std::shared_ptr<Animation> animation(const foundation::Object *target, const QString &key) const;
    std::vector<QString> animationKeys(const foundation::Object *target) const;
    // Stops the animation where it is; its completion runs unfinished.
    void removeAnimation(const foundation::Object *target, const QString &key);
    void removeAllAnimations(const foundation::Object *target);

    // Steps every animation to the clock's current time.
    void tick();
    size_t runningCount() const { return entries_.size(); }

private:
    Animator();
    struct Entry {
        const foundation::Object *target;
        std::weak_ptr<foundation::Object> weakTarget;
        QString key;
        std::shared_ptr<Animation> animation;
    };
    void ensureTimer();
    std::vector<Entry> entries_;
    QTimer *timer_ = nullptr; // owned by the application object
    bool ticking_ = false;
};

} // namespace toolkit
