#pragma once
// What the console knows of the status panel: whether it is shown, and how to
// bring it up to date. The status view of the transceiver room implements it;
// a console without a panel has none.
#include <cstdint>

#include "base/Clock.h"

namespace talvor {

class Panel {
 public:
  virtual ~Panel() = default;
  virtual bool Shown() const = 0;
  // Polls and rewrites what changed, the clock always.
  virtual void Refresh() = 0;
  // A command changed the transceiver: everything read again, every field rewritten.
  virtual void ForceRefresh() = 0;
  // The whole screen was used: frame and fields drawn anew.
  virtual void Redraw() = 0;
  // The colours changed: frame and fields drawn anew, the command area below
  // the panel left as it stands.
  virtual void Recolor() = 0;
  // After a tuning key: the fields as the key's own step read the status, with
  // no exchange of its own.
  virtual void ShowLastStatus() = 0;
  // Writes the clock when its second turned over; returns the clock time at
  // which to look again.
  virtual int64_t TickClock() = 0;
  // Paces the idle refresh: every handled key and every status poll restart it.
  virtual TickTimer& IdleTimer() = 0;
};

}  // namespace talvor
