#include <gtest/gtest.h>

#include "base/Clock.h"

namespace talvor {
namespace {

TEST(TicksToNs, StartOfTickMatchesEighteenPointTwoPerSecond) {
  struct Case {
    int32_t ticks;
    int64_t ns;
  };
  const Case cases[] = {
      {0, 0},
      {1, 54'945'055},        // 1/18.2 s, rounded up
      {18, 989'010'990},
      {36, 1'978'021'979},
      {37, 2'032'967'033},
      {182, 10'000'000'000},  // exactly ten seconds
      {INT32_MAX, 117'993'606'978'021'979},
  };
  for (const Case& c : cases) EXPECT_EQ(TicksToNs(c.ticks), c.ns) << c.ticks;
}

// Elapsed() must turn over to n exactly at DeadlineForTicks(n), neither a
// nanosecond early nor late, or the 36/37-tick time-outs drift by a tick.
TEST(TickTimer, ElapsedTurnsOverAtDeadline) {
  for (int32_t n : {1, 2, 17, 18, 36, 37, 181, 182, 183, 1000, 123457}) {
    FakeClock clock;
    TickTimer timer(clock);
    clock.AdvanceTo(timer.DeadlineForTicks(n) - 1);
    EXPECT_EQ(timer.Elapsed(), n - 1) << n;
    clock.Advance(1);
    EXPECT_EQ(timer.Elapsed(), n) << n;
  }
}

TEST(TickTimer, LongRunsCountWithoutOverflow) {
  FakeClock clock;
  clock.Advance(400LL * 24 * 3600 * 1'000'000'000);  // a program up for over a year
  TickTimer timer(clock);
  const int64_t thirtyDays = 30LL * 24 * 3600 * 1'000'000'000;
  clock.Advance(thirtyDays);
  EXPECT_EQ(timer.Elapsed(), 30 * 24 * 3600 * 182 / 10);
  clock.Advance(thirtyDays * 30);
  EXPECT_EQ(timer.Elapsed(), 31 * 30 * 24 * 3600 * 182LL / 10);
}

TEST(TickTimer, RestartCountsFromNow) {
  FakeClock clock;
  TickTimer timer(clock);
  clock.Advance(TicksToNs(40));
  EXPECT_EQ(timer.Elapsed(), 40);
  timer.StartTimer();
  EXPECT_EQ(timer.Elapsed(), 0);
  clock.Advance(TicksToNs(3));
  EXPECT_EQ(timer.Elapsed(), 3);
}

TEST(MonotonicClock, NeverGoesBackwards) {
  MonotonicClock clock;
  int64_t last = clock.NowNs();
  EXPECT_GT(last, 0);
  for (int i = 0; i < 1000; ++i) {
    const int64_t now = clock.NowNs();
    ASSERT_GE(now, last);
    last = now;
  }
}

}  // namespace
}  // namespace talvor
