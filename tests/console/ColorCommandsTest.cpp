/*
 * Runs SET COLOR and COLOR as typed lines through the console fixture and checks the screen rows,
 * the colour scheme and the calls made to the panel. SET COLOR lists the elements or changes one
 * element's colour; COLOR switches colour as a whole. Much depends on whether the panel is shown,
 * since a hidden one needs no redrawing. The loops run many cases on one console, so they first
 * put back whatever state their checks rely on.
 */
#include "console/ColorCommands.h"

#include <gtest/gtest.h>

#include "screen/Primitives.h"
#include "tests/console/ColorFixture.h"

namespace talvor::test {
namespace {

// The rows printed for an unknown colour: the heading, then the names in order of colour number. A
// name's index here is its number plus one, so LIGHTGRAY at index 8 is colour 7.
const std::vector<std::string> kColorList = {
    "Invalid color, possible colors are:", " BLACK", " BLUE", " GREEN", " CYAN", " RED",
    " MAGENTA", " BROWN", " LIGHTGRAY", " DARKGRAY", " LIGHTBLUE", " LIGHTGREEN", " LIGHTCYAN",
    " LIGHTRED", " LIGHTMAGENTA", " YELLOW", " WHITE"};

// Gives an element's position in the table, which Set and At take as an int.
int Index(Element e) { return static_cast<int>(e); }

// Both the command and its sub-command may be shortened, as in "SE COL", but a word longer than
// the name, such as COLORS, does not match.
TEST_F(ColorConsoleTest, SetLeadsToItsSubCommands) {
  struct Case {
    const char* line;
    const char* firstRow;
  } cases[] = {
      {"SET", "Need more parameters !"},
      {"set", "Need more parameters !"},
      {"SET X", "Use SET with : COLOR, FKEY"},
      {"SET COLORS", "Use SET with : COLOR, FKEY"},
      {"SET C", "NormText        : LIGHTGRAY           NormBack        : BLACK"},
      {"SE COL", "NormText        : LIGHTGRAY           NormBack        : BLACK"},
      {"SET\tF\t1 IDENT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    screen.ClrScr();
    Run(c.line);
    EXPECT_EQ(Row(1), c.firstRow);
  }
  // Checks the effect of the last case, which prints nothing: F stands for FKEY, and a tab
  // separates words as well as a blank does.
  EXPECT_EQ(con.fkeys.GetMacro(FKeyTable::FKeyCode(0, 1)), "IDENT");
}

TEST_F(ColorConsoleTest, ListingWithThePanelHiddenIsEighteenLinesAndNoWait) {
  // Set before the listing so that its last entry, LIGHTMAGENTA, is known to come from the current
  // scheme.
  con.scheme.Set(Index(Element::DirpickBarText), 13);
  Run("SET COLOR");
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 18u);
  // Every element in table order, two to a line, the colour name padded to 20.
  EXPECT_EQ(screen.RowText(1).substr(0, 76),
            "NormText        : LIGHTGRAY           NormBack        : BLACK               ");
  EXPECT_EQ(rows[1], "Warn            : RED                 InfoBack        : BLUE");
  EXPECT_EQ(rows[10], "ScanActive      : YELLOW              SpliInActive    : MAGENTA");
  EXPECT_EQ(rows[17], "DirpickBarBack  : BLUE                DirpickBarText  : LIGHTMAGENTA");
  // Element i stands in row i / 2, in the left or right cell. A cell is 16 for the name, 2 for the
  // colon and blank and 20 for the colour, so element 35 starts at column 38 of rows[17].
  for (int i = 0; i < kElementCount; ++i)
    EXPECT_EQ(rows[i / 2].substr((i % 2) * 38, 18),
              PadOrCut(ColorScheme::Name(i), 16) + ": ")
        << i;
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(redraws, 0);
}

TEST_F(ColorConsoleTest, ListingWithThePanelShownUsesTheWholeScreenThenRedraws) {
  ShowPanel();
  // This text would remain in row 3 if the listing did not clear the screen first.
  screen.Put(1, 3, "panel contents", 0x17);
  // The key is queued before the command runs, so the prompt finds it waiting. The empty queue
  // afterwards shows that it was taken.
  keys.Type("x");
  Run("SET COLOR");
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0].substr(0, 8), "NormText") << "from the top of a cleared screen";
  EXPECT_EQ(rows[17].substr(0, 14), "DirpickBarBack");
  EXPECT_EQ(rows[18], "");
  EXPECT_EQ(rows[19], " >> Press any key to continue <<");
  EXPECT_EQ(keys.Queued(), 0) << "the key was awaited";
  EXPECT_EQ(redraws, 1);
}

