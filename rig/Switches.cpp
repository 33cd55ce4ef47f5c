#include "rig/Switches.h"

#include <optional>
#include <string>

#include "console/SwitchGrammar.h"
#include "rig/Cat.h"
#include "rig/Frequency.h"
#include "rig/Status.h"

namespace talvor {

namespace {

constexpr uint16_t kMaxRitSteps = 120;
constexpr std::string_view kSplitUnavailable = "SPLIT is not available on this model";

// One switch whose state lives in the transceiver.
struct RigSwitch {
  bool RigStatus::*state;
  std::string (*command)(bool on);
  Message onText, offText;  // the switched report: " OK, " + keyword + text
  // LOCK: the panel does not show the lock, so its state is always asked with
  // "LK", and its reports name the transceiver instead of the keyword.
  bool asksLock;
  bool refusedInMemory;  // SPLIT cannot be switched in memory mode
  // SPLIT is switched the model's way (SwitchSplit), not by `command`.
  bool byModel;
  // RIT and XIT show their offset after the query and poll after every run.
  std::optional<Message> queryTail;
  bool pollsAfter;
};

constexpr RigSwitch kLock{&RigStatus::locked, cat::Lock, Message::RigLocked, Message::RigUnlocked,
                          true, false, false, std::nullopt, false};
constexpr RigSwitch kScan{&RigStatus::scanning, cat::Scan, Message::IsOn, Message::IsOff,
                          false, false, false, std::nullopt, false};
constexpr RigSwitch kSplit{&RigStatus::split, cat::Split, Message::IsOn, Message::IsOff,
                           false, true, true, std::nullopt, false};
constexpr RigSwitch kRit{&RigStatus::ritEnabled, cat::Rit, Message::SwitchedOn, Message::SwitchedOff,
                         false, false, false, Message::RitValue, true};
constexpr RigSwitch kXit{&RigStatus::xitEnabled, cat::Xit, Message::SwitchedOn, Message::SwitchedOff,
                         false, false, false, Message::XitValue, true};

void ReportSwitched(Rig& rig, const CommandLine& cmd, Message message) {
  rig.con.WriteLn(rig.con.Msg(Message::Ok) + cmd.keyword + rig.con.Msg(message));
}

// The switch rule over one row of the table.
SwitchActions ActionsOf(Rig& rig, const CommandLine& cmd, const RigSwitch& row) {
  Console& con = rig.con;
  SwitchActions a;
  a.stateForQuery = [&rig, &row] {
    if (row.asksLock)
      QueryLock(rig);
    else
      PollStatus(rig);
    return rig.state.Status().*row.state;
  };
  a.stateForToggle = [&rig, &row] {
    if (row.asksLock)
      QueryLock(rig);
    else if (!rig.con.PanelShown())  // the panel keeps the status fresh
      PollStatus(rig);
    return rig.state.Status().*row.state;
  };
  a.report = [&rig, &con, &cmd, &row](bool on) {
    if (row.asksLock) {
      con.WriteLn(rig.rigSpec.name + con.Msg(on ? Message::IsLocked : Message::IsUnlocked));
    } else {
      const std::string tail =
          row.queryTail ? MessageText(*row.queryTail, WithOffset(rig.state.Status().offset)) : std::string();
      ReportSwitchState(con, cmd, on, tail);
    }
  };
  a.turn = [&rig, &con, &cmd, &row](bool on) {
    if (row.asksLock)
      con.WriteLn(con.Msg(Message::Ok) + con.Msg(on ? row.onText : row.offText));
    else
      ReportSwitched(rig, cmd, on ? row.onText : row.offText);
    // Receive stays on the VFO in use; split transmits on the other one.
    if (row.byModel)
      SwitchSplit(rig, on, rig.state.Status().vfoFunction);
    else
      rig.link.SendCommand(row.command(on));
  };
  if (row.refusedInMemory) {
    a.refused = [&rig, &con, &row] {
      if (row.byModel && rig.rigSpec.splitControl == SplitControl::None) {
        con.ShowWarning(kSplitUnavailable);
        return true;
      }
      if (rig.state.Status().vfoFunction != 'M') return false;
      con.ShowWarning(con.Msg(Message::NoSplitInMemoryMode));
      return true;
    };
  }
  if (row.pollsAfter) a.after = [&rig] { PollStatus(rig); };
  a.other = [&con] { con.WriteLn(con.Msg(Message::SwitchParameters)); };
  return a;
}

void RunRigSwitch(Rig& rig, const CommandLine& cmd, const RigSwitch& row) {
  RunSwitch(ClassifySwitch(cmd.param1), ActionsOf(rig, cmd, row));
}

uint16_t RitSteps(std::string_view word) {
  const auto n = static_cast<uint16_t>(ParseNumber(word).value_or(0));
  if (n == 0) return 1;
  return n > kMaxRitSteps ? kMaxRitSteps : n;
}

}  // namespace

void CmdLock(Rig& rig, const CommandLine& cmd) { RunRigSwitch(rig, cmd, kLock); }

void CmdScan(Rig& rig, const CommandLine& cmd) { RunRigSwitch(rig, cmd, kScan); }

void CmdSplit(Rig& rig, const CommandLine& cmd) { RunRigSwitch(rig, cmd, kSplit); }

void CmdXit(Rig& rig, const CommandLine& cmd) { RunRigSwitch(rig, cmd, kXit); }

// RIT knows three words more than the other switches.
void CmdRit(Rig& rig, const CommandLine& cmd) {
  Console& con = rig.con;
  const std::string& p = cmd.param1;
  SwitchActions a = ActionsOf(rig, cmd, kRit);
  a.other = [&rig, &con, &cmd, &p] {
    if (IsPrefixOf(p, "CLEAR")) {
      ReportSwitched(rig, cmd, Message::Cleared);
      rig.link.SendCommand(cat::ClearRit());
    } else if (IsPrefixOf(p, "UP") || IsPrefixOf(p, "DOWN")) {
      const bool up = IsPrefixOf(p, "UP");
      const uint16_t steps = RitSteps(cmd.param2);
      // A long run of steps stops on Ctrl-C after the step in progress, as UP
      // and DOWN do, and reports the steps made.
      uint16_t made = 0;
      while (made < steps) {
        rig.link.SendCommand(cat::RitStep(up));
        ++made;
        if (con.PollKey() == PollResult::KeyAbort) break;
      }
      con.WriteLn(con.Msg(Message::Ok) + cmd.keyword + con.Msg(up ? Message::Incremented : Message::Decremented) +
                  std::to_string(made) + con.Msg(Message::Steps));
    } else {
      con.WriteLn(con.Msg(Message::RitParameters));
    }
  };
  RunSwitch(ClassifySwitch(p), a);
}

}  // namespace talvor
