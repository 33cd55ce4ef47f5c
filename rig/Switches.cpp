#include "rig/Switches.h"

#include <string>

#include "console/SwitchGrammar.h"
#include "rig/Status.h"

namespace talvor {

namespace {

constexpr uint16_t kMaxRitSteps = 120;

// Runs a switch command again with the opposite word, as TOGGLE does.
void RunAgain(Rig& rig, bool on, void (*command)(Rig&)) {
  rig.con.cmd.param1 = on ? "OFF" : "ON";
  command(rig);
}

// Status poll unless the panel keeps it fresh.
void PollUnlessShown(Rig& rig) {
  if (!rig.con.statusShown) PollStatus(rig);
}

void ReportState(Rig& rig, bool on, std::string_view suffix = {}) {
  Console& con = rig.con;
  con.Write(" " + con.cmd.keyword + con.Msg(12));
  con.WriteLn(con.Msg(on ? 10 : 11) + std::string(suffix));
}

void ReportSwitched(Rig& rig, int message) {
  rig.con.WriteLn(rig.con.Msg(15) + rig.con.cmd.keyword + rig.con.Msg(message));
}

// SCAN and SPLIT: the shared form; `memoryRefused` stops both ways in memory mode.
void PlainSwitch(Rig& rig, bool RigStatus::*state, std::string_view onCmd,
                 std::string_view offCmd, bool memoryRefused, void (*self)(Rig&)) {
  Console& con = rig.con;
  const SwitchWord word = ClassifySwitch(con.cmd.param1);
  if ((word == SwitchWord::On || word == SwitchWord::Off) && memoryRefused &&
      rig.status.vfoFunction == 'M') {
    con.ShowWarning(con.Msg(50));
    return;
  }
  switch (word) {
    case SwitchWord::Query:
      PollStatus(rig);
      ReportState(rig, rig.status.*state);
      break;
    case SwitchWord::On:
      ReportSwitched(rig, 13);
      rig.link.SendCommand(onCmd);
      break;
    case SwitchWord::Off:
      ReportSwitched(rig, 14);
      rig.link.SendCommand(offCmd);
      break;
    case SwitchWord::Toggle:
      PollUnlessShown(rig);
      RunAgain(rig, rig.status.*state, self);
      break;
    case SwitchWord::Other:
      con.WriteLn(con.Msg(16));
      break;
  }
}

uint16_t RitSteps(std::string_view word) {
  const auto n = static_cast<uint16_t>(ParseNumber(word).value_or(0));
  if (n == 0) return 1;
  return n > kMaxRitSteps ? kMaxRitSteps : n;
}

}  // namespace

void CmdLock(Rig& rig) {
  Console& con = rig.con;
  switch (ClassifySwitch(con.cmd.param1)) {
    case SwitchWord::Query:
      QueryLock(rig);
      con.WriteLn(rig.limits.name + con.Msg(rig.status.locked ? 25 : 26));
      break;
    case SwitchWord::On:
      con.WriteLn(con.Msg(15) + con.Msg(27));
      rig.link.SendCommand("LK1");
      break;
    case SwitchWord::Off:
      con.WriteLn(con.Msg(15) + con.Msg(28));
      rig.link.SendCommand("LK0");
      break;
    case SwitchWord::Toggle:
      // The panel does not show the lock, so the rig is always asked.
      QueryLock(rig);
      RunAgain(rig, rig.status.locked, CmdLock);
      break;
    case SwitchWord::Other:
      con.WriteLn(con.Msg(16));
      break;
  }
}

void CmdScan(Rig& rig) { PlainSwitch(rig, &RigStatus::scanning, "SC1", "SC0", false, CmdScan); }

void CmdSplit(Rig& rig) { PlainSwitch(rig, &RigStatus::split, "SP1", "SP0", true, CmdSplit); }

void CmdRit(Rig& rig) {
  Console& con = rig.con;
  const uint16_t steps = RitSteps(con.cmd.param2);
  const std::string& p = con.cmd.param1;
  const SwitchWord word = ClassifySwitch(p);
  if (word == SwitchWord::Query) {
    PollStatus(rig);
    ReportState(rig, rig.status.ritEnabled, MessageText(37, WithOffset(rig.status.offset)));
  } else if (word == SwitchWord::On) {
    ReportSwitched(rig, 38);
    rig.link.SendCommand("RT1");
  } else if (word == SwitchWord::Off) {
    ReportSwitched(rig, 39);
    rig.link.SendCommand("RT0");
  } else if (IsPrefixOf(p, "CLEAR")) {
    ReportSwitched(rig, 40);
    rig.link.SendCommand("RC");
  } else if (IsPrefixOf(p, "UP") || IsPrefixOf(p, "DOWN")) {
    const bool up = IsPrefixOf(p, "UP");
    for (uint16_t i = 0; i < steps; ++i) rig.link.SendCommand(up ? "RU" : "RD");
    con.WriteLn(con.Msg(15) + con.cmd.keyword + con.Msg(up ? 41 : 42) + std::to_string(steps) +
                con.Msg(43));
  } else if (word == SwitchWord::Toggle) {
    PollUnlessShown(rig);
    RunAgain(rig, rig.status.ritEnabled, CmdRit);
  } else {
    con.WriteLn(con.Msg(44));
  }
  PollStatus(rig);
}

void CmdXit(Rig& rig) {
  Console& con = rig.con;
  switch (ClassifySwitch(con.cmd.param1)) {
    case SwitchWord::Query:
      PollStatus(rig);
      ReportState(rig, rig.status.xitEnabled, MessageText(61, WithOffset(rig.status.offset)));
      break;
    case SwitchWord::On:
      ReportSwitched(rig, 38);
      rig.link.SendCommand("XT1");
      break;
    case SwitchWord::Off:
      ReportSwitched(rig, 39);
      rig.link.SendCommand("XT0");
      break;
    case SwitchWord::Toggle:
      PollUnlessShown(rig);
      RunAgain(rig, rig.status.xitEnabled, CmdXit);
      break;
    case SwitchWord::Other:
      con.WriteLn(con.Msg(16));
      break;
  }
  PollStatus(rig);
}

}  // namespace talvor
