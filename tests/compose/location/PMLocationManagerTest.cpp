/*
 * Drives the location manager with a scripted source and a virtual clock, so fixes, errors and
 * time-outs come exactly when a test says. A start goes from the manager to the source; the fixes
 * it delivers go back to the manager, which weighs them and posts notifications that the fixture's
 * observers collect for the checks. The source has to be set before the first start. The last test
 * sets none and lets the manager load the real positioning library.
 */
#include "PMLocationManager.h"

#include "Alert.h"
#include "CheckoutPaths.h"
#include "Clock.h"
#include "Dispatch.h"
#include "Error.h"
#include "NotificationCenter.h"
#include "WindowInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <dlfcn.h>

namespace {

// Counts starts and stops, which shows whether the manager passes on each request or merges them.
// The enabled flag is read when the manager asks, so a test can change it up to the start.
class FakeSource : public LocationSource {
public:
    bool enabled = true;
    int starts = 0, stops = 0;
    bool servicesEnabled() const override { return enabled; }
    void startUpdating() override { ++starts; }
    void stopUpdating() override { ++stops; }
    // Delivers a batch of one fix, stamped age seconds before the current clock time; a negative
    // age puts the stamp in the future. It needs the virtual clock in place, or ages would be
    // measured against real time.
    void fix(double accuracy, double age = 0) {
        deliver({std::make_shared<PMLocation>(31.2, 121.5, accuracy,
                                              foundation::Clock::timeIntervalSince1970() - age)});
    }
    void error(Error e) { fail(e); }
};

// The failure alert is application-modal in a window of its own: closed with its OK button.
void closeFailureAlert(const std::shared_ptr<PMLocationManager> &manager) {
    auto alert = manager->failureAlert();
    // Does nothing when no alert was made or it is already closed, so every tear-down can call
    // this whether or not the test failed a request.
    if (!alert || !alert->isShowing()) return;
    EXPECT_TRUE(windowinput::clickAlertButton(std::move(alert), toolkit::Alert::DefaultReturn));
    EXPECT_FALSE(manager->failureAlert()->isShowing());
}

struct Heard {
    int starts = 0, finishes = 0, failures = 0;
    std::shared_ptr<PMLocation> location;
    // Starts at -1 because 0 is a real code, the one posted for an unspecified error.
    int64_t code = -1;
};

class LocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock comes first, so that the manager and the time stamps of the fixes share the
        // virtual time from the start.
        clock = foundation::VirtualClock::installNew();
        manager = std::make_shared<PMLocationManager>();
        source = std::make_shared<FakeSource>();
        manager->setSource(source);
        auto &center = foundation::NotificationCenter::defaultCenter();
        // Passing the manager as sender limits the observers to its notifications, so another
        // manager in the process can't change the counts.
        tokens.push_back(center.addObserver(PMLocationManagerDidStartUpdatingNotification, manager,
                                            [this](const foundation::Notification &) { ++heard.starts; }));
        tokens.push_back(center.addObserver(PMLocationManagerDidFinishUpdatingNotification, manager,
                                            [this](const foundation::Notification &n) {
                                                ++heard.finishes;
                                                heard.location =
                                                    foundation::fromVariantAs<PMLocation>(n.userInfo.value(
                                                        PMLocationManagerNotificationLocationKey));
                                            }));
        tokens.push_back(center.addObserver(PMLocationManagerDidFailedToUpdateNotification, manager,
                                            [this](const foundation::Notification &n) {
                                                ++heard.failures;
                                                auto e = foundation::fromVariantAs<foundation::Error>(
                                                    n.userInfo.value(PMLocationManagerNotificationErrorKey));
                                                // Inside the lambda a failed assertion leaves just
                                                // the lambda, not the test; the code then stays -1
                                                // and the later comparison fails as well.
                                                ASSERT_TRUE(e);
                                                EXPECT_EQ(e->domain(), PMLocationManagerErrorDomain);
                                                heard.code = e->code();
                                            }));
    }
    void TearDown() override {
        // The alert is reached through the manager, so it is closed before the manager goes. The
        // observers end next, and queued work is drained while the virtual clock is still
        // installed.
        closeFailureAlert(manager);
        tokens.clear();
        manager.reset();
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }
    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<PMLocationManager> manager;
    std::shared_ptr<FakeSource> source;
    std::vector<foundation::ObserverToken> tokens;
    Heard heard;
};

