/*
 * Checks the relative time texts against a virtual clock set to a fixed moment, so the results do
 * not depend on when the tests run. One test covers the plain texts, the other the form that
 * changes to a date.
 */
#include "KQDateFormatter.h"

#include "Clock.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

class DateFormatterTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = foundation::VirtualClock::installNew();
        // advance() takes a difference, so the present reading is subtracted to land on the wanted
        // time.
        clock->advance(now - clock->now());
    }
    void TearDown() override { foundation::Clock::install(nullptr); }
    // Past 2038, where 32 bits would have wrapped.
    const int64_t now = int64_t(1) << 32;
    std::shared_ptr<foundation::VirtualClock> clock;
};

TEST_F(DateFormatterTest, RelativeTexts) {
    // The pairs sit on both sides of each change of unit and show that parts are cut off, not
    // rounded: 119 seconds is still 1 min, 120 is 2 mins. A time 5 seconds ahead reads as now.
    const std::vector<std::pair<int64_t, const char *>> cases = {
        {-5, "now"},        {0, "now"},          {1, "1 sec"},        {2, "2 secs"},     {59, "59 secs"},
        {60, "1 min"},      {119, "1 min"},      {120, "2 mins"},     {3599, "59 mins"}, {3600, "1 hour"},
        {7199, "1 hour"},   {7200, "2 hours"},   {86399, "23 hours"}, {86400, "1 day"},  {172799, "1 day"},
        {172800, "2 days"}, {864000, "10 days"},
    };
    for (const auto &[ago, text] : cases)
        EXPECT_EQ(KQDateFormatter::shared().stringForTime(now - ago), QString::fromUtf8(text)) << ago;
}

TEST_F(DateFormatterTest, MiddleTextTurnsIntoADateAfterAnHour) {
    auto &f = KQDateFormatter::shared();
    EXPECT_EQ(f.middleStringForTime(now - 3599), QStringLiteral("59 mins"));
    // Exactly an hour is the first age shown as a date. The expected text uses the machine's own
    // locale and time zone, so the test is not tied to one region.
    const int64_t t = now - 3600;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(t);
    const QLocale locale;
    EXPECT_EQ(f.middleStringForTime(t), locale.toString(when.date(), QLocale::ShortFormat) +
                                            QLatin1Char(' ') +
                                            locale.toString(when.time(), QLocale::ShortFormat));
}

} // namespace
