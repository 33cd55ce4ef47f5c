#pragma once
// A panel as the console sees it, for consoles without a transceiver: shown or
// not, and what was asked of it.
#include <cstdint>
#include <functional>

#include "base/Clock.h"
#include "console/Panel.h"

namespace talvor::test {

class FakePanel final : public Panel {
 public:
  explicit FakePanel(Clock& clock) : idle_(clock) {}

  bool shown = false;
  int refreshes = 0, forcedRefreshes = 0, redraws = 0, recolors = 0, lastStatusShows = 0;
  // Run on each call, after it was counted.
  std::function<void()> onRefresh, onRedraw;
  // The clock's next check; by default a second after the call.
  std::function<int64_t()> onClockTick;

  bool Shown() const override { return shown; }
  void Refresh() override {
    ++refreshes;
    if (onRefresh) onRefresh();
  }
  void ForceRefresh() override { ++forcedRefreshes; }
  void Redraw() override {
    ++redraws;
    if (onRedraw) onRedraw();
  }
  void Recolor() override { ++recolors; }
  void ShowLastStatus() override { ++lastStatusShows; }
  int64_t TickClock() override {
    return onClockTick ? onClockTick() : idle_.clock().NowNs() + 1'000'000'000;
  }
  TickTimer& IdleTimer() override { return idle_; }

 private:
  TickTimer idle_;
};

}  // namespace talvor::test
