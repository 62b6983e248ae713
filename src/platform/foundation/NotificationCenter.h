#pragma once

// Named notifications delivered synchronously on the posting thread. Observers
// are registered with a name (or all names) and a sender (or any sender),
// compared by identity; registrations are released by their token. A removal
// returns only once no other thread is running the observer's handler, so a
// handler may capture a raw `this` that its owner removes in its destructor (a
// handler run off the main thread must then never wait for the main thread).

#include "Object.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace foundation {

struct Notification {
    QString name;
    ObjectRef object;     // the sender, may be null
    QVariantMap userInfo; // objects travel as ObjectRef in QVariant (toVariant)
};

class NotificationCenter;

// Removing the registration when the token goes away. Movable, not copyable.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken &&) noexcept;
    ObserverToken &operator=(ObserverToken &&) noexcept;
    ObserverToken(const ObserverToken &) = delete;
    ObserverToken &operator=(const ObserverToken &) = delete;
    ~ObserverToken();
    void reset();
    bool isActive() const { return id_ != 0; }

private:
    friend class NotificationCenter;
    ObserverToken(std::weak_ptr<NotificationCenter> c, uint64_t id) : center_(std::move(c)), id_(id) {}
    std::weak_ptr<NotificationCenter> center_;
    uint64_t id_ = 0;
};

class NotificationCenter : public std::enable_shared_from_this<NotificationCenter> {
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    // An empty name observes every name; a null sender observes every sender.
    // `owner` groups registrations for removeObserver(owner); it is compared by
    // address and never dereferenced.
    [[nodiscard]] ObserverToken addObserver(const QString &name, const ObjectRef &sender, Handler handler,
                                            const void *owner = nullptr);
    // Registration that lives until removeObserver(owner) (no token).
    void addObserverForOwner(const void *owner, const QString &name, const ObjectRef &sender,
                             Handler handler);
    void removeObserver(const void *owner);

    void post(const QString &name, const ObjectRef &object = nullptr, const QVariantMap &userInfo = {});
    void post(const Notification &n) { post(n.name, n.object, n.userInfo); }

    struct Impl;
    NotificationCenter();
    ~NotificationCenter();

private:
    friend class ObserverToken;
    void remove(uint64_t id);
    std::unique_ptr<Impl> impl_;
};

} // namespace foundation
