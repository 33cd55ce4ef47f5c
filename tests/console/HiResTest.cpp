// HIRES against terminals of many heights, and the prompt that meets a
// terminal that has become too short for the tall screen.
#include <gtest/gtest.h>

#include "console/BasicCommands.h"
#include "console/CommandLoop.h"
#include "console/Dispatcher.h"
#include "console/HiRes.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
const std::string kNoHiRes = " Warning: High resolution can be used on EGA or VGA screens only! !";

class HiResTest : public ConsoleTest {
 protected:
  HiResTest() {
    services.terminalRows = [this] { return terminal.TerminalRows(); };
    panel.onRedraw = [this] { redrawnAtRows.push_back(screen.Rows()); };
  }
  void Run(std::string_view line) { dispatcher.Dispatch(line); }
  void Loop() { CommandLoop(con, dispatcher, modelName); }
  bool Blank() const { return Rows().empty(); }

  MemoryTerminal terminal{25};
  std::vector<int> redrawnAtRows;  // the screen's rows at each panel redraw
  std::function<void()> during;    // what the command DURING does
  std::vector<std::string> locks;
  Dispatcher dispatcher{con,
                        {{"HIRES", [this](const CommandLine& cmd) { CmdHiRes(con, cmd); }},
                         {"SOUND", [this](const CommandLine& cmd) { CmdSound(con, cmd); }},
                         {"LOCK", [this](const CommandLine& cmd) { locks.push_back(cmd.param1); }},
                         {"DURING", [this](const CommandLine&) { during(); }},
                         {"EXIT", [this](const CommandLine&) { CmdQuit(con); }}}};
};

TEST_F(HiResTest, CapableFromFortyThreeRows) {
  struct Case {
    int rows;
    bool capable;
  } cases[] = {{0, false}, {24, false}, {25, false}, {42, false}, {43, true}, {50, true}, {120, true}};
  for (const Case& c : cases) {
    terminal.SetTerminalRows(c.rows);
    EXPECT_EQ(HiResCapable(con), c.capable) << c.rows;
  }
  services.terminalRows = nullptr;  // no terminal at all
  EXPECT_FALSE(HiResCapable(con));
}

// Too short a terminal: only the warning, whatever the parameter, with its sound.
TEST_F(HiResTest, ShortTerminalGetsOnlyTheWarning) {
  for (int rows : {25, 42}) {
    terminal.SetTerminalRows(rows);
    for (const char* line : {"HIRES", "HIRES ON", "HI OFF", "HIRES TOGGLE", "HIRES X"}) {
      screen.ClrScr();
      Run(line);
      EXPECT_EQ(Rows(), std::vector<std::string>{kNoHiRes}) << line << " on " << rows;
      EXPECT_EQ(screen.TakeBells(), 2) << line;
      EXPECT_FALSE(con.hiResEnabled) << line;
      EXPECT_EQ(screen.Rows(), 25) << line;
    }
  }
  EXPECT_TRUE(redrawnAtRows.empty());

  Run("SOUND OFF");
  screen.ClrScr();
  Run("HIRES ON");
  EXPECT_EQ(Rows(), std::vector<std::string>{kNoHiRes});
  EXPECT_EQ(screen.TakeBells(), 0) << "SOUND OFF silences it";
}

// ON takes the terminal's height, whatever it is from 43 up; OFF gives 25.
// The mode switch clears the screen, so the confirmation is gone at once.
TEST_F(HiResTest, OnTakesTheTerminalsHeightAndOffGivesTwentyFive) {
  for (int rows : {43, 50, 61}) {
    terminal.SetTerminalRows(rows);
    screen.WriteLn("before");
    Run("HIRES ON");
    EXPECT_TRUE(con.hiResEnabled);
    EXPECT_EQ(screen.Rows(), rows);
    EXPECT_TRUE(Blank()) << Rows().front();
    EXPECT_EQ(screen.WindowRect(), (Rect{1, 1, 80, rows}));
    EXPECT_EQ(screen.CursorRow(), 1);

    Run("HIRES");
    EXPECT_EQ(Rows(), std::vector<std::string>{" HIRES is ON"});
    Run("HIRES OFF");
    EXPECT_FALSE(con.hiResEnabled);
    EXPECT_EQ(screen.Rows(), 25);
    EXPECT_TRUE(Blank());
    EXPECT_EQ(screen.WindowRect(), (Rect{1, 1, 80, 25}));
    Run("HIRES");
    EXPECT_EQ(Rows(), std::vector<std::string>{" HIRES is OFF"});
    screen.ClrScr();
  }
  EXPECT_EQ(screen.TakeBells(), 0);
}

TEST_F(HiResTest, ToggleOtherWordsAndOnAgain) {
  terminal.SetTerminalRows(50);
  Run("HIRES T");
  EXPECT_EQ(screen.Rows(), 50);
  EXPECT_TRUE(con.hiResEnabled);
  Run("HIRES TOGGLE");
  EXPECT_EQ(screen.Rows(), 25);
  EXPECT_FALSE(con.hiResEnabled);

  Run("HIRES YES");
  EXPECT_EQ(Rows(), std::vector<std::string>{" you can use one of these parameters:  ON, OFF, TOGGLE"});
  EXPECT_EQ(screen.Rows(), 25);
  EXPECT_FALSE(con.hiResEnabled);

  // ON while on switches again, to the terminal's height now.
  Run("HIRES 1");
  terminal.SetTerminalRows(60);
  screen.WriteLn("kept?");
  Run("HIRES ON");
  EXPECT_EQ(screen.Rows(), 60);
  EXPECT_TRUE(Blank());
  Run("HIRES 0");
  EXPECT_EQ(screen.Rows(), 25);
}

