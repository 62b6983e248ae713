#include "Dispatch.h"

#include "Clock.h"
#include "Log.h"
#include "Scheduler.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace foundation::dispatch {

namespace {

// The thread that loaded the library stands in for the main thread until a
// QCoreApplication exists.
const std::thread::id gLoadThread = std::this_thread::get_id();

// The main queue and the count of pool and serial work not yet finished share
// one lock, so that drainForTests can wait for either with one condition.
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> mainQueue;
    bool mainTurnPosted = false;
    size_t pendingWork = 0;
};

State &state() {
    static State s;
    return s;
}

void runMainQueueTurn();

// Caller holds the state lock.
void postMainTurnLocked(State &s) {
    if (s.mainTurnPosted) return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return; // runs when drained, or once an application exists and something is queued
    s.mainTurnPosted = true;
    QMetaObject::invokeMethod(app, &runMainQueueTurn, Qt::QueuedConnection);
}

// Runs the tasks queued before this turn began, one at a time, so that tasks
// queued meanwhile wait for the next turn and a task that spins the event loop
// keeps the order.
void runMainQueueTurn() {
    State &s = state();
    size_t count;
    {
        std::lock_guard lock(s.mutex);
        s.mainTurnPosted = false;
        count = s.mainQueue.size();
    }
    for (size_t i = 0; i < count; ++i) {
        Task task;
        {
            std::lock_guard lock(s.mutex);
            if (s.mainQueue.empty()) break;
            task = std::move(s.mainQueue.front());
            s.mainQueue.pop_front();
        }
        if (task) task();
    }
    std::lock_guard lock(s.mutex);
    if (!s.mainQueue.empty()) postMainTurnLocked(s);
}

void beginWork() {
    State &s = state();
    std::lock_guard lock(s.mutex);
    ++s.pendingWork;
}

void endWork() {
    State &s = state();
    {
        std::lock_guard lock(s.mutex);
        --s.pendingWork;
    }
    s.changed.notify_all();
}

QThread::Priority threadPriority(Priority p) {
    switch (p) {
    case Priority::High:
        return QThread::HighPriority;
    case Priority::Default:
        return QThread::NormalPriority;
    case Priority::Low:
        return QThread::LowPriority;
    case Priority::Background:
        return QThread::LowestPriority;
    }
    return QThread::NormalPriority;
}

QThreadPool &globalPool(Priority p) {
    static QThreadPool pools[4];
    static std::once_flag configured;
    std::call_once(configured, [] {
        for (Priority q : {Priority::High, Priority::Default, Priority::Low, Priority::Background})
            pools[int(q)].setThreadPriority(threadPriority(q));
    });
    return pools[int(p)];
}

// Serial queues get a pool of their own with room for many threads: a global
// task that waits in SerialQueue::sync must never keep the queue's own work
// from finding a thread.
QThreadPool &serialPool() {
    static QThreadPool pool;
    static std::once_flag configured;
    std::call_once(configured, [] { pool.setMaxThreadCount(256); });
    return pool;
}

} // namespace

bool isMainThread() {
    if (QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == gLoadThread;
}

void mainAsync(Task task) {
    State &s = state();
    {
        std::lock_guard lock(s.mutex);
        s.mainQueue.push_back(std::move(task));
        postMainTurnLocked(s);
    }
    s.changed.notify_all();
}

void mainSync(const Task &task) {
    if (isMainThread()) {
        task();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
    mainAsync([&] {
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(m);
            done = true;
        }
        cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
    if (error) std::rethrow_exception(error);
}

void globalAsync(Priority priority, Task task) {
    beginWork();
    globalPool(priority).start([task = std::move(task)] {
        task();
        endWork();
    });
}

void after(double seconds, Task task) {
    Scheduler::shared().add(Clock::current().now() + std::max(0.0, seconds),
                            [task = std::move(task)](const Scheduler::Firing &) { task(); });
}

struct SerialQueue::Impl : std::enable_shared_from_this<SerialQueue::Impl> {
    QByteArray label;
    std::mutex mutex;
    std::deque<Task> tasks;
    bool draining = false;

    static thread_local const Impl *current;

    void enqueue(Task task) {
        beginWork();
        bool start;
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
            start = !draining;
            draining = true;
        }
        if (start) serialPool().start([self = shared_from_this()] { self->drain(); });
    }

    // One drain at a time per queue; it owns the queue until it finds it empty.
    void drain() {
        const Impl *outer = current;
        current = this;
        for (;;) {
            Task task;
            {
                std::lock_guard lock(mutex);
                if (tasks.empty()) {
                    draining = false;
                    break;
                }
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
            endWork();
        }
        current = outer;
    }
};

thread_local const SerialQueue::Impl *SerialQueue::Impl::current = nullptr;

SerialQueue::SerialQueue(const char *label) : impl_(std::make_shared<Impl>()) {
    impl_->label = label;
}

// Queued work keeps the queue's state alive and still runs.
SerialQueue::~SerialQueue() = default;

void SerialQueue::async(Task task) {
    impl_->enqueue(std::move(task));
}

void SerialQueue::sync(const Task &task) {
    if (isCurrent()) {
        // Waiting here would wait for ourselves forever; run it in place instead.
        log(QStringLiteral("SerialQueue %1: sync called from its own task; running it in place")
                .arg(QString::fromUtf8(impl_->label)));
        task();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
    impl_->enqueue([&] {
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(m);
            done = true;
        }
        cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
    if (error) std::rethrow_exception(error);
}

bool SerialQueue::isCurrent() const {
    return Impl::current == impl_.get();
}

bool drainForTests(double timeoutSeconds) {
    using SteadyClock = std::chrono::steady_clock;
    const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(timeoutSeconds));
    State &s = state();
    for (;;) {
        QCoreApplication::processEvents();
        runMainQueueTurn();
        std::unique_lock lock(s.mutex);
        if (s.mainQueue.empty() && s.pendingWork == 0) return true;
        // Wait for pool work to finish or for it to queue work on the main thread.
        if (!s.changed.wait_until(lock, deadline, [&] { return !s.mainQueue.empty() || s.pendingWork == 0; }))
            return false;
    }
}

} // namespace foundation::dispatch
