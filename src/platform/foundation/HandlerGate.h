#pragma once

// Lets the removal of an observer wait for its handler where another thread is
// running it, so a handler that captured a raw `this` never outlives its owner.
// A handler removing itself (or being removed by code it called) is not waited
// for: calls on the removing thread are the remover's own.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace foundation {

class HandlerGate {
public:
    // False once closed. When true the caller runs the handler, then calls leave().
    bool enter();
    void leave();
    // No later enter() succeeds; waits until every call on other threads has left.
    void close();
    bool isOpen() const;

    // Runs the handler unless the gate is closed.
    template <class F> void run(F &&handler) {
        if (!enter()) return;
        struct Leave {
            HandlerGate &gate;
            ~Leave() { gate.leave(); }
        } leave{*this};
        handler();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable left_;
    bool open_ = true;
    std::vector<std::thread::id> inside_; // one entry per call under way
};

} // namespace foundation
