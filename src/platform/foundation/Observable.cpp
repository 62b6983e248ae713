/*
 * Keeps observers by key and calls the matching ones on the thread that reports a change. The
 * Observable owns the registry, while a token holds it weakly and shares its entry, so either may
 * go first. Ending an observation closes the entry's gate, and didChange delivers through that
 * gate.
 */
#include "Observable.h"

#include "HandlerGate.h"

#include <mutex>
#include <vector>

namespace foundation {

struct ObservationToken::Entry {
    QString key;
    Observable::Handler handler;
    // Closed when the observation ends; the end waits for a call on another thread.
    HandlerGate gate;
};

struct ObservationToken::Registry {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;

    void remove(const std::shared_ptr<Entry> &entry) {
        std::lock_guard lock(mutex);
        std::erase(entries, entry);
    }
};

ObservationToken::ObservationToken(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry)
    : registry_(std::move(registry)), entry_(std::move(entry)) {}

ObservationToken::ObservationToken(ObservationToken &&other) noexcept
    : registry_(std::move(other.registry_)), entry_(std::move(other.entry_)) {}

ObservationToken &ObservationToken::operator=(ObservationToken &&other) noexcept {
    if (this != &other) {
        // Without this the old entry would stay in the registry, which holds its own reference to
        // it, and would still be called.
        reset();
        registry_ = std::move(other.registry_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

ObservationToken::~ObservationToken() {
    reset();
}

void ObservationToken::reset() {
    if (!entry_) return;
    // Closed first, so a delivery already under way skips the handler.
    entry_->gate.close();
    // The registry is gone when the Observable died first; closing the gate is then enough.
    if (auto registry = registry_.lock()) registry->remove(entry_);
    registry_.reset();
    entry_.reset();
}

bool ObservationToken::isActive() const {
    return entry_ && entry_->gate.isOpen() && !registry_.expired();
}

Observable::Observable() : registry_(std::make_shared<ObservationToken::Registry>()) {}

Observable::~Observable() {
    std::vector<std::shared_ptr<ObservationToken::Entry>> entries;
    {
        std::lock_guard lock(registry_->mutex);
        // The list is copied so that gates close without the mutex: closing may wait for a handler
        // that itself needs the mutex to observe or to end an observation.
        entries = registry_->entries;
    }
    for (auto &e : entries)
        e->gate.close();
}

ObservationToken Observable::observe(const QString &key, Handler handler, bool initial) {
    auto entry = std::make_shared<ObservationToken::Entry>();
    entry->key = key;
    entry->handler = std::move(handler);
    {
        std::lock_guard lock(registry_->mutex);
        registry_->entries.push_back(entry);
    }
    // The token exists before the initial call, so a handler that throws has its entry taken out
    // again.
    ObservationToken token(registry_, entry);
    if (initial && entry->handler) entry->handler(QVariant(), valueForKey(key));
    return token;
}

void Observable::didChange(const QString &key, const QVariant &oldValue, const QVariant &newValue) {
    // Delivered from a snapshot, without the lock: handlers may observe, stop
    // observing, or destroy this object.
    std::vector<std::shared_ptr<ObservationToken::Entry>> targets;
    {
        std::lock_guard lock(registry_->mutex);
        for (const auto &e : registry_->entries)
            if (e->key == key) targets.push_back(e);
    }
    // If the first handler resets the second one's token, the second entry is still in the
    // snapshot and alive, but its closed gate skips it.
    for (const auto &e : targets)
        if (e->handler) e->gate.run([&] { e->handler(oldValue, newValue); });
}

QVariant Observable::valueForKey(const QString &key) const {
    return provider_ ? provider_(key) : QVariant();
}

void Observable::setValueProvider(ValueProvider provider) {
    provider_ = std::move(provider);
}

bool Observable::hasObservers(const QString &key) const {
    std::lock_guard lock(registry_->mutex);
    // A token closes the gate before it removes the entry, so an entry found here may already have
    // ended.
    for (const auto &e : registry_->entries)
        if (e->key == key && e->gate.isOpen()) return true;
    return false;
}

} // namespace foundation
