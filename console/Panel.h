#pragma once
// What the console knows of the status panel: whether it is shown, and how to
// bring it up to date. The status view of the transceiver room implements it;
// a console without a panel has none.
#include <cstdint>

#include "base/Clock.h"

namespace talvor {

// What a command did that the panel has to follow. A handler tells it
// (Console::Tell) instead of refreshing anything itself; the dispatcher has the
// panel follow it once the line is over, in the order told.
enum class Reaction : uint8_t {
  // The transceiver changed: with the panel shown everything is read again
  // and every field rewritten, else the status is polled.
  RigChanged,
  // What the panel shows changed beside the transceiver (the station notes):
  // every field rewritten, when it is shown.
  PanelStale,
  // The whole screen was used: frame and fields drawn anew, when it is shown.
  ScreenUsed,
  // The colours changed: frame and fields in them, when it is shown.
  Recolored,
};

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

  // Does what a command told; a panel that is not shown has nothing to draw.
  virtual void Follow(Reaction reaction) {
    if (!Shown()) return;
    switch (reaction) {
      case Reaction::RigChanged:
      case Reaction::PanelStale: ForceRefresh(); break;
      case Reaction::ScreenUsed: Redraw(); break;
      case Reaction::Recolored: Recolor(); break;
    }
  }
};

}  // namespace talvor
