#include "NotificationCenter.h"

#include "HandlerGate.h"

#include <mutex>
#include <vector>

namespace foundation {

namespace {
struct Registration {
    uint64_t id;
    QString name;
    const Object *sender; // identity only, never dereferenced
    std::weak_ptr<Object> senderLife;
    const void *owner;
    std::shared_ptr<const NotificationCenter::Handler> handler;
    // Closed on removal: a delivery already under way skips this observer, and
    // the removal waits for the handler where another thread is running it.
    std::shared_ptr<HandlerGate> gate;

    bool matches(const QString &n, const Object *object) const {
        if (!name.isEmpty() && name != n) return false;
        if (!sender) return true;
        // A dead sender's address may be reused by another object.
        return sender == object && !senderLife.expired();
    }
};
} // namespace

struct NotificationCenter::Impl {
    std::mutex mutex;
    std::vector<Registration> registrations;
    uint64_t nextId = 1;

    // Outside the lock: a handler being waited for may post, add or remove.
    static void close(const std::vector<Registration> &removed) {
        for (const Registration &r : removed)
            r.gate->close();
    }

    uint64_t add(const QString &name, const ObjectRef &sender, Handler handler, const void *owner) {
        std::lock_guard lock(mutex);
        const uint64_t id = nextId++;
        registrations.push_back(Registration{id, name, sender.get(), sender, owner,
                                             std::make_shared<const Handler>(std::move(handler)),
                                             std::make_shared<HandlerGate>()});
        return id;
    }
};

NotificationCenter::NotificationCenter() : impl_(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter &NotificationCenter::defaultCenter() {
    // In a shared_ptr, as tokens hold their centre weakly; never destroyed, since
    // any thread may post while the program exits.
    static const auto &center =
        *new std::shared_ptr<NotificationCenter>(std::make_shared<NotificationCenter>());
    return *center;
}

ObserverToken NotificationCenter::addObserver(const QString &name, const ObjectRef &sender, Handler handler,
                                              const void *owner) {
    const uint64_t id = impl_->add(name, sender, std::move(handler), owner);
    return ObserverToken(weak_from_this(), id);
}

void NotificationCenter::addObserverForOwner(const void *owner, const QString &name, const ObjectRef &sender,
                                             Handler handler) {
    impl_->add(name, sender, std::move(handler), owner);
}

void NotificationCenter::removeObserver(const void *owner) {
    if (!owner) return;
    std::vector<Registration> removed; // handlers are released outside the lock
    {
        std::lock_guard lock(impl_->mutex);
        auto &regs = impl_->registrations;
        for (auto it = regs.begin(); it != regs.end();) {
            if (it->owner == owner) {
                removed.push_back(std::move(*it));
                it = regs.erase(it);
            } else {
                ++it;
            }
        }
    }
    Impl::close(removed);
}

void NotificationCenter::remove(uint64_t id) {
    std::vector<Registration> removed;
    {
        std::lock_guard lock(impl_->mutex);
        auto &regs = impl_->registrations;
        for (auto it = regs.begin(); it != regs.end(); ++it) {
            if (it->id == id) {
                removed.push_back(std::move(*it));
                regs.erase(it);
                break;
            }
        }
    }
    Impl::close(removed);
}

void NotificationCenter::post(const QString &name, const ObjectRef &object, const QVariantMap &userInfo) {
    struct Target {
        std::shared_ptr<const Handler> handler;
        std::shared_ptr<HandlerGate> gate;
    };
    // Observers are chosen when the post begins; the lock is not held while
    // they run, so they may post, add and remove freely.
    std::vector<Target> targets;
    {
        std::lock_guard lock(impl_->mutex);
        for (const Registration &r : impl_->registrations)
            if (r.matches(name, object.get())) targets.push_back(Target{r.handler, r.gate});
    }
    if (targets.empty()) return;
    const Notification n{name, object, userInfo};
    for (const Target &t : targets)
        if (*t.handler) t.gate->run([&] { (*t.handler)(n); });
}

ObserverToken::ObserverToken(ObserverToken &&other) noexcept
    : center_(std::move(other.center_)), id_(std::exchange(other.id_, 0)) {}

ObserverToken &ObserverToken::operator=(ObserverToken &&other) noexcept {
    if (this != &other) {
        reset();
        center_ = std::move(other.center_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

ObserverToken::~ObserverToken() {
    reset();
}

void ObserverToken::reset() {
    if (id_ == 0) return;
    const uint64_t id = std::exchange(id_, 0);
    if (auto center = center_.lock()) center->remove(id);
    center_.reset();
}

} // namespace foundation
