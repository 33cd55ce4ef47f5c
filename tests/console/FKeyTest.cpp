/*
 * Tests the table of function-key macros directly, then through the SET FKEY command that fills
 * and lists it. The table is written by group and key but read by key code, so a store followed by
 * a read also checks the mapping between the two. The command tests pass whole lines to Run, then
 * compare the table in con.fkeys and the rows left on the screen. The listing tests also queue
 * keys beforehand, because a listing may stop and wait for one.
 */
#include <gtest/gtest.h>

#include "console/FKeyCommands.h"
#include "console/FKeyTable.h"
#include "tests/console/ColorFixture.h"

namespace talvor::test {
namespace {

// Plain keys take 59 to 68; after a gap the other three groups follow without a break from 84 to
// 113. Ctrl-F10, for example, is 94 + 9 = 103.
TEST(FKeyTableTest, CodesOfTheFourGroups) {
  struct Case {
    uint8_t code;
    bool fkey;
  } cases[] = {{58, false}, {59, true},   {68, true},  {69, false}, {83, false},
               {84, true},  {93, true},   {94, true},  {103, true}, {104, true},
               {113, true}, {114, false}, {0, false},  {255, false}};
  for (const auto& c : cases) EXPECT_EQ(FKeyTable::IsFKey(c.code), c.fkey) << int(c.code);

  const char* names[] = {"", "Shift", "Ctrl", "Alt"};
  const uint8_t first[] = {59, 84, 94, 104};
  for (int g = 0; g < FKeyTable::kGroups; ++g) {
    EXPECT_EQ(FKeyTable::GroupName(g), names[g]);
    EXPECT_EQ(FKeyTable::FirstCode(g), first[g]);
    EXPECT_EQ(FKeyTable::FKeyCode(g, 1), first[g]);
    EXPECT_EQ(FKeyTable::FKeyCode(g, 10), first[g] + 9);
  }
}

TEST(FKeyTableTest, SlotsAreEmptyUntilStoredAndAnEmptyTextIsAMacro) {
  FKeyTable t;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code)
    EXPECT_FALSE(t.GetMacro(static_cast<uint8_t>(code)).has_value()) << code;

  EXPECT_TRUE(t.StoreMacro(2, 1, "MODE USB"));
  EXPECT_EQ(t.GetMacro(94), "MODE USB") << "Ctrl-F1";
  EXPECT_FALSE(t.GetMacro(59).has_value()) << "plain F1 stays empty";

  // A stored empty text must differ from an unused slot, so has_value is asserted before the text
  // is compared.
  EXPECT_TRUE(t.StoreMacro(0, 5, ""));
  ASSERT_TRUE(t.GetMacro(63).has_value());
  EXPECT_EQ(*t.GetMacro(63), "");

  EXPECT_TRUE(t.StoreMacro(3, 10, "FIRST"));
  EXPECT_TRUE(t.StoreMacro(3, 10, "SECOND"));
  EXPECT_EQ(t.GetMacro(113), "SECOND");

  EXPECT_TRUE(t.StoreMacro(1, 3, std::string(60, 'X')));
  EXPECT_EQ(t.GetMacro(86), std::string(47, 'X')) << "cut to 47";

