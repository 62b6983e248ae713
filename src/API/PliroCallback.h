#pragma once

// The one-shot delivery of every service call's outcome: fires at most once, on
// the main thread, with the result or a PliroRequestError in its place.

#include "Object.h"

#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>

class PliroCallback;
using PliroCallbackRef = std::shared_ptr<PliroCallback>;

class PliroCallback : public foundation::Object {
  public:
    using Block = std::function<void(const foundation::ObjectRef &result, const foundation::ObjectRef &info)>;

    // A target's operation: a member function taking (result, info). The target is
    // kept alive until the callback fires or is dissociated.
    template <class T>
    static PliroCallbackRef callbackWithTarget(std::shared_ptr<T> target,
                                               void (T::*op)(const foundation::ObjectRef &,
                                                             const foundation::ObjectRef &),
                                               const QString &selectorName, foundation::ObjectRef info) {
        auto cb = std::make_shared<PliroCallback>();
        if constexpr (std::is_base_of_v<foundation::Object, T>) {
            if (target) cb->targetDescription_ = target->description();
        } else if (target) {
            cb->targetDescription_ = QStringLiteral("<%1: %2>")
                                         .arg(QString::fromLatin1(typeid(T).name()))
                                         .arg(quintptr(target.get()), 0, 16);
        }
        cb->target_ = target;
        cb->selector_ = selectorName;
        cb->info_ = std::move(info);
        T *raw = target.get();
        cb->targetCall_ = [raw, op](const foundation::ObjectRef &r, const foundation::ObjectRef &i) {
            (raw->*op)(r, i);
        };
        return cb;
    }
    static PliroCallbackRef callbackWithBlock(Block block, foundation::ObjectRef info);

    void invoke(const foundation::ObjectRef &result);
    void dissociateTarget();

    std::shared_ptr<void> target() const { return target_; }
    QString selector() const { return selector_; }
    foundation::ObjectRef info() const { return info_; }
    const Block &block() const { return block_; }
    QString description() const override;

  private:
    std::shared_ptr<void> target_;
    QString targetDescription_; // taken when made: the target is gone once fired
    QString selector_;
    foundation::ObjectRef info_;
    Block block_;
    Block targetCall_;
};

// The two nameless constructor functions.
template <class T>
PliroCallbackRef PliroCallbackForTarget(std::shared_ptr<T> target,
                                        void (T::*op)(const foundation::ObjectRef &,
                                                      const foundation::ObjectRef &),
                                        const QString &selectorName, foundation::ObjectRef info = nullptr) {
    return PliroCallback::callbackWithTarget(std::move(target), op, selectorName, std::move(info));
}
PliroCallbackRef PliroCallbackForBlock(PliroCallback::Block block, foundation::ObjectRef info = nullptr);

// Shorthand at call sites: PLIRO_CALLBACK(self, &Class::op, info)
#define PLIRO_CALLBACK(target, op, info) PliroCallbackForTarget((target), (op), QStringLiteral(#op), (info))