TEST_F(HiResTest, ShownPanelIsDrawnAgainAtTheNewHeight) {
  terminal.SetTerminalRows(50);
  Run("HIRES ON");
  Run("HIRES OFF");
  EXPECT_TRUE(redrawnAtRows.empty()) << "no panel, nothing drawn for it";

  panel.shown = true;
  Run("HIRES ON");
  Run("HIRES");  // the query switches nothing
  Run("HIRES OFF");
  EXPECT_EQ(redrawnAtRows, (std::vector<int>{50, 25}));
}

// A resize during a command shows the notice; the screen keeps its rows until
// the command is over, and at the next prompt, without a confirmation and with
// the panel drawn again, takes the terminal's new height while that is still
// 43 rows or more, or goes back to 25 rows with HIRES off.
TEST_F(HiResTest, TerminalShrunkDuringACommandIsMetAtTheNextPrompt) {
  struct Case {
    int shrunkTo;
    int rowsAfter;
    bool hiResAfter;
  } cases[] = {{30, 25, false}, {42, 25, false}, {43, 43, true}, {45, 45, true}, {49, 49, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shrunkTo);
    terminal.SetTerminalRows(50);
    panel.shown = false;
    Run("HIRES ON");
    panel.shown = true;
    redrawnAtRows.clear();
    con.quitRequested = false;
    int rowsAfterShrink = 0;
    during = [&] {
      terminal.SetTerminalRows(c.shrunkTo);
      con.WriteLn(" still going");
      rowsAfterShrink = screen.Rows();
    };
    Type("during\rexit\r");
    Loop();
    EXPECT_EQ(rowsAfterShrink, 50) << "never resized in the middle of a command";
    EXPECT_EQ(screen.Rows(), c.rowsAfter);
    EXPECT_EQ(screen.WindowRect(), (Rect{1, 1, 80, c.rowsAfter}));
    EXPECT_EQ(con.hiResEnabled, c.hiResAfter);
    EXPECT_EQ(redrawnAtRows, (std::vector<int>{c.rowsAfter}));
    EXPECT_EQ(Rows(), std::vector<std::string>{"TS440 CI > exit"}) << "no confirmation";
    EXPECT_FALSE(TerminalBelowScreenLines(con));
  }
}

// The prompt waiting for keys is where a resize is met at once; what was typed
// is offered again on the new screen, tall or not.
TEST_F(HiResTest, TerminalShrunkAtThePromptKeepsTheLineBegun) {
  struct Case {
    int shrunkTo;
    int rowsAfter;
    bool hiResAfter;
  } cases[] = {{40, 25, false}, {44, 44, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shrunkTo);
    services.terminalRows = [this] { return terminal.TerminalRows(); };
    terminal.SetTerminalRows(50);
    Run("HIRES ON");
    locks.clear();
    con.quitRequested = false;
    // The terminal shrinks a second after "lock o" was typed, with the notice
    // hiding the prompt; the rest comes a second later.
    const int64_t start = clock.NowNs();
    services.terminalRows = [this, start, &c] { return clock.NowNs() >= start + kSecond ? c.shrunkTo : 50; };
    Type("lock o");
    for (char k : std::string("n\rexit\r")) At(start + 2 * kSecond, Key::Char(static_cast<uint8_t>(k)));
    Loop();
    EXPECT_EQ(locks, std::vector<std::string>{"ON"});
    EXPECT_EQ(screen.Rows(), c.rowsAfter);
    EXPECT_EQ(con.hiResEnabled, c.hiResAfter);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"TS440 CI > lock on", "TS440 CI > exit"}));
    EXPECT_EQ(con.previousLine, "exit");
  }
}

// A 25-row screen on a terminal shorter still has nothing to go back to: the
// prompt runs as ever (and does not spin).
TEST_F(HiResTest, ShortTerminalWithoutHiResLeavesThePromptAlone) {
  terminal.SetTerminalRows(20);
  Type("lock on\rexit\r");
  Loop();
  EXPECT_EQ(locks, std::vector<std::string>{"ON"});
  EXPECT_EQ(screen.Rows(), 25);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"   TALVOR  V1.47,  enter SYS to terminate.", "",
                                              "TS440 CI > lock on", "TS440 CI > exit"}));
  EXPECT_TRUE(redrawnAtRows.empty());
}

// A terminal that grew, or stayed tall enough, keeps the tall screen.
TEST_F(HiResTest, TallEnoughTerminalKeepsTheTallScreen) {
  terminal.SetTerminalRows(50);
  Run("HIRES ON");
  for (int rows : {50, 70}) {
    terminal.SetTerminalRows(rows);
    EXPECT_FALSE(TerminalBelowScreenLines(con)) << rows;
  }
  terminal.SetTerminalRows(49);
  EXPECT_TRUE(TerminalBelowScreenLines(con));
  LeaveHiRes(con);
  EXPECT_EQ(screen.Rows(), 25);
  EXPECT_FALSE(con.hiResEnabled);
  EXPECT_FALSE(TerminalBelowScreenLines(con));
}

}  // namespace
}  // namespace talvor::test
