/*
 * Either answers an evaluation at once or queues it, oldest first, until the test answers.
 */
#include "FakeWebPage.h"

namespace webpage {

void FakeWebPage::evaluate(const QString &script, Answer answer) {
    ++evaluations_;
    lastScript_ = script;
    if (automatic_) {
        answer(automatic_());
        return;
    }
    waiting_.push_back(std::move(answer));
}

bool FakeWebPage::answer(const QString &result) {
    if (waiting_.empty()) return false;
    // Leaves the queue before it runs, so it may evaluate again.
    auto a = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    a(result);
    return true;
}

} // namespace webpage
