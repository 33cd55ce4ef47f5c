#include "console/HiRes.h"

#include "console/SwitchGrammar.h"

namespace talvor {
namespace {


// The mode switch: the screen cleared at its new height and whole the text
// window, as the PC's mode switch left it; the panel is to be drawn again for it.
void SetScreenLines(Console& con, int rows) { con.screen.Resize(rows); }

}  // namespace

bool HiResCapable(const Console& con) { return con.TerminalRows() >= kHiResMinRows; }

void CmdHiRes(Console& con, const CommandLine& cmd) {
  if (!HiResCapable(con)) {
    con.ShowWarning(con.Msg(Message::NoHiRes));
    return;
  }
  RunSwitch(ClassifySwitch(cmd.param1),
            {.stateForQuery = [&con] { return con.hiResEnabled; },
             .stateForToggle = {},
             .report = [&](bool on) { ReportSwitchState(con, cmd, on); },
             // The confirmation goes first, and the mode switch clears it at once.
             .turn =
                 [&](bool on) {
                   con.WriteLn(con.Msg(Message::Ok) + cmd.keyword + con.Msg(on ? Message::IsOn : Message::IsOff));
                   con.hiResEnabled = on;
                   SetScreenLines(con, on ? con.TerminalRows() : kNormalScreenLines);
                   con.Tell(Reaction::ScreenUsed);
                 },
             .refused = {},
             .after = {},
             .other = [&con] { con.WriteLn(con.Msg(Message::SwitchParameters)); }});
}

bool TerminalBelowScreenLines(const Console& con) {
  const int rows = con.screen.Rows();
  const int shownOn = con.TerminalRows();  // 0: no terminal
  return rows > kNormalScreenLines && shownOn > 0 && shownOn < rows;
}

void LeaveHiRes(Console& con) {
  con.hiResEnabled = false;
  SetScreenLines(con, kNormalScreenLines);
  // Between commands, with no line to end: the panel follows at once.
  if (con.panel) con.panel->Follow(Reaction::ScreenUsed);
}

void FitHiResToTerminal(Console& con) {
  if (!HiResCapable(con)) return LeaveHiRes(con);
  SetScreenLines(con, con.TerminalRows());
  if (con.panel) con.panel->Follow(Reaction::ScreenUsed);
}

}  // namespace talvor
