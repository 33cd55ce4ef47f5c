#pragma once
// Time base of every time-out: a monotonic clock counted in PC ticks (18.2 a second).
#include <cstdint>

namespace talvor {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic nanoseconds; never goes backwards, never wraps within a run.
  virtual int64_t NowNs() = 0;
};

// CLOCK_MONOTONIC.
class MonotonicClock final : public Clock {
 public:
  int64_t NowNs() override;
};

// A clock that only moves when told to; lets time-out tests run in microseconds.
class FakeClock final : public Clock {
 public:
  int64_t NowNs() override { return now_; }
  void Advance(int64_t ns) { now_ += ns; }
  void AdvanceTo(int64_t ns) { if (ns > now_) now_ = ns; }
 private:
  int64_t now_ = 1'000'000'000;
};

inline constexpr double kTicksPerSecond = 18.2;
// Nanoseconds from the timer's start to the start of tick n.
int64_t TicksToNs(int32_t ticks);

class TickTimer {
 public:
  explicit TickTimer(Clock& clock) : clock_(&clock) { StartTimer(); }
  void StartTimer();
  // Whole ticks since StartTimer.
  int32_t Elapsed() const;
  // The clock time at which Elapsed() first reaches `ticks`.
  int64_t DeadlineForTicks(int32_t ticks) const;
  Clock& clock() const { return *clock_; }
 private:
  Clock* clock_;
  int64_t start_ = 0;
};

}  // namespace talvor
