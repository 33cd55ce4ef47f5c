#include "console/HiRes.h"

#include "console/SwitchGrammar.h"

namespace talvor {
namespace {

constexpr int kMsgOk = 15, kMsgIsOn = 13, kMsgIsOff = 14, kMsgParameters = 16;
constexpr int kMsgNoHiRes = 24;

// The mode switch: the screen cleared at its new height and whole the text
// window, as the PC's mode switch left it; the panel drawn again for it.
void SetScreenLines(Console& con, int rows) {
  con.screen.Resize(rows);
  if (con.PanelShown()) con.panel->Redraw();
}

}  // namespace

bool HiResCapable(const Console& con) { return con.TerminalRows() >= kHiResMinRows; }

void CmdHiRes(Console& con, const CommandLine& cmd) {
  if (!HiResCapable(con)) {
    con.ShowWarning(con.Msg(kMsgNoHiRes));
    return;
  }
  RunSwitch(ClassifySwitch(cmd.param1),
            {.stateForQuery = [&con] { return con.hiResEnabled; },
             .stateForToggle = {},
             .report = [&](bool on) { ReportSwitchState(con, cmd, on); },
             // The confirmation goes first, and the mode switch clears it at once.
             .turn =
                 [&](bool on) {
                   con.WriteLn(con.Msg(kMsgOk) + cmd.keyword + con.Msg(on ? kMsgIsOn : kMsgIsOff));
                   con.hiResEnabled = on;
                   SetScreenLines(con, on ? con.TerminalRows() : kNormalScreenLines);
                 },
             .refused = {},
             .after = {},
             .other = [&con] { con.WriteLn(con.Msg(kMsgParameters)); }});
}

bool TerminalBelowScreenLines(const Console& con) {
  const int rows = con.screen.Rows();
  const int shownOn = con.TerminalRows();  // 0: no terminal
  return rows > kNormalScreenLines && shownOn > 0 && shownOn < rows;
}

void LeaveHiRes(Console& con) {
  con.hiResEnabled = false;
  SetScreenLines(con, kNormalScreenLines);
}

}  // namespace talvor