// (fix accuracies in order, ages in seconds) → the outcome.
struct Attempt {
    const char *name;
    std::vector<std::pair<double, double>> fixes;
    int finishes;
    double foundAccuracy; // of the fix reported; NaN: none
    // The number of fixes received, with those too old or invalid included.
    int retries;
};

class LocationAttempt : public LocationTest, public ::testing::WithParamInterface<Attempt> {};

TEST_P(LocationAttempt, EndsAsTheRulesSay) {
    manager->startUpdatingLocation();
    EXPECT_EQ(heard.starts, 1);
    for (const auto &[accuracy, age] : GetParam().fixes)
        source->fix(accuracy, age);
    EXPECT_EQ(heard.finishes, GetParam().finishes);
    EXPECT_EQ(manager->retryTimes(), GetParam().retries);
    // NaN is unequal even to itself, so it has to be recognised with isnan. Such a row expects the
    // attempt to be still running, without a result.
    if (std::isnan(GetParam().foundAccuracy)) {
        EXPECT_TRUE(manager->isUpdating());
    } else {
        ASSERT_TRUE(heard.location);
        EXPECT_EQ(heard.location->horizontalAccuracy(), GetParam().foundAccuracy);
        EXPECT_FALSE(manager->isUpdating());
        EXPECT_EQ(manager->pendingRecipientCount(), 0);
        // The time-out was cancelled with the stop.
        clock->advance(20);
        EXPECT_EQ(heard.failures, 0);
        EXPECT_EQ(heard.finishes, GetParam().finishes);
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An accuracy of 400 or less ends the attempt at once. Coarser fixes are collected until the
// fourth, and then the smallest value wins: 1000, 800, 900, 700 gives 700. A fix 30 seconds old is
// passed over even at 50, yet it counts: followed by one of 120 it gives two tries and a result of
// 120. A stamp 60 seconds ahead is accepted as fresh.
INSTANTIATE_TEST_SUITE_P(
    Fixes, LocationAttempt,
    ::testing::Values(Attempt{"AccurateFirstFix", {{65, 0}}, 1, 65, 1},
                      Attempt{
                          "FourCoarseFixesTakeTheBest", {{1000, 0}, {800, 0}, {900, 0}, {700, 0}}, 1, 700, 4},
                      Attempt{"OldCachedFixIgnoredButCounted", {{50, 30}}, 0, kNaN, 1},
                      Attempt{"OldFixThenGoodOne", {{50, 30}, {120, 1}}, 1, 120, 2},
                      Attempt{"InvalidAccuracyIgnored", {{-1, 0}, {kNaN, 0}}, 0, kNaN, 2},
                      Attempt{"FutureTimeStampIsNotOld", {{80, -60}}, 1, 80, 1},
                      Attempt{"ExactlyFourHundredIsEnough", {{900, 0}, {400, 0}}, 1, 400, 2}),
    [](const ::testing::TestParamInfo<Attempt> &info) { return std::string(info.param.name); });

TEST_F(LocationTest, RecipientsAreCountedAndTheLastStopEndsSilently) {
    manager->startUpdatingLocation();
    manager->startUpdatingLocation();
    EXPECT_EQ(heard.starts, 1); // no second start, no second time-out
    EXPECT_EQ(source->starts, 1);
    // The first stop just takes one of the two recipients away; the second reaches the source and
    // ends the attempt.
    manager->stopUpdatingLocation();
    EXPECT_TRUE(manager->isUpdating());
    manager->stopUpdatingLocation();
    EXPECT_FALSE(manager->isUpdating());
    EXPECT_EQ(source->stops, 1);
    // Goes past the ten-second limit to show that the last stop cancelled the time-out too:
    // neither a result nor a failure is posted.
    clock->advance(20);
    EXPECT_EQ(heard.finishes + heard.failures, 0);
}

TEST_F(LocationTest, NoFixWithinTenSecondsTimesOut) {
    manager->startUpdatingLocation();
    // The two steps straddle the limit: nothing at 9.9 seconds, the failure by 10.1.
    clock->advance(9.9);
    EXPECT_EQ(heard.failures, 0);
    clock->advance(0.2);
    EXPECT_EQ(heard.failures, 1);
    EXPECT_EQ(heard.code, PMLocationManager::TimedOut);
    ASSERT_TRUE(manager->failureAlert());
    EXPECT_EQ(manager->failureAlert()->messageText(), QStringLiteral("Locating Failed"));
    EXPECT_EQ(manager->failureAlert()->informativeText(), QStringLiteral("Locating timed out"));
    EXPECT_TRUE(manager->failureAlert()->isShowing());
}

TEST_F(LocationTest, ACoarseFixBeforeTheTimeOutIsReported) {
    manager->startUpdatingLocation();
    // An accuracy of 2000 is too coarse to end the attempt, but it is kept as the best so far, and
    // the time-out then reports it in place of a failure.
    source->fix(2000);
    clock->advance(10.1);
    EXPECT_EQ(heard.failures, 0);
    ASSERT_TRUE(heard.location);
    EXPECT_EQ(heard.location->horizontalAccuracy(), 2000);
}

struct Failure {
    const char *name;
    bool enabled;
    // What the source reports, as opposed to code, which is what the manager posts for it: a
    // refused access arrives as AccessDenied and leaves as 2.
    int error; // -1: none
    int64_t code;
    const char *informative;
};

class LocationFailure : public LocationTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(LocationFailure, FailsWithItsCodeAndText) {
    source->enabled = GetParam().enabled;
    // With services disabled the start itself fails, so that row injects no error and expects the
    // failure by the time this call returns.
    manager->startUpdatingLocation();
    if (GetParam().error >= 0) source->error(LocationSource::Error(GetParam().error));
    EXPECT_EQ(heard.failures, 1);
    EXPECT_EQ(heard.code, GetParam().code);
    EXPECT_FALSE(manager->isUpdating());
    ASSERT_TRUE(manager->failureAlert());
    EXPECT_EQ(manager->failureAlert()->informativeText(), QString::fromUtf8(GetParam().informative));
    // Nothing waits for the time-out.
    clock->advance(20);
    // Still one failure after twice the time limit, so failing cancelled the time-out as well.
    EXPECT_EQ(heard.failures, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LocationFailure,
    ::testing::Values(Failure{"NoPositioning", false, -1, 1, "Please enable location services for this app"},
                      Failure{"AccessRefused", true, LocationSource::AccessDenied, 2,
                              "Please enable location services for this app"},
                      Failure{"OtherError", true, LocationSource::OtherError, 0, "Unknow error."}),
    [](const ::testing::TestParamInfo<Failure> &info) { return std::string(info.param.name); });

} // namespace

// Without a source of its own the manager opens Qt Positioning's library at the
// first start, not before; whether the machine has positioning or not, the start
// either runs or fails as "no positioning", never silently.
TEST(LocationLibrary, OpensAtTheFirstStartAndGivesASource) {
    const QByteArray module = QByteArray(checkout::locationModule());
    // RTLD_NOLOAD returns a handle just for a library already in the process and loads nothing
    // itself. The test therefore depends on nothing having opened the module before; tests with
    // their own source leave it alone.
    ASSERT_EQ(dlopen(module.constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    auto manager = std::make_shared<PMLocationManager>();
    int64_t code = -1;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        PMLocationManagerDidFailedToUpdateNotification, manager, [&](const foundation::Notification &n) {
            auto e = foundation::fromVariantAs<foundation::Error>(
                n.userInfo.value(PMLocationManagerNotificationErrorKey));
            if (e) code = e->code();
        });
    manager->startUpdatingLocation();
    void *opened = dlopen(module.constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(opened, nullptr);
    // A successful look-up adds a reference to the library, which is given back here.
    if (opened) dlclose(opened);
    // Either the attempt is running or it failed with code 1, no positioning. A code of -1 with no
    // attempt running would be the silent failure this test rules out.
    EXPECT_TRUE(manager->isUpdating() || code == 1) << code;
    // Clean-up covers both outcomes: the stop ends a running attempt, and the alert is closed if
    // the start failed.
    manager->stopUpdatingLocation();
    closeFailureAlert(manager);
    foundation::dispatch::drainForTests(5);
}
