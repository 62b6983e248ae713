#pragma once

// Queues: the main queue (the Qt main thread), global queues by priority over
// thread pools, serial queues, and delayed work on the main queue.

#include <functional>
#include <memory>

namespace foundation::dispatch {

using Task = std::function<void()>;

enum class Priority { High, Default, Low, Background };

bool isMainThread();

// Runs the task on the main thread on a later turn of the event loop, in order.
void mainAsync(Task task);
// Runs the task on the main thread and waits for it; runs it directly when
// already on the main thread, so it never deadlocks.
void mainSync(const Task &task);
// Runs the task on a pool thread of the given priority. Answers false when the
// task was dropped because shutdown() had begun.
bool globalAsync(Priority priority, Task task);
inline bool globalAsync(Task task) {
    return globalAsync(Priority::Default, std::move(task));
}
// Runs the task on the main queue after `seconds`, on foundation::Clock time.
void after(double seconds, Task task);

// Tasks run one at a time, in order, on a pool thread.
class SerialQueue {
public:
    explicit SerialQueue(const char *label);
    ~SerialQueue();
    // Answers false when the task was dropped because shutdown() had begun.
    bool async(Task task);
    // Waits for the task; tasks queued earlier run first. Never call from a task of
    // the same queue. Still runs during and after shutdown: its caller waits for it.
    void sync(const Task &task);
    bool isCurrent() const;
    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// The orderly end of background work, called once the event loop has ended and
// before the application object and the program's statics go. From then on the
// global and serial queues take no new work (it is dropped with a log line); the
// call waits for the work already queued, turning the main queue meanwhile so
// that tasks which hop to the main thread finish, for at most `timeoutSeconds`.
// Answers true when every task finished. Later calls only wait again.
bool shutdown(double timeoutSeconds = 10.0);
bool isShuttingDown();

// Drops a reference on the main thread: accounts, streams and whatever owns
// timers or observers must die there, also when a worker held them last.
template <class T> void releaseOnMain(std::shared_ptr<T> object) {
    if (!object || isMainThread()) return;
    mainAsync([object = std::move(object)]() mutable { object.reset(); });
}

// Tests: runs main-queue tasks and waits for pool and serial-queue work until
// everything is idle (or `timeoutSeconds` of real time passed). Answers true when idle.
bool drainForTests(double timeoutSeconds = 10.0);

} // namespace foundation::dispatch
