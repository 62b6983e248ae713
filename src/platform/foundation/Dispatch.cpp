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
// one lock, so that drainForTests and shutdown can wait for either with one
// condition.
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> mainQueue;
    bool mainTurnPosted = false;
    size_t pendingWork = 0;
    bool shuttingDown = false;
};

// Like every process-wide object that work off the main thread may reach, the
// state and the pools are never destroyed: a task that outlived shutdown's wait
// still finds them at exit.
State &state() {
    static State &s = *new State;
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

// Counts the task in, unless shutdown has begun: then it is dropped with a log
// line. A dropped task's captures are released on the main thread.
bool beginWork(const char *queue, Task &task) {
    State &s = state();
    {
        std::lock_guard lock(s.mutex);
        if (!s.shuttingDown) {
            ++s.pendingWork;
            return true;
        }
    }
    log(QStringLiteral("shutting down: dropped a task for %1").arg(QString::fromUtf8(queue)));
    releaseOnMain(std::make_shared<Task>(std::move(task)));
    return false;
}

void beginWorkUnconditionally() {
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

constexpr Priority kPriorities[] = {Priority::High, Priority::Default, Priority::Low, Priority::Background};

const char *queueName(Priority p) {
    switch (p) {
    case Priority::High:
        return "the high-priority queue";
    case Priority::Default:
        return "the default-priority queue";
    case Priority::Low:
        return "the low-priority queue";
    case Priority::Background:
        return "the background queue";
    }
    return "a global queue";
}

QThreadPool &globalPool(Priority p) {
    static QThreadPool *pools = [] {
        auto *made = new QThreadPool[4];
        for (Priority q : kPriorities)
            made[int(q)].setThreadPriority(threadPriority(q));
        return made;
    }();
    return pools[int(p)];
}

// Serial queues get a pool of their own with room for many threads: a global
// task that waits in SerialQueue::sync must never keep the queue's own work
// from finding a thread.
QThreadPool &serialPool() {
    static QThreadPool &pool = []() -> QThreadPool & {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(256);
        return *made;
    }();
    return pool;
}

using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point deadlineIn(double seconds) {
    return SteadyClock::now() +
           std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

// Runs main-queue turns until no pool or serial work is pending (and, when
// `emptyMainQueue`, the main queue is empty too), or until the deadline.
bool waitForWork(SteadyClock::time_point deadline, bool processEvents, bool emptyMainQueue) {
    State &s = state();
    for (;;) {
        if (processEvents) QCoreApplication::processEvents();
        runMainQueueTurn();
        std::unique_lock lock(s.mutex);
        const auto idle = [&] { return s.pendingWork == 0 && (!emptyMainQueue || s.mainQueue.empty()); };
        if (idle()) return true;
        // Wait for pool work to finish or for it to queue work on the main thread.
        if (!s.changed.wait_until(lock, deadline, [&] { return !s.mainQueue.empty() || idle(); }))
            return false;
    }
}

// Hands `task` to `enqueue` and waits until it has run; an exception it throws is
// rethrown here.
template <typename Enqueue> void runAndWait(const Task &task, Enqueue &&enqueue) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
    enqueue([&] {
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
    runAndWait(task, [](Task wrapped) { mainAsync(std::move(wrapped)); });
}

bool globalAsync(Priority priority, Task task) {
    if (!beginWork(queueName(priority), task)) return false;
    globalPool(priority).start([task = std::move(task)]() mutable {
        // The captures go before the task counts as done, so that shutdown's
        // wait covers them too.
        Task run = std::move(task);
        run();
        run = nullptr;
        endWork();
    });
    return true;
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

    // `waited`: a sync, whose caller waits for it, so it is taken during shutdown too.
    bool enqueue(Task task, bool waited) {
        if (waited)
            beginWorkUnconditionally();
        else if (!beginWork(label.constData(), task))
            return false;
        bool start;
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
            start = !draining;
            draining = true;
        }
        if (start) serialPool().start([self = shared_from_this()] { self->drain(); });
        return true;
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
            task = nullptr;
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

bool SerialQueue::async(Task task) {
    return impl_->enqueue(std::move(task), false);
}

void SerialQueue::sync(const Task &task) {
    if (isCurrent()) {
        // Waiting here would wait for ourselves forever; run it in place instead.
        log(QStringLiteral("SerialQueue %1: sync called from its own task; running it in place")
                .arg(QString::fromUtf8(impl_->label)));
        task();
        return;
    }
    runAndWait(task, [this](Task wrapped) { impl_->enqueue(std::move(wrapped), true); });
}

bool SerialQueue::isCurrent() const {
    return Impl::current == impl_.get();
}

bool drainForTests(double timeoutSeconds) {
    return waitForWork(deadlineIn(timeoutSeconds), true, true);
}

bool shutdown(double timeoutSeconds) {
    State &s = state();
    {
        std::lock_guard lock(s.mutex);
        s.shuttingDown = true;
    }
    if (!waitForWork(deadlineIn(timeoutSeconds), false, false)) {
        size_t left;
        {
            std::lock_guard lock(s.mutex);
            left = s.pendingWork;
        }
        log(QStringLiteral(
                "shutting down: %1 background tasks still running after %2 s; quitting without them")
                .arg(left)
                .arg(timeoutSeconds));
        return false;
    }
    // Idle pool threads end now instead of lingering while the program exits.
    for (Priority p : kPriorities)
        globalPool(p).waitForDone(1000);
    serialPool().waitForDone(1000);
    return true;
}

bool isShuttingDown() {
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.shuttingDown;
}

} // namespace foundation::dispatch
