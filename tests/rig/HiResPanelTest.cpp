// HIRES with the status panel shown, through the program's command table: the
// panel stays on top and the command area below it follows the screen's rows.
#include <gtest/gtest.h>

#include "console/CommandLoop.h"
#include "console/HiRes.h"
#include "tests/rig/RigFixture.h"

namespace talvor::test {
namespace {

class HiResPanelTest : public RigFixture {
 protected:
  HiResPanelTest() {
    services.terminalRows = [this] { return terminal.TerminalRows(); };
    Tune(sim::kVfoA, 14'250'000);
  }
  // The panel's frame stands at rows 1 to 18, with its fields filled in.
  void ExpectPanel() const {
    EXPECT_EQ(screen.At(1, 1).ch, 0xC9) << Row(1);
    EXPECT_EQ(screen.At(80, 18).ch, 0xBC) << Row(18);
    EXPECT_EQ(Row(8).substr(8, 12), "   14.250.00");
    EXPECT_EQ(Row(19), "");
  }
  // What the terminal shows once it has caught up with the model.
  void Present() { terminal.Present(screen); }

  MemoryTerminal terminal{50};
};

TEST_F(HiResPanelTest, PanelAndCommandAreaFollowTheScreensRows) {
  Run("INFORMATION ON");
  Run("HIRES ON");
  EXPECT_EQ(screen.Rows(), 50);
  ExpectPanel();
  EXPECT_EQ(screen.WindowRect(), (Rect{1, 20, 80, 50}));
  // The prompt comes at the top of the command area, on 50 rows as on 25.
  EXPECT_EQ(screen.CursorRow(), 20);
  EXPECT_EQ(screen.CursorColumn(), 1);

  // Output scrolls in lines 20 to 50 and never into the panel.
  for (int i = 1; i <= 40; ++i) con.WriteLn(" line " + std::to_string(i));
  ExpectPanel();
  EXPECT_EQ(Row(20), " line 11");
  EXPECT_EQ(Row(49), " line 40");
  Present();
  EXPECT_EQ(terminal.ShownRows(), 50);
  EXPECT_EQ(terminal.ShownRow(49).substr(0, 8), " line 40");

  Run("HIRES");
  EXPECT_EQ(Row(49), " HIRES is ON");

  Run("HIRES OFF");
  EXPECT_EQ(screen.Rows(), 25);
  ExpectPanel();
  EXPECT_EQ(screen.WindowRect(), (Rect{1, 20, 80, 25}));
  EXPECT_EQ(screen.CursorRow(), 20);
  for (int row = 20; row <= 25; ++row) EXPECT_EQ(Row(row), "") << "the command area starts empty";
  Present();
  EXPECT_EQ(terminal.ShownRows(), 25) << "the rest of the terminal stays blank";
}

// The terminal shrinks under a tall screen: at the next prompt the screen goes
// back to 25 rows and the panel is drawn for them.
TEST_F(HiResPanelTest, ShrunkTerminalGetsThePanelOnTwentyFiveRowsAtThePrompt) {
  Run("INFORMATION ON");
  Run("HIRES ON");
  terminal.SetTerminalRows(40);
  keys.Type("ident\rexit\r");
  CommandLoop(con, dispatcher, rig.rigSpec.name);
  EXPECT_EQ(screen.Rows(), 25);
  EXPECT_FALSE(con.hiResEnabled);
  ExpectPanel();
  EXPECT_EQ(screen.WindowRect(), (Rect{1, 20, 80, 25}));
  std::vector<std::string> area;
  for (int row = 20; row <= 25; ++row) area.push_back(Row(row));
  EXPECT_EQ(area, (std::vector<std::string>{"TS-440 CI > ident", " Your unit is a TS-440",
                                            "TS-440 CI > exit", "", "", ""}));
}

}  // namespace
}  // namespace talvor::test
