// The prompt's line editor: collects one line while keeping the status screen
// current, and runs the hot keys without ending the line.
#include <algorithm>
#include <limits>

#include "console/CommandLoop.h"
#include "console/HiRes.h"

namespace talvor {
namespace {

constexpr int64_t kForever = std::numeric_limits<int64_t>::max();
constexpr int64_t kSecondNs = 1'000'000'000;
// The status screen is refreshed once more than this many ticks passed without a key.
constexpr int32_t kIdleTicks = 18;

bool IsTuningKey(uint8_t scan) {
  switch (scan) {
    case keys::kHome: case keys::kEnd: case keys::kPgUp: case keys::kPgDn:
    case keys::kUp: case keys::kDown: case keys::kLeft: case keys::kRight:
      return true;
    default:
      return false;
  }
}

// True when the key ends the line.
bool HandleExtended(Console& con, uint8_t scan, std::string& line) {
  if (FKeyTable::IsFKey(scan)) {
    const std::optional<std::string> macro = con.fkeys.GetMacro(scan);
    if (!macro) return false;
    line = macro->substr(0, kMaxLine);
    return true;
  }
  if (scan == keys::kAltX) {
    con.quitRequested = true;
    return true;
  }
  if (IsTuningKey(scan) && con.services && con.services->TuningKey(scan)) {
    // The step has just read the rig's status: the panel shows it at once
    // instead of after the next idle second.
    if (con.PanelShown()) con.panel->ShowLastStatus();
  }
  return false;
}

bool HandleKey(Console& con, Key key, std::string& line) {
  if (key.Extended()) return HandleExtended(con, key.scan, line);
  switch (key.ch) {
    case keys::kEnter:
      return true;
    case keys::kBackspace:
      if (!line.empty()) {
        con.Write("\b \b");
        line.pop_back();
      }
      return false;
    case keys::kCtrlR: {
      const std::string added = con.previousLine.substr(0, kMaxLine - std::min(line.size(), kMaxLine));
      con.Write(added);
      line += added;
      return false;
    }
    case keys::kCtrlV:
      if (con.services) con.services->SendVoice();
      return false;
    case keys::kEsc:
      con.Write(std::string(line.size(), '\b'));
      con.screen.ClrEol();
      line.clear();
      return false;
    case keys::kCtrlL:
      if (con.services) con.services->Repaint();
      return false;
    default:
      if (line.size() < kMaxLine) {
        const char c = static_cast<char>(key.ch);
        con.Write(std::string_view(&c, 1));
        line.push_back(c);
      } else {
        con.FullLineClick();
      }
      return false;
  }
}

}  // namespace

std::string ReadCommandLine(Console& con, std::string_view typed, bool* unfinished) {
  std::string line(typed.substr(0, std::min(typed.size(), kMaxLine)));
  con.Write(line);
  if (unfinished) *unfinished = false;
  int64_t nextClockTick = std::numeric_limits<int64_t>::min();
  bool ended = false;
  while (!ended) {
    // Only between keys: a key is handled on the screen it was typed on.
    if (unfinished && TerminalBelowScreenLines(con)) {
      *unfinished = true;
      return line;
    }
    if (con.keys.KeyPressed()) {
      ended = HandleKey(con, con.keys.ReadKey(), line);
      // What was typed while the key was handled is dropped, so a held tuning
      // key does not queue up exchanges; what had arrived before stays.
      con.keys.DiscardNewArrivals();
      if (con.panel) con.panel->IdleTimer().StartTimer();
      continue;
    }
    int64_t deadline = kForever;
    if (con.PanelShown()) {
      Panel& panel = *con.panel;
      TickTimer& idle = panel.IdleTimer();
      if (idle.Elapsed() > kIdleTicks) {
        panel.Refresh();
        // The status poll restarts the timer; a refresh that could not poll must
        // not be repeated at once either.
        idle.StartTimer();
        continue;
      }
      deadline = idle.DeadlineForTicks(kIdleTicks + 1);
      const int64_t now = con.clock.NowNs();
      if (now >= nextClockTick) {
        nextClockTick = panel.TickClock();
        if (nextClockTick <= now) nextClockTick = now + kSecondNs;
      }
      deadline = std::min(deadline, nextClockTick);
    }
    if (unfinished)
      con.keys.WaitKeyOrResize(deadline);
    else
      con.keys.WaitKey(deadline);
  }
  con.previousLine = line;
  con.WriteLn();
  return line;
}

}  // namespace talvor
