// The wire-time account the ports share, and the way a wait for the end of a
// command's wire time is cut so that the kernel's lateness does not count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "link/ByteRing.h"

namespace talvor {
namespace {

constexpr int64_t kUs = 1'000;
constexpr int64_t kMs = 1'000'000;

TEST(WireTime, TheFloorCountsTheCharactersStillOnTheWire) {
  WireTime wire(2'291'666);  // 4800 baud 8N2
  wire.Sent(7, 1'000 * kMs);
  EXPECT_EQ(wire.Floor(1'000 * kMs), 7u);
  EXPECT_EQ(wire.Floor(1'000 * kMs + 2'291'666), 6u);
  EXPECT_EQ(wire.Floor(wire.EndNs() - 1), 1u);
  EXPECT_EQ(wire.Floor(wire.EndNs()), 0u);
  // What is handed over while the line is busy queues behind it.
  wire.Sent(1, 1'000 * kMs);
  EXPECT_EQ(wire.EndNs(), 1'000 * kMs + 8 * 2'291'666);
}

// A kernel that lets every timed wait of d end as late as it may (d/1000) and
// adds a slow wake-up besides: the waits towards the end of a wire time, each
// from where the one before ended, until the end has passed. Only the last
// may pass the end, and it passes it by no more than a short wait's lateness,
// where a single wait of the whole time would pass it by d/1000 more.
TEST(WireTime, AWaitForTheEndIsCutSoThatItsLastPartEndsOnTime) {
  constexpr int64_t kWakeUp = 150 * kUs;
  auto late = [&](int64_t d) { return d / 1000 + kWakeUp; };
  const int64_t start = 5'000 * kMs;
  for (const int64_t left : {int64_t{1}, 100 * kUs, 2 * WireTime::kMarginNs, 2 * WireTime::kMarginNs + 1,
                             2 * kMs, 55 * kMs, 1'000 * kMs, 9'400 * kMs}) {
    SCOPED_TRACE(left);
    const int64_t target = start + left;
    int64_t now = start;
    int waits = 0;
    int64_t lastWait = 0;
    while (now < target) {
      const int64_t wake = WireTime::WakeFor(target, now);
      ASSERT_GT(wake, now);
      ASSERT_LE(wake, target);
      lastWait = wake - now;
      now = wake + late(lastWait);
      ++waits;
      if (now < target) continue;
      // The wait that passed the end is a short one.
      EXPECT_LE(lastWait, 2 * WireTime::kMarginNs + left / 500 + kUs);
    }
    EXPECT_LE(now - target, kWakeUp + 20 * kUs);
    EXPECT_LE(waits, 4);
  }
}

// Near the end nothing is cut: one wait, to the end itself.
TEST(WireTime, AShortWaitIsNotCut) {
  EXPECT_EQ(WireTime::WakeFor(1'000 * kMs, 1'000 * kMs - 50 * kUs), 1'000 * kMs);
  EXPECT_EQ(WireTime::WakeFor(1'000 * kMs, 1'000 * kMs - 2 * WireTime::kMarginNs), 1'000 * kMs);
  EXPECT_LT(WireTime::WakeFor(1'000 * kMs, 1'000 * kMs - 55 * kMs), 1'000 * kMs - WireTime::kMarginNs);
}

}  // namespace
}  // namespace talvor
