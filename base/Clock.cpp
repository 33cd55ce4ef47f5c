#include "base/Clock.h"

#include <time.h>

namespace talvor {
namespace {

// 18.2 ticks a second is exactly 182 ticks in ten seconds; counting in those
// whole blocks keeps the arithmetic in 64 bits for any run length.
constexpr int64_t kBlockNs = 10'000'000'000;
constexpr int64_t kTicksPerBlock = 182;

}  // namespace

int64_t MonotonicClock::NowNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t TicksToNs(int32_t ticks) {
  if (ticks <= 0) return 0;
  const int64_t blocks = ticks / kTicksPerBlock;
  const int64_t rest = ticks % kTicksPerBlock;
  // Rounded up, so that Elapsed() at this moment already counts `ticks`.
  return blocks * kBlockNs + (rest * kBlockNs + kTicksPerBlock - 1) / kTicksPerBlock;
}

void TickTimer::StartTimer() { start_ = clock_->NowNs(); }

int32_t TickTimer::Elapsed() const {
  const int64_t ns = clock_->NowNs() - start_;
  if (ns <= 0) return 0;
  const int64_t ticks = ns / kBlockNs * kTicksPerBlock + ns % kBlockNs * kTicksPerBlock / kBlockNs;
  return ticks > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ticks);
}

int64_t TickTimer::DeadlineForTicks(int32_t ticks) const { return start_ + TicksToNs(ticks); }

}  // namespace talvor
