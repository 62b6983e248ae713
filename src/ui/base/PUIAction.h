#pragma once

// One target/action pair of a gesture recognizer. The target is held weakly and
// the action is a pointer to a member function, so that two pairs can be
// compared (removeTarget removes every equal pair): equal when they are the same
// object, or of the same kind with the identical target and member.

#include "Object.h"

#include <memory>
#include <typeinfo>

namespace toolkit {
class Event;
}

class PUIGestureRecognizer;

class PUIAction : public foundation::Object {
public:
    // A recognizer argument of another class than the sending recognizer's skips the call.
    template <class T, class R> using Member = void (T::*)(R &recognizer, const toolkit::Event &event);

    template <class T, class R>
    PUIAction(const std::weak_ptr<T> &target, Member<T, R> action)
        : target_(target), identity_(target.lock().get()),
          invoker_(action ? std::make_shared<MemberInvoker<T, R>>(action) : nullptr) {
        static_assert(std::is_base_of_v<PUIGestureRecognizer, R>, "the action takes a recognizer");
    }

    // The target while it lives.
    std::shared_ptr<void> target() const { return target_.lock(); }
    const void *targetIdentity() const { return identity_; }
    bool hasAction() const { return invoker_ != nullptr; }

    bool isEqual(const PUIAction &other) const;
    // Sends the action to the target when it still lives.
    void invoke(PUIGestureRecognizer &recognizer, const toolkit::Event &event) const;

private:
    struct Invoker {
        virtual ~Invoker() = default;
        virtual void call(void *target, PUIGestureRecognizer &r, const toolkit::Event &e) const = 0;
        virtual bool same(const Invoker &other) const = 0;
    };
    template <class T, class R> struct MemberInvoker final : Invoker {
        explicit MemberInvoker(Member<T, R> m) : member(m) {}
        Member<T, R> member;
        void call(void *target, PUIGestureRecognizer &r, const toolkit::Event &e) const override {
            if (auto *typed = dynamic_cast<R *>(&r)) (static_cast<T *>(target)->*member)(*typed, e);
        }
        bool same(const Invoker &other) const override {
            auto *o = dynamic_cast<const MemberInvoker *>(&other);
            return o && o->member == member;
        }
    };

    std::weak_ptr<void> target_;
    const void *identity_;
    std::shared_ptr<const Invoker> invoker_;
};
