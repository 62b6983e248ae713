#include "Scheduler.h"

#include "Clock.h"
#include "Dispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>

namespace foundation {

namespace {
// A long wait is cut into pieces so that a changed clock is noticed.
constexpr double kMaxWaitSeconds = 3600.0;

bool isVirtual(const Clock &clock) {
    return dynamic_cast<const VirtualClock *>(&clock) != nullptr;
}

// Owned by the application object; rebuilt if a new application is made.
QPointer<QTimer> gWakeTimer;
} // namespace

Scheduler &Scheduler::shared() {
    static Scheduler &s = *new Scheduler;
    return s;
}

uint64_t Scheduler::add(double due, Fire fire) {
    if (std::isnan(due)) due = Clock::current().now(); // NaN would break the ordering of the schedule
    uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextSeq_++;
        entries_.emplace(std::make_pair(due, id), std::move(fire));
        dueById_.emplace(id, due);
    }
    rearmSoon();
    return id;
}

void Scheduler::remove(uint64_t id) {
    if (id == 0) return;
    Fire dropped; // released outside the lock: it may own objects whose destructors call back
    std::lock_guard lock(mutex_);
    auto it = dueById_.find(id);
    if (it == dueById_.end()) return;
    auto entry = entries_.find({it->second, id});
    if (entry != entries_.end()) {
        dropped = std::move(entry->second);
        entries_.erase(entry);
    }
    dueById_.erase(it);
}

std::optional<double> Scheduler::due(uint64_t id) const {
    std::lock_guard lock(mutex_);
    auto it = dueById_.find(id);
    if (it == dueById_.end()) return std::nullopt;
    return it->second;
}

void Scheduler::shift(double delta) {
    if (delta == 0) return;
    std::lock_guard lock(mutex_);
    std::map<std::pair<double, uint64_t>, Fire> moved;
    for (auto &[key, fire] : entries_) {
        moved.emplace(std::make_pair(key.first + delta, key.second), std::move(fire));
        dueById_[key.second] = key.first + delta;
    }
    entries_.swap(moved);
}

std::optional<std::pair<double, Scheduler::Fire>> Scheduler::takeDue(double limit, uint64_t beforeSeq) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end() && it->first.first <= limit; ++it) {
        if (it->first.second >= beforeSeq) continue;
        std::pair<double, Fire> out{it->first.first, std::move(it->second)};
        dueById_.erase(it->first.second);
        entries_.erase(it);
        return out;
    }
    return std::nullopt;
}

void Scheduler::runUntil(double limit, const std::function<void(double)> &setNow) {
    for (;;) {
        auto entry = takeDue(limit, std::numeric_limits<uint64_t>::max());
        if (!entry) break;
        setNow(entry->first);
        entry->second(Firing{entry->first, entry->first, false});
    }
}

void Scheduler::runDueNow() {
    const double now = Clock::current().now();
    uint64_t beforeSeq;
    {
        std::lock_guard lock(mutex_);
        beforeSeq = nextSeq_;
    }
    // Entries added by these handlers wait for the next wake-up, so a handler
    // that schedules itself again at once cannot hold the event loop.
    while (auto entry = takeDue(now, beforeSeq))
        entry->second(Firing{entry->first, now, true});
    rearm();
}

void Scheduler::rearm() {
    if (!dispatch::isMainThread()) {
        rearmSoon();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    if (!gWakeTimer) {
        gWakeTimer = new QTimer(app); // owned by the application object
        gWakeTimer->setSingleShot(true);
        gWakeTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(gWakeTimer, &QTimer::timeout, app, [] { Scheduler::shared().runDueNow(); });
    }
    const Clock &clock = Clock::current();
    std::optional<double> next;
    {
        std::lock_guard lock(mutex_);
        if (!entries_.empty()) next = entries_.begin()->first.first;
    }
    if (!next || isVirtual(clock)) {
        gWakeTimer->stop();
        return;
    }
    const double wait = std::clamp(*next - clock.now(), 0.0, kMaxWaitSeconds);
    gWakeTimer->start(int(std::ceil(wait * 1000.0)));
}

void Scheduler::rearmSoon() {
    if (dispatch::isMainThread())
        rearm();
    else
        dispatch::mainAsync([] { Scheduler::shared().rearm(); });
}

} // namespace foundation