// Table order decides between several matches: SPLI gives SpliInActive, and it takes SPLIA to
// reach SpliActive. Moving an element in the table can therefore change what a short word selects.
TEST_F(ColorConsoleTest, ElementIsTheFirstWhoseNameTheWordBegins) {
  struct Case {
    const char* word;
    Element element;
  } cases[] = {
      {"D", Element::DirpickBack},       {"DIRPICKBART", Element::DirpickBarText},
      {"N", Element::NormText},          {"RIT", Element::RitScale},
      {"RITB", Element::RitBar},         {"R", Element::RitScale},
      {"RX", Element::RX},               {"SPLI", Element::SpliInActive},
      {"SPLIA", Element::SpliActive},    {"STATIONINFO", Element::Stationinfo},
      {"MEMCHANEL", Element::MemChanel}, {"VFOI", Element::VFOInActive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // Back to the defaults, because the inner loop compares every other element with its default
    // and would trip over the colour set by the previous case.
    con.scheme.Reset();
    screen.ClrScr();
    Run(std::string("SET COLOR ") + c.word + " WHITE");
    const int i = Index(c.element);
    EXPECT_EQ(con.scheme.At(i), 15);
    EXPECT_EQ(Row(1), " OK, " + std::string(ColorScheme::Name(i)) + " now set to WHITE");
    for (int other = 0; other < kElementCount; ++other) {
      if (other == i) continue;
      EXPECT_EQ(con.scheme.At(other), kElements[other].defaultColor) << other;
    }
  }
  // An empty word would begin every name, so it has to be refused explicitly rather than select
  // the first element.
  EXPECT_EQ(FindElement(""), -1);
  EXPECT_EQ(FindElement("NORMTEXTS"), -1);
  EXPECT_EQ(FindElement("rx"), Index(Element::RX)) << "compared in upper case";
}

// Colours follow the same first-match rule in order of number: LIGHT stops at LIGHTGRAY, 7, before
// LIGHTBLUE, 9. Words after the colour have no effect.
TEST_F(ColorConsoleTest, ColourIsTheFirstNameTheWordBegins) {
  struct Case {
    const char* word;
    int color;
    const char* name;
  } cases[] = {{"LIGHT", 7, "LIGHTGRAY"},      {"LIGHTM", 13, "LIGHTMAGENTA"},
               {"B", 0, "BLACK"},              {"BL", 0, "BLACK"},
               {"BLU", 1, "BLUE"},             {"LIGHTB", 9, "LIGHTBLUE"},
               {"BR", 6, "BROWN"},             {"WHITE", 15, "WHITE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    screen.ClrScr();
    // Colour 3 is not the result of any case, so a command that changes nothing cannot pass.
    con.scheme.Set(Index(Element::NormText), 3);
    Run(std::string("SET COLOR NORMTEXT ") + c.word + " ignored words");
    EXPECT_EQ(con.scheme[Element::NormText], c.color);
    EXPECT_EQ(Row(1), std::string(" OK, NormText now set to ") + c.name);
  }
}

// The element is checked before the colour, so "SET COLOR XYZ" complains about the element and not
// about the missing colour. Colour numbers are not accepted, only names.
TEST_F(ColorConsoleTest, ErrorsChangeNothing) {
  struct Case {
    const char* line;
    std::vector<std::string> rows;
  } cases[] = {
      {"SET COLOR NORMTEXT 14", kColorList},
      {"SET COLOR NORMTEXT REDDISH", kColorList},
      {"SET COLOR XYZ RED", {"Invalid screen elementXYZ"}},
      {"SET COLOR XYZ", {"Invalid screen elementXYZ"}},
      {"SET COLOR NORMTEXT", {"No Color specified !"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    screen.ClrScr();
    Run(c.line);
    EXPECT_EQ(Rows(), c.rows);
    for (int i = 0; i < kElementCount; ++i)
      EXPECT_EQ(con.scheme.At(i), kElements[i].defaultColor) << i;
  }
  EXPECT_EQ(redraws, 0);
}

// The panel is drawn anew in its new colours; the command area below it, with
// the confirmation just printed, stays.
TEST_F(ColorConsoleTest, AChangeRecolorsAShownPanel) {
  Run("SET COLOR INFOBACK RED");
  EXPECT_EQ(panel.recolors, 0) << "nothing to redraw while the panel is hidden";
  ShowPanel();
  Run("SET COLOR INFOBACK GREEN");
  EXPECT_EQ(con.scheme[Element::InfoBack], 2);
  EXPECT_EQ(panel.recolors, 1);
  EXPECT_EQ(redraws, 0) << "a redraw would clear the command area";
  // GREEN is colour 2, but the digit is refused, so the count of recolourings stays at 1.
  Run("SET COLOR INFOBACK 2");
  EXPECT_EQ(panel.recolors, 1) << "an error redraws nothing";
}

// COLOR alone only reports, without the OK, and an unknown word leaves the switch as it was. The
// state is set before each case so that a toggle has a known start.
TEST_F(ColorConsoleTest, ColorSwitchesWithTheSharedGrammar) {
  struct Case {
    const char* line;
    bool before, after;
    const char* report;
  } cases[] = {
      {"COLOR", true, true, " COLOR is ON"},
      {"COLOR OFF", true, false, " OK, COLOR is OFF"},
      {"COLOR OF", true, false, " OK, COLOR is OFF"},
      {"COLOR 0", true, false, " OK, COLOR is OFF"},
      {"COLOR ON", false, true, " OK, COLOR is ON"},
      {"COLOR 1", false, true, " OK, COLOR is ON"},
      {"color t", false, true, " OK, COLOR is ON"},
      {"COLOR TOGGLE", true, false, " OK, COLOR is OFF"},
      {"COLOR BLUE", true, true, " you can use one of these parameters:  ON, OFF, TOGGLE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    screen.ClrScr();
    con.colorEnabled = c.before;
    Run(c.line);
    EXPECT_EQ(con.colorEnabled, c.after);
    EXPECT_EQ(Rows(), std::vector<std::string>{c.report});
  }
  EXPECT_TRUE(informationCalls.empty()) << "no panel, nothing to draw";
}

// The panel is toggled twice, off and on again, which leaves it shown. The single entry in
// drawnInColor means it was drawn once, with the new mode already in force.
TEST_F(ColorConsoleTest, ColorDrawsAShownPanelAnewInTheChosenMode) {
  struct Case {
    const char* line;
    bool before;
    bool mode;
    const char* report;
  } cases[] = {
      {"COLOR OFF", true, false, " OK, COLOR is OFF"},
      {"COLOR ON", false, true, " OK, COLOR is ON"},
      {"COLOR ON", true, true, " OK, COLOR is ON"},  // already on: still redrawn
      {"COLOR TOG", true, false, " OK, COLOR is OFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ShowPanel();
    screen.ClrScr();
    // Emptied after ShowPanel, so that only calls made by the command itself are counted.
    informationCalls.clear();
    drawnInColor.clear();
    con.colorEnabled = c.before;
    Run(c.line);
    EXPECT_EQ(informationCalls, (std::vector<std::string>{"TOGGLE", "TOGGLE"}));
    EXPECT_EQ(drawnInColor, std::vector<bool>{c.mode});
    EXPECT_TRUE(panel.shown);
    EXPECT_EQ(Row(20), c.report) << "the report names COLOR";
    EXPECT_EQ(Row(21), "");
    // The TOGGLE calls made along the way must not leave another keyword behind in the command.
    EXPECT_EQ(con.cmd.keyword, "COLOR");
  }
}

}  // namespace
}  // namespace talvor::test
