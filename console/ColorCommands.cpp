#include "console/ColorCommands.h"

#include <string>

#include "console/FKeyCommands.h"
#include "console/SwitchGrammar.h"
#include "screen/Primitives.h"

namespace talvor {
namespace {

constexpr std::size_t kNameWidth = 16, kColorWidth = 20;
constexpr int kColors = 16;

void ListScheme(Console& con) {
  if (con.PanelShown()) con.UseWholeScreen();
  for (int i = 0; i < kElementCount; ++i) {
    std::string entry = PadOrCut(ColorScheme::Name(i), kNameWidth) + ": " +
                        PadOrCut(ColorName(con.scheme.At(i)), kColorWidth);
    if (i % 2 == 0)
      con.Write(entry);
    else
      con.WriteLn(entry);
  }
  con.PauseAndRedraw();
}

}  // namespace

void CmdColor(Console& con, const CommandLine& cmd) {
  SwitchGrammar(con, cmd, con.colorEnabled, [&con] {
    if (!con.PanelShown()) return;
    // Switching the panel off and on draws it anew in the chosen mode.
    if (con.Dispatch("INFORMATION TOGGLE")) con.Dispatch("INFORMATION TOGGLE");
  });
}

void CmdSet(Console& con, const CommandLine& cmd) {
  const std::string afterSet = DropFirstWord(cmd.line, kBlankTab);
  const std::string sub = WordOf(afterSet, 1, kBlankTab);
  if (sub.empty())
    con.WriteLn(con.Msg(Message::NeedMoreParameters));
  else if (IsPrefixOf(sub, "COLOR"))
    SetColor(con, afterSet);
  else if (IsPrefixOf(sub, "FKEY"))
    SetFKey(con, DropFirstWord(cmd.typed, kBlankTab));  // a key may hold a shell command
  else
    con.WriteLn(con.Msg(Message::SetUsage));
}

int FindElement(std::string_view word) {
  const std::string typed = UpperCase(word);
  for (int i = 0; i < kElementCount; ++i)
    if (IsPrefixOf(typed, UpperCase(ColorScheme::Name(i)))) return i;
  return -1;
}

void SetColor(Console& con, std::string_view afterSet) {
  const std::string elementWord = WordOf(afterSet, 2, kBlankTab);
  const std::string colorWord = WordOf(afterSet, 3, kBlankTab);
  if (elementWord.empty()) {
    ListScheme(con);
    return;
  }
  const int element = FindElement(elementWord);
  if (element < 0) {
    con.WriteLn(con.Msg(Message::InvalidElement) + elementWord);
    return;
  }
  if (colorWord.empty()) {
    con.WriteLn(con.Msg(Message::NoColor));
    return;
  }
  const uint8_t color = ColorNumber(colorWord, true);
  if (color == kNoColor) {
    con.WriteLn(con.Msg(Message::InvalidColor));
    for (int n = 0; n < kColors; ++n) con.WriteLn(" " + std::string(ColorName(n)));
    return;
  }
  con.scheme.Set(element, color);
  con.WriteLn(con.Msg(Message::Ok) + std::string(ColorScheme::Name(element)) + con.Msg(Message::NowSetTo) +
              std::string(ColorName(color)));
  // The frame carries colours that a field refresh does not rewrite.
  con.Tell(Reaction::Recolored);
}

}  // namespace talvor
