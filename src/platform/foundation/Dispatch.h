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
// Runs the task on a pool thread of the given priority.
void globalAsync(Priority priority, Task task);
inline void globalAsync(Task task) { globalAsync(Priority::Default, std::move(task)); }
// Runs the task on the main queue after `seconds`, on foundation::Clock time.
void after(double seconds, Task task);

// Tasks run one at a time, in order, on a pool thread.
class SerialQueue {
public:
    explicit SerialQueue(const char *label);
    ~SerialQueue();
    void async(Task task);
    // Waits for the task; tasks queued earlier run first. Never call from a task of
    // the same queue.
    void sync(const Task &task);
    bool isCurrent() const;
    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// Tests: runs main-queue tasks and waits for pool and serial-queue work until
// everything is idle (or `timeoutSeconds` of real time passed). Answers true when idle.
bool drainForTests(double timeoutSeconds = 10.0);

} // namespace foundation::dispatch
