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

void SwitchGrammar(Console& con, bool& state, const std::function<void()>& onChange) {
  const std::string& keyword = con.cmd.keyword;
  switch (ClassifySwitch(con.cmd.param1)) {
    case SwitchWord::Query:
      con.Write(" " + keyword + con.Msg(12));
      con.WriteLn(con.Msg(state ? 10 : 11));
      return;
    case SwitchWord::On:
    case SwitchWord::Off:
      state = ClassifySwitch(con.cmd.param1) == SwitchWord::On;
      if (onChange) onChange();
      con.WriteLn(con.Msg(15) + keyword + con.Msg(state ? 13 : 14));
      return;
    case SwitchWord::Toggle:
      // A toggle is the same command again with the opposite word, as if typed.
      con.cmd.param1 = state ? "OFF" : "ON";
      SwitchGrammar(con, state, onChange);
      return;
    case SwitchWord::Other:
      con.WriteLn(con.Msg(16));
      return;
  }
}

}  // namespace talvor
