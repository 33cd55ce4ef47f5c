#include "rig/Modes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "rig/Cat.h"
#include "rig/Frequency.h"
#include "rig/Status.h"

namespace talvor {

namespace {

struct ModeWord {
  std::string_view word;
  char digit;
};
constexpr ModeWord kModeWords[] = {{"LSB", '1'}, {"USB", '2'}, {"CW", '3'},
                                   {"FM", '4'},  {"AM", '5'},  {"FSK", '6'}};
// The modes that have a mode word; CWN (7) has none, so TOGGLE never lands there.
constexpr int kModesWithWord = 6;

int ModeValue(char modeDigit) {
  return modeDigit >= '0' && modeDigit <= '9' ? modeDigit - '0' : 0;
}

}  // namespace

std::string_view ModeName(char modeDigit) {
  const int v = ModeValue(modeDigit);
  return v < static_cast<int>(ModeNames.size()) ? ModeNames[v] : ModeNames[0];
}

std::string_view ModeName(char modeDigit, const RigSpec& rigSpec) {
  const std::string& name = rigSpec.modeNames[static_cast<std::size_t>(ModeValue(modeDigit))];
  return name.empty() ? ModeNames[0] : std::string_view(name);
}

char ParseMode(std::string_view text) {
  for (const ModeWord& m : kModeWords)
    if (IsPrefixOf(text, m.word)) return m.digit;
  return '0';
}

void CmdMode(Rig& rig, const CommandLine& cmd) {
  Console& con = rig.con;
  const std::string& p = cmd.param1;
  if (!p.empty() && IsPrefixOf(p, "TOGGLE")) {
    const int top = std::clamp<int>(rig.rigSpec.maxModes, 1, kModesWithWord);
    int next = ModeValue(rig.state.Status().mode) + 1;
    if (next > top) next = 1;
    con.Dispatch("MODE " + std::string(ModeNames[next]));
    return;
  }
  const char d = ParseMode(p);
  if (d == '0') {
    PollStatus(rig);
    con.WriteLn(con.Msg(Message::CurrentMode) + std::string(ModeName(rig.state.Status().mode, rig.rigSpec)));
    con.WriteLn(con.Msg(Message::PossibleModes));
    return;
  }
  con.WriteLn(con.Msg(Message::Ok) + con.Msg(Message::ModeSetTo) + std::string(ModeName(d, rig.rigSpec)));
  rig.link.SendCommand(cat::SetMode(d));
  rig.con.Tell(Reaction::RigChanged);
}

bool TransmitAllowed(Rig& rig) {
  PollStatus(rig);
  return TransmitAllowedOn(rig, rig.state.Status());
}

bool TransmitAllowedOn(Rig& rig, const RigStatus& s) {
  // As the frequency in use reads for TX: what does not fit 32 bits reads as
  // 0, and an IF answer without a readable frequency has the VFO's own
  // reading stand in.
  int64_t f = s.frequency > INT32_MAX ? 0 : s.frequency;
  if (f == 0) f = (s.vfoFunction == 'B' ? s.vfoB : s.vfoA).value_or(0);
  if (s.split) {
    // With split the transmitter takes the other side's frequency.
    int64_t t = 0;
    if (s.vfoFunction == 'M') {
      std::string answer;
      const cat::MemoryFormat memory = rig.rigSpec.Memory();
      if (memory.layout != cat::MemoryLayout::None &&
          rig.link.Query(cat::ReadMemory('1', s.channel, memory), answer)) {
        rig.lastAnswer = answer;
        if (const auto mr = cat::DecodeMr(answer, memory)) t = mr->hz;
      }
    } else {
      const char other = s.vfoFunction == 'A' ? 'B' : 'A';
      std::optional<int64_t> known = other == 'A' ? s.vfoA : s.vfoB;
      if (!known) {
        std::string answer;
        if (rig.link.QueryFixed(cat::ReadVfoFrequency(other), answer, cat::kFrequencyAnswerBytes))
          if ((known = cat::DecodeFrequencyAnswer(answer))) rig.state.LearnFrequency(other, *known);
      }
      t = known.value_or(0);
    }
    return rig.rigSpec.Transmits(t, true);
  }
  return rig.rigSpec.Transmits(f, false);
}

void CmdTx(Rig& rig, const CommandLine&) {
  Console& con = rig.con;
  if (TransmitAllowed(rig)) {
    rig.link.SendCommand(cat::Transmit());
    // Known at once, not at the next poll: an end of the program before that
    // poll's answer still unkeys the rig.
    rig.state.LearnTransmitting(true);
    con.WriteLn(con.Msg(Message::Ok) + con.Msg(Message::SwitchedToTx));
  } else {
    con.ShowWarning(con.Msg(Message::TooLowForTransmitter));
  }
  rig.con.Tell(Reaction::RigChanged);
}

void CmdRx(Rig& rig, const CommandLine&) {
  rig.link.SendCommand(cat::Receive());
  rig.state.LearnTransmitting(false);
  rig.con.WriteLn(rig.con.Msg(Message::Ok) + rig.con.Msg(Message::SwitchedToRx));
  rig.con.Tell(Reaction::RigChanged);
}

void CmdPtt(Rig& rig, const CommandLine& cmd) {
  if (!rig.con.PanelShown()) PollStatus(rig);
  if (rig.state.Status().transmitting)
    CmdRx(rig, cmd);
  else
    CmdTx(rig, cmd);
}

void SendVoice(Rig& rig) { rig.link.SendCommand(cat::Voice()); }

}  // namespace talvor