  // Unchecked, key 0 of group 0 would map to code 58 and key 11 to 69, both outside the group.
  EXPECT_FALSE(t.StoreMacro(0, 0, "X"));
  EXPECT_FALSE(t.StoreMacro(0, 11, "X"));
  EXPECT_FALSE(t.GetMacro(58).has_value());
}

using SetFKeyTest = ColorConsoleTest;

TEST_F(SetFKeyTest, StoresTheTextUnderTheKeyItNames) {
  // Modifiers may be shortened to one letter and written in either case, and $a is key 10 in
  // hexadecimal. The text keeps its case and inner blanks, while blanks alone give an empty macro.
  struct Case {
    std::string line;
    int group, key;
    std::string text;
  } cases[] = {
      {"SET FKEY 3 VFO A", 0, 3, "VFO A"},
      {"SET FKEY SHIFT-10 RUN NIGHT", 1, 10, "RUN NIGHT"},
      {"SET FKEY S-10 RUN NIGHT", 1, 10, "RUN NIGHT"},
      {"SET FKEY SH-2 X", 1, 2, "X"},
      {"SET FKEY ALT-1 MODE USB", 3, 1, "MODE USB"},
      {"SET FKEY C-10 VFO B", 2, 10, "VFO B"},
      {"set fkey ctrl-4 mode lsb", 2, 4, "mode lsb"},
      {"Set FKey sHiFt-7 SHELL ls -l ~/Logs", 1, 7, "SHELL ls -l ~/Logs"},
      {"SET FKEY $a Run Night", 0, 10, "Run Night"},
      {"SET FKEY 5", 0, 5, ""},
      {"SET FKEY 6   ", 0, 6, ""},
      {"SET FKEY 7 A  B", 0, 7, "A  B"},
      {"SET FKEY A-8 -X", 3, 8, "-X"},
      {"SET FKEY\t9\tMODE AM", 0, 9, "MODE AM"},
      {"SET FKEY $A IDENT", 0, 10, "IDENT"},
      {"SE F 1 " + std::string(53, 'T'), 0, 1, std::string(47, 'T')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    screen.ClrScr();
    // A fresh table for each case keeps an earlier macro from showing up in the scan of all forty
    // slots below.
    con.fkeys = FKeyTable{};
    Run(c.line);
    EXPECT_EQ(Rows(), std::vector<std::string>{}) << "nothing is printed";
    for (int g = 0; g < FKeyTable::kGroups; ++g)
      for (int k = 1; k <= 10; ++k) {
        auto macro = con.fkeys.GetMacro(FKeyTable::FKeyCode(g, k));
        if (g == c.group && k == c.key) {
          ASSERT_TRUE(macro.has_value());
          EXPECT_EQ(*macro, c.text);
        } else {
          EXPECT_FALSE(macro.has_value()) << g << "/" << k;
        }
      }
  }
}

// The table is not reset between lines, since none may store anything. SHIFT 3 lacks the hyphen,
// and 3X has a letter after the digit.
TEST_F(SetFKeyTest, BadKeyNumbersStoreNothing) {
  const char* lines[] = {"SET FKEY 11 X", "SET FKEY 0 X",   "SET FKEY SHIFT 3 X",
                         "SET FKEY X",    "SET FKEY -1 X",  "SET FKEY SHIFT-",
                         "SET FKEY ALT-11 X", "SET FKEY 3X Y"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    screen.ClrScr();
    Run(line);
    EXPECT_EQ(Rows(), std::vector<std::string>{"Invalid F-Key number !"});
    for (int code = 0; code < 256; ++code)
      EXPECT_FALSE(con.fkeys.GetMacro(static_cast<uint8_t>(code)).has_value());
  }
}

TEST_F(SetFKeyTest, ListsTheDefinedKeysInGroupOrder) {
  Run("SET FKEY ALT-1 MODE USB");
  Run("SET FKEY SHIFT-10 RUN NIGHT");
  Run("SET FKEY 5");
  Run("SET FKEY 1 VFO A");
  Run("SET FKEY C-2 SCAN ON");
  screen.ClrScr();
  Run("SET FKEY");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"      - F1   VFO A", "      - F5",
                                              "Shift - F10  RUN NIGHT", "Ctrl  - F2   SCAN ON",
                                              "Alt   - F1   MODE USB"}));
  // Rows leaves out trailing blanks, so the raw row is read to check that the prefix keeps its 13
  // columns without a text.
  EXPECT_EQ(screen.RowText(2).substr(0, 13), "      - F5   ") << "the blanks stay";
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(redraws, 0);
}

TEST_F(SetFKeyTest, ListingWithNoKeysPrintsNothing) {
  Run("SET FKEY");
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  EXPECT_EQ(waits, 0);

  // With the panel shown, even an empty listing pauses, so a key must be queued before Run.
  ShowPanel();
  keys.Type("x");
  Run("SE FK");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"", " >> Press any key to continue <<"}))
      << "only the pause, on a cleared whole screen";
  EXPECT_EQ(screen.WindowRect(), (Rect{1, 1, 80, 25}));
  EXPECT_EQ(redraws, 1);
}

TEST_F(SetFKeyTest, LongListingPausesAtTheLastRow) {
  for (int g = 0; g < 3; ++g)
    for (int k = 1; k <= 10; ++k)
      con.fkeys.StoreMacro(g, k, "TEXT " + std::to_string(g * 10 + k));
  // What stands on the screen while the listing waits for its key.
  std::vector<std::vector<std::string>> atPause;
  // The hook runs before the key is taken, so it captures the pause itself. A further wait without
  // a queued key throws and fails the test.
  keys.beforeWait = [&] {
    if (keys.Queued() == 0) throw std::runtime_error("no key left");
    atPause.push_back(Rows());
  };
  keys.Type("x");
  Run("SET FKEY");
  ASSERT_FALSE(atPause.empty());
  const std::vector<std::string>& shown = atPause.front();
  ASSERT_EQ(shown.size(), 24u);
  EXPECT_EQ(shown[0], "      - F1   TEXT 1");
  EXPECT_EQ(shown[22], "Ctrl  - F3   TEXT 23") << "23 lines, then the pause";
  EXPECT_EQ(shown[23], " >> Press any key to continue <<");
  // The list goes on over the pause line; the screen has scrolled by then.
  EXPECT_EQ(Row(25), "");
  // Entry 24 overwrites the pause on row 24. The 30 lines then scroll the screen by six, leaving
  // entry 30 on row 24 and entry 24 on row 18.
  EXPECT_EQ(Row(24), "Ctrl  - F10  TEXT 30");
  EXPECT_EQ(Row(18), "Ctrl  - F4   TEXT 24");
  EXPECT_EQ(keys.Queued(), 0);
  EXPECT_EQ(redraws, 0);
}

}  // namespace
}  // namespace talvor::test
