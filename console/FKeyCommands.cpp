#include "console/FKeyCommands.h"

#include <string>

namespace talvor {
namespace {

constexpr std::string_view kStoreFailed = "$$$$ Error storing F-Key data !";
constexpr std::string_view kModifierSeparator = "-";
constexpr std::size_t kGroupWidth = 6;
constexpr int kKeys = 10;

void ListKeys(Console& con) {
  if (con.PanelShown()) con.UseWholeScreen();
  const Rect window = con.screen.WindowRect();
  // The last row of the window counted from 0: the pause takes the place of
  // the line that would push the first lines of the page out of sight.
  const int lastRow = window.bottom - window.top;
  int counter = 0;
  for (int group = 0; group < FKeyTable::kGroups; ++group) {
    for (int key = 1; key <= kKeys; ++key) {
      const auto& text = con.fkeys.Slot(group, key);
      if (!text) continue;
      if (counter + 1 == lastRow) {
        con.PauseForKey();
        counter = 0;
      } else {
        ++counter;
      }
      con.WriteLn(PadOrCut(FKeyTable::GroupName(group), kGroupWidth) + "- F" +
                  std::to_string(key) + (key < kKeys ? "   " : "  ") + *text);
    }
  }
  con.PauseAndRedraw();
}

}  // namespace

void SetFKey(Console& con, std::string_view afterSet) {
  std::string rest = DropFirstWord(afterSet, kBlankTab);
  if (rest.empty()) {
    ListKeys(con);
    return;
  }
  // The modifier is joined to the number by "-" (SHIFT-3, C-10): with a blank
  // in between, the modifier word is read as the number and fails.
  int group = 0;
  const std::string modifier = UpperCase(WordOf(rest, 1, kModifierSeparator));
  for (int g = 1; g < FKeyTable::kGroups; ++g) {
    if (IsPrefixOf(modifier, UpperCase(FKeyTable::GroupName(g)))) {
      group = g;
      rest = DropFirstWord(rest, kModifierSeparator);
      break;
    }
  }
  const int32_t key = ParseNumber(WordOf(rest, 1, kBlankTab)).value_or(0);
  if (key < 1 || key > kKeys) {
    con.WriteLn(con.Msg(Message::InvalidFKey));
    return;
  }
  if (!con.fkeys.StoreMacro(group, key, DropFirstWord(rest, kBlankTab)))
    con.WriteLn(kStoreFailed);
}

}  // namespace talvor
