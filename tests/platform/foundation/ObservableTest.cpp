/*
 * Tries out observation by key: a handler registered with observe() gets the old and new value of
 * each change announced for its key, for as long as its token is active. Counter supplies both
 * ends of that path, since its setter announces through didChange() and its valueForKey() answers
 * the initial value. The tests start with plain delivery, then change the observer list or destroy
 * the observed object in the middle of a round, and finish with a token reset while its handler
 * runs on another thread.
 */
#include "Observable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace foundation;

namespace {

// An object that derives from Observable and announces its one property.
class Counter : public Observable {
public:
    int value() const { return value_; }
    void setValue(int v) {
        const int old = value_;
        value_ = v;
        // Comes last and with the new value already stored: a handler may read the object, and it
        // may even destroy it, so no member is touched after this call.
        didChange(QStringLiteral("value"), old, v);
    }
    QVariant valueForKey(const QString &key) const override {
        return key == QLatin1String("value") ? QVariant(value_) : QVariant();
    }

private:
    int value_ = 1;
};

using Change = std::pair<QVariant, QVariant>;

} // namespace

TEST(Observable, DeliversInitialOldAndNewValuesUntilTheTokenGoes) {
    Counter counter;
    std::vector<Change> seen;
    auto token = counter.observe(
        QStringLiteral("value"), [&](const QVariant &o, const QVariant &n) { seen.emplace_back(o, n); },
        true);
    counter.setValue(5);
    // Nobody observes this key, so the count stays at two: the initial (invalid, 1) and then (1,
    // 5).
    counter.didChange(QStringLiteral("other"), 0, 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].first.isValid());
    EXPECT_EQ(seen[0].second, QVariant(1));
    EXPECT_EQ(seen[1], Change(1, 5));

    // Moving hands the observation over without ending or doubling it: the next change adds
    // exactly one entry, the third.
    ObservationToken moved = std::move(token);
    EXPECT_FALSE(token.isActive());
    EXPECT_TRUE(moved.isActive());
    counter.setValue(6);
    EXPECT_EQ(seen.size(), 3u);
    moved.reset();
    EXPECT_FALSE(counter.hasObservers(QStringLiteral("value")));
    counter.setValue(7);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Observable, OwnerAnswersValuesThroughAProvider) {
    Observable observable;
    QString title = QStringLiteral("first");
    observable.setValueProvider(
        [&](const QString &key) { return key == QLatin1String("title") ? title : QVariant(); });
    QVariant initial;
    auto token = observable.observe(
        QStringLiteral("title"), [&](const QVariant &, const QVariant &n) { initial = n; }, true);
    EXPECT_EQ(initial, QVariant(QStringLiteral("first")));
}

TEST(Observable, ObserversAddedOrRemovedDuringDeliveryAreSafe) {
    Counter counter;
    std::vector<QString> calls;
    // Declared empty before the handlers, which capture them by reference and so can end or fill
    // them during delivery.
    std::optional<ObservationToken> second, late, self;
    // The first observer removes the second and adds a late one; the third removes itself.
    auto first = counter.observe(QStringLiteral("value"), [&](const QVariant &, const QVariant &) {
        calls.push_back(QStringLiteral("first"));
        // The second observer was registered when the round began, yet it must not be called once
        // its token is gone.
        second.reset();
        // Without this check each change would replace the late observer; one added during a round
        // is first called in the next.
        if (!late)
            late = counter.observe(QStringLiteral("value"), [&](const QVariant &, const QVariant &) {
                calls.push_back(QStringLiteral("late"));
            });
    });
    second = counter.observe(QStringLiteral("value"), [&](const QVariant &, const QVariant &) {
        calls.push_back(QStringLiteral("second"));
    });
    self = counter.observe(QStringLiteral("value"), [&](const QVariant &, const QVariant &) {
        calls.push_back(QStringLiteral("self"));
        // A handler that ends its own observation must not wait for itself to return, unlike a
        // reset from another thread.
        self.reset();
    });

    counter.setValue(2);
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("self")}));
    calls.clear();
    counter.setValue(3);
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("late")}));
}

TEST(Observable, ObservedObjectMayGoAwayDuringDeliveryOrBeforeItsTokens) {
    auto counter = std::make_unique<Counter>();
    int later = 0;
    // Destroys the Counter while its setValue() is still on the stack.
    auto killer = counter->observe(QStringLiteral("value"),
                                   [&](const QVariant &, const QVariant &) { counter.reset(); });
    auto after =
        counter->observe(QStringLiteral("value"), [&](const QVariant &, const QVariant &) { ++later; });
    counter->setValue(2);
    EXPECT_EQ(counter, nullptr);
    EXPECT_EQ(later, 0); // its object is gone, so it is not called
    EXPECT_FALSE(after.isActive());
    after.reset(); // tokens outlive the object without harm
}

TEST(Observable, EndingAnObservationWaitsForItsHandlerOnAnotherThread) {
    Counter counter;
    std::atomic<bool> entered{false}, ending{false}, finished{false};
    std::atomic<int> work{0};
    auto token = counter.observe(QStringLiteral("value"), [&](const QVariant &, const QVariant &) {
        entered = true;
        entered.notify_all();
        // Holds the handler until the main thread is about to reset the token, so that the reset
        // meets a running handler.
        ending.wait(false);
        for (int i = 0; i < 5000; ++i)
            work.fetch_add(1); // still running while the token goes
        finished = true;
    });
    std::thread worker([&] { counter.setValue(2); });
    entered.wait(false);
    ending = true;
    ending.notify_all();
    token.reset();
    // Checked before join(), after which it would be true in any case: reset() itself has to wait
    // until the handler is done.
    EXPECT_TRUE(finished);
    worker.join();
}
