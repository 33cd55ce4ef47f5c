#include "console/SwitchGrammar.h"

#include <string>

namespace talvor {

SwitchWord ClassifySwitch(std::string_view param1) {
  if (param1.empty()) return SwitchWord::Query;
  if (param1 == "ON" || param1 == "1") return SwitchWord::On;
  if (param1 == "OF" || param1 == "OFF" || param1 == "0") return SwitchWord::Off;
  if (IsPrefixOf(param1, "TOGGLE")) return SwitchWord::Toggle;
  return SwitchWord::Other;
}

void RunSwitch(SwitchWord word, const SwitchActions& a) {
  switch (word) {
    case SwitchWord::Query:
      a.report(a.stateForQuery());
      break;
    case SwitchWord::On:
    case SwitchWord::Off:
      if (a.refused && a.refused()) return;
      a.turn(word == SwitchWord::On);
      break;
    case SwitchWord::Toggle:
      RunSwitch((a.stateForToggle ? a.stateForToggle() : a.stateForQuery()) ? SwitchWord::Off
                                                                             : SwitchWord::On,
                a);
      break;
    case SwitchWord::Other:
      a.other();
      break;
  }
  if (a.after) a.after();
}

void ReportSwitchState(Console& con, const CommandLine& cmd, bool on, std::string_view tail) {
  con.Write(" " + cmd.keyword + con.Msg(Message::Is));
  con.WriteLn(con.Msg(on ? Message::On : Message::Off) + std::string(tail));
}

void SwitchGrammar(Console& con, const CommandLine& cmd, bool& state,
                   const std::function<void()>& onChange) {
  RunSwitch(ClassifySwitch(cmd.param1),
            {.stateForQuery = [&state] { return state; },
             .stateForToggle = {},
             .report = [&](bool on) { ReportSwitchState(con, cmd, on); },
             .turn =
                 [&](bool on) {
                   state = on;
                   if (onChange) onChange();
                   con.WriteLn(con.Msg(Message::Ok) + cmd.keyword + con.Msg(on ? Message::IsOn : Message::IsOff));
                 },
             .refused = {},
             .after = {},
             .other = [&con] { con.WriteLn(con.Msg(Message::SwitchParameters)); }});
}

}  // namespace talvor
