#pragma once
// The status panel's owner: whether it is shown, its scale, the clock's phase,
// the idle timer and the fields it last drew. It draws the panel from the rig's
// state, which it reads and never copies, and is the console's Panel.
#include <cstdint>
#include <ctime>
#include <optional>

#include "console/Panel.h"
#include "rig/Rig.h"
#include "rig/StationNotes.h"
#include "screen/StatusPanel.h"

namespace talvor {

class StatusView final : public Panel {
 public:
  StatusView(Rig& rig, StationNotes& notes) : rig_(rig), notes_(notes), idleTimer_(rig.con.clock) {}

  // --- Panel ---
  bool Shown() const override { return shown_; }
  // Polls and rewrites what changed; the clock always.
  void Refresh() override;
  // DrawFrame, then Refresh.
  void Redraw() override;
  // `ForceRefresh`: every stored frequency read again and every field rewritten.
  void ForceRefresh() override;
  void Recolor() override;
  void ShowLastStatus() override;
  int64_t TickClock() override;
  TickTimer& IdleTimer() override { return idleTimer_; }
  // The panel's way with each reaction, and for a changed rig behind a hidden
  // panel the status poll.
  void Follow(Reaction reaction) override;

  // Shown or hidden; nothing is drawn or cleared.
  void SetShown(bool shown) { shown_ = shown; }
  // The whole screen cleared, the frame drawn with the scale
  // of the receive range, every field to be written by the next refresh.
  void DrawFrame();

  Rig& rig() const { return rig_; }
  // What the fields show of the rig's state as it stands now.
  PanelFields Fields() const;
  // What the fields were last written with; none when every field is to be
  // written by the next refresh.
  const std::optional<PanelFields>& Drawn() const { return drawn_; }
  const PanelScale& Scale() const { return scale_; }

  // When the wall clock's second turns over, learnt from the clock checks, so
  // that the clock can be written on time between polls.
  struct ClockPhase {
    std::time_t second = -1;  // the second seen last
    int64_t earliestNs = 0;   // it began after this clock time...
    int64_t latestNs = 0;     // ...and no later than this one
    int64_t lastCheckNs = 0;
  };
  void ForgetClockPhase() { clockPhase_ = {}; }

 private:
  // The frame in the current colours; `wholeScreen` false keeps the command area.
  void DrawFrameOn(bool wholeScreen);
  // Writes the clock and the fields that changed, after a poll when `poll`.
  void Update(bool poll);

  Rig& rig_;
  StationNotes& notes_;
  bool shown_ = false;
  PanelScale scale_;
  ClockPhase clockPhase_;
  TickTimer idleTimer_;
  // Drawing state, not the rig's: what the field cells hold, so that a
  // refresh writes only when the picture they show changed, and the number of
  // times the rig's state had been forgotten when they were written (a state
  // forgotten since has every field written again).
  std::optional<PanelFields> drawn_;
  uint64_t drawnAfterForgetting_ = 0;
};

// INFORMATION and IF: shows or hides the panel.
void CmdInformation(StatusView& view, const CommandLine& cmd);

}  // namespace talvor
