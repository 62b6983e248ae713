/*
 * Hands a drag to the replaceable runner when one is set and otherwise to QDrag::exec.
 */
#include "DragRunner.h"

namespace toolkit {

namespace {
DragRunner::Runner &runnerSlot() {
    // Never destroyed, so it stays usable during static teardown.
    static auto &runner = *new DragRunner::Runner();
    return runner;
}
} // namespace

Qt::DropAction DragRunner::run(QDrag *drag, Qt::DropActions supported, Qt::DropAction defaultAction) {
    if (!drag) return Qt::IgnoreAction;
    if (const Runner runner = runnerSlot()) {
        const Qt::DropAction action = runner(*drag, supported);
        // Deferred to the event loop, so the caller's pointer outlives this call.
        drag->deleteLater();
        return action;
    }
    return drag->exec(supported, defaultAction);
}

void DragRunner::setRunnerForTests(Runner runner) {
    runnerSlot() = std::move(runner);
}

} // namespace toolkit
