#include "rig/FrequencyCommands.h"

#include "rig/Cat.h"
#include "rig/Frequency.h"
#include "rig/Modes.h"
#include "rig/Status.h"
#include "screen/StatusPanel.h"

namespace talvor {

namespace {

std::string ShownVfo(const std::optional<int64_t>& hz) {
  const FreqGroups g = FrequencyGroups(hz);
  return g[1] + "." + g[2] + "." + g[3];
}

// ParseFrequency with the range check, message 62 when it fails.
std::optional<int64_t> TypedFrequency(Rig& rig, std::string_view text) {
  const std::optional<int64_t> hz = ParseFrequency(text, true, rig.rigSpec);
  if (!hz) rig.con.WriteLn(rig.con.Msg(Message::FrequencyOutOfRange));
  return hz;
}

// MODE with `word` as its parameter, as the VFO command's fourth word asks for.
void RunMode(Rig& rig, const std::string& word) {
  CommandLine mode;
  mode.command = mode.keyword = "MODE";
  mode.param1 = word;
  mode.line = mode.typed = "MODE " + word;
  CmdMode(rig, mode);
}

}  // namespace

void CmdVfo(Rig& rig, const CommandLine& cmd) {
  Console& con = rig.con;
  PollStatus(rig);
  const char vfo = rig.state.Status().vfoFunction;
  if (cmd.param1.empty()) {
    con.WriteLn("  VFO A: " + ShownVfo(rig.state.Status().vfoA) + (vfo == 'A' ? con.Msg(Message::Active) : ""));
    con.WriteLn("  VFO B: " + ShownVfo(rig.state.Status().vfoB) + (vfo == 'B' ? con.Msg(Message::Active) : ""));
  } else if (cmd.param1 == "A" || cmd.param1 == "B") {
    if (cmd.param2.empty()) {
      SelectVfo(rig, cmd.param1 == "A" ? '0' : '1');
      con.WriteLn(con.Msg(Message::Ok) + con.Msg(Message::SwitchedToVfo) + cmd.param1);
    } else {
      if (const std::optional<int64_t> hz = TypedFrequency(rig, cmd.param2)) {
        rig.link.SendCommand(cat::SetVfoFrequency(cmd.param1[0], *hz));
        con.WriteLn(con.Msg(Message::Ok) + con.Msg(Message::LoadedIntoVfo) + cmd.param1);
        // The VFO that was loaded may not be the one the rig is on, so the current
        // frequency need not change: re-read both, or VFO would show the old value.
        rig.state.Forget();
      }
    }
  } else {
    const std::optional<int64_t> hz = TypedFrequency(rig, cmd.param1);
    if (vfo != 'A' && vfo != 'B') {
      // Also when the rig reported no known function: "F" and a blank is no command.
      con.WriteLn(con.Msg(Message::ChooseVfoFirst));
    } else if (hz) {
      rig.link.SendCommand(cat::SetVfoFrequency(vfo, *hz));
      if (!cmd.param2.empty())
        RunMode(rig, cmd.param2);
      else
        rig.link.SendCommand(cat::SetMode(DefaultMode(*hz)));
      con.WriteLn(con.Msg(Message::Ok) + con.Msg(Message::LoadedIntoVfo) + vfo);
    }
  }
  rig.con.Tell(Reaction::RigChanged);
}

void CmdVfoMemory(Rig& rig, const CommandLine&) {
  if (!rig.con.PanelShown()) PollStatus(rig);
  switch (rig.state.Status().vfoFunction) {
    case 'A': rig.con.Dispatch("VFO B"); break;
    case 'B': rig.con.Dispatch("MEMORY ON"); break;
    default: rig.con.Dispatch("VFO A"); break;
  }
}

void CmdStep(Rig& rig, const CommandLine& cmd) {
  Console& con = rig.con;
  const std::string& p = cmd.param1;
  if (p.empty()) {
    con.WriteLn(" Step is: " +
                (rig.autoRange ? std::string("AUTORANGE") : std::to_string(rig.tuningStep) + " Hz"));
  } else if (IsPrefixOf(p, "AUTORANGE")) {
    rig.autoRange = true;
  } else if (const auto step = ParseNumber(p)) {
    rig.tuningStep = static_cast<uint16_t>(*step);
    rig.autoRange = false;
    con.WriteLn(con.Msg(Message::Ok) + con.Msg(Message::StepSetTo) + std::to_string(rig.tuningStep));
  } else {
    con.ShowWarning(con.Msg(Message::NumberExpected));  // the step keeps its value
  }
}

void CmdUp(Rig& rig, const CommandLine& cmd) {
  const auto count = static_cast<uint16_t>(ParseNumber(cmd.param1).value_or(0));
  StepUpDown(rig, Direction::Up, count, cmd.param1, false);
}

void CmdDown(Rig& rig, const CommandLine& cmd) {
  const auto count = static_cast<uint16_t>(ParseNumber(cmd.param1).value_or(0));
  StepUpDown(rig, Direction::Down, count, cmd.param1, false);
}

void TuningKey(Rig& rig, uint8_t scan) {
  const RigStatus& s = rig.state.Status();  // as the last poll left it
  const bool memory = s.vfoFunction == 'M';
  switch (scan) {
    case keys::kHome: if (!memory) TuneBy(rig, Direction::Up, 100'000); break;
    case keys::kEnd: if (!memory) TuneBy(rig, Direction::Down, 100'000); break;
    case keys::kPgUp: if (!memory) TuneBy(rig, Direction::Up, 1'000'000); break;
    case keys::kPgDn: if (!memory) TuneBy(rig, Direction::Down, 1'000'000); break;
    case keys::kUp: StepUpDown(rig, Direction::Up, 1, {}, true); break;
    case keys::kDown: StepUpDown(rig, Direction::Down, 1, {}, true); break;
    case keys::kRight:
    case keys::kLeft: {
      const Direction dir = scan == keys::kRight ? Direction::Up : Direction::Down;
      if (s.ritEnabled || s.xitEnabled)
        rig.link.SendCommand(cat::RitStep(dir == Direction::Up));
      else if (memory)
        StepUpDown(rig, dir, 1, {}, true);
      else if (rig.autoRange)
        TuneAuto(rig, dir);
      else
        TuneBy(rig, dir, rig.tuningStep);
      break;
    }
    default: break;
  }
}

}  // namespace talvor
