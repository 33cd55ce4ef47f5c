// HIRES and SOUND on real terminals (tmux) of 25 and 50 rows, against the simulator.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

const std::string kNoHiRes = " Warning: High resolution can be used on EGA or VGA screens only! !";

class HiRes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  }
  static std::string Command(const Simulator& sim) {
    return "TALVOR_COM1='" + sim.Port() + "' '" + Talvor() + "' 1; sleep 60";
  }
  // Row `row` of the screen (counted from 1), "" past its end.
  static std::string Line(const std::string& screen, int row) {
    std::istringstream in(screen);
    std::string line;
    for (int i = 0; i < row; ++i)
      if (!std::getline(in, line)) return "";
    return line;
  }
  // The first row from the bottom holding `text`; 0 when none.
  static int LastRowWith(const std::string& screen, const std::string& text) {
    std::istringstream in(screen);
    std::string line;
    int found = 0;
    for (int row = 1; std::getline(in, line); ++row)
      if (line.find(text) != std::string::npos) found = row;
    return found;
  }
  // How many rows hold `text`.
  static int Answers(const std::string& screen, const std::string& text) {
    std::istringstream in(screen);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
    return n;
  }
  static bool RowsBlank(const std::string& screen, int from, int to) {
    for (int row = from; row <= to; ++row)
      if (Line(screen, row).find_first_not_of(' ') != std::string::npos) return false;
    return true;
  }
  static void Enter(const Tmux& tmux, const std::string& text) {
    tmux.Type(text);
    tmux.SendKeys({"Enter"});
  }
  // Waits until the screen meets `test`; the last screen seen.
  template <typename Test>
  static std::string WaitUntil(const Tmux& tmux, Test test) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string screen = tmux.Capture();
    while (!test(screen) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      screen = tmux.Capture();
    }
    return screen;
  }
  // HIRES on at 50 rows, "IDEN" typed at the prompt, the terminal made `rows`
  // high: the tall screen is met at once, the line begun is kept at the top,
  // and "T" finishes it.
  static void ShrinkWhileALineIsBegun(Tmux& tmux, int rows) {
    ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
    Enter(tmux, "HIRES ON");
    Enter(tmux, "HIRES");
    ASSERT_TRUE(tmux.WaitFor(" HIRES is ON")) << tmux.Capture();
    tmux.Type("IDEN");
    ASSERT_TRUE(tmux.WaitFor("CI > IDEN")) << tmux.Capture();
    tmux.Resize(rows);
    const std::string screen =
        WaitUntil(tmux, [](const std::string& s) { return LastRowWith(s, "CI > IDEN") == 1; });
    EXPECT_EQ(LastRowWith(screen, "CI > IDEN"), 1) << screen;
    EXPECT_EQ(screen.find("TALVOR needs"), std::string::npos) << screen;
    EXPECT_TRUE(RowsBlank(screen, 2, rows)) << screen;
    Enter(tmux, "T");
    ASSERT_TRUE(tmux.WaitFor("TS-440 CI > IDENT\n Your unit is a TS-440")) << tmux.Capture();
  }
  static int Count(const std::string& path) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
  // Waits until more than `than` bells are logged; the count, or `than` after the timeout.
  static int BellsAbove(const std::string& path, int than) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Count(path) > than) return Count(path);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return than;
  }
};

// On 25 rows HIRES has nothing to switch to: the warning, with its sound while
// SOUND is on; SOUND OFF silences it, but not the click of a full line.
TEST_F(HiRes, WarningOnTwentyFiveRowsAndTheSoundOfIt) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  const std::string bells = sim.Dir() + "/bells";
  tmux.LogBells(bells);
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();

  Enter(tmux, "HIRES ON");
  ASSERT_TRUE(tmux.WaitFor(kNoHiRes + "\n")) << tmux.Capture();
  int heard = BellsAbove(bells, 0);
  EXPECT_GT(heard, 0) << "the warning sounds";
  Enter(tmux, "HI");
  ASSERT_TRUE(tmux.WaitFor(kNoHiRes + "\nTS-440 CI > HI\n" + kNoHiRes)) << tmux.Capture();
  EXPECT_EQ(LastRowWith(tmux.Capture(), "HIRES is"), 0) << "the query is refused too";

  Enter(tmux, "SOUND OFF");
  ASSERT_TRUE(tmux.WaitFor(" OK, SOUND is OFF")) << tmux.Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  heard = Count(bells);  // all that the warnings rang
  Enter(tmux, "HIRES");
  ASSERT_TRUE(tmux.WaitFor(" OK, SOUND is OFF\nTS-440 CI > HIRES\n" + kNoHiRes)) << tmux.Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Count(bells), heard) << "SOUND OFF silences the warning";

  tmux.Type(std::string(61, 'x'));
  EXPECT_GT(BellsAbove(bells, heard), heard) << "the full-line click sounds with SOUND OFF";
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Command not found")) << tmux.Capture();
}

// On 50 rows HIRES ON gives the whole terminal: the panel on top, the command
// area down to row 50; OFF gives 25 rows and leaves the rest blank.
TEST_F(HiRes, OnAndOffOnFiftyRowsWithThePanel) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}}, 50);
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  Enter(tmux, "INFORMATION ON");
  // The terminal may be caught between the frame and the prompt: wait for both.
  std::string screen = WaitUntil(tmux, [](const std::string& s) {
    return LastRowWith(s, "INFORMATION:") == 2 && LastRowWith(s, "CI >") == 20;
  });
  EXPECT_EQ(LastRowWith(screen, "CI >"), 20) << screen;
  EXPECT_TRUE(RowsBlank(screen, 26, 50)) << screen;

  Enter(tmux, "HIRES ON");
  // The frame is drawn anew, with the prompt at the top of the command area.
  screen = WaitUntil(tmux, [](const std::string& s) {
    return LastRowWith(s, "CI >") == 20 && LastRowWith(s, "HIRES ON") == 0;
  });
  EXPECT_EQ(LastRowWith(screen, "HIRES ON"), 0) << screen;
  EXPECT_EQ(Line(screen, 1).rfind("╔═", 0), 0u) << screen;
  EXPECT_NE(Line(screen, 14).find("MODE"), std::string::npos) << screen;
  EXPECT_EQ(Line(screen, 18).rfind("╚═", 0), 0u) << screen;
  EXPECT_EQ(LastRowWith(screen, "CI >"), 20) << screen;
  EXPECT_EQ(LastRowWith(screen, "HIRES is ON"), 0) << "the mode switch wipes the confirmation";

  Enter(tmux, "HIRES");
  ASSERT_TRUE(tmux.WaitFor(" HIRES is ON")) << tmux.Capture();
  // From the prompt on row 22, sixteen commands and their answers run past row 50.
  for (int i = 0; i < 16; ++i) Enter(tmux, "IDENT");
  screen = WaitUntil(tmux, [](const std::string& s) {
    return Answers(s, " Your unit is a TS-440") == 15 && Line(s, 50).rfind("TS-440 CI > ", 0) == 0 &&
           Line(s, 50).find_first_not_of(' ', 12) == std::string::npos;
  });
  EXPECT_EQ(Answers(screen, " Your unit is a TS-440"), 15) << "one scrolled away\n" << screen;
  EXPECT_EQ(LastRowWith(screen, "CI >"), 50) << "output scrolls in rows 20 to 50\n" << screen;
  EXPECT_EQ(LastRowWith(screen, "HIRES is ON"), 0) << "scrolled up by four rows\n" << screen;
  EXPECT_EQ(Line(screen, 18).rfind("╚═", 0), 0u) << screen;

  Enter(tmux, "HIRES OFF");
  screen = WaitUntil(tmux, [](const std::string& s) { return LastRowWith(s, "CI >") == 20; });
  EXPECT_EQ(Line(screen, 1).rfind("╔═", 0), 0u) << screen;
  EXPECT_EQ(LastRowWith(screen, "CI >"), 20) << screen;
  EXPECT_TRUE(RowsBlank(screen, 21, 50)) << screen;
  Enter(tmux, "HIRES");
  ASSERT_TRUE(tmux.WaitFor(" HIRES is OFF")) << tmux.Capture();
  EXPECT_EQ(LastRowWith(tmux.Capture(), " HIRES is OFF"), 21) << tmux.Capture();
}

// A terminal made shorter but still 43 rows or more keeps HIRES: the prompt
// fits the tall screen to the new height, and output runs down to its last
// row. Without the panel nothing but the resize wakes the waiting prompt.
TEST_F(HiRes, TerminalShrunkToFortyFiveRowsKeepsTheTallScreenAtItsHeight) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}}, 50);
  ShrinkWhileALineIsBegun(tmux, 45);
  if (HasFatalFailure()) return;
  std::string screen;
  Enter(tmux, "HIRES");
  ASSERT_TRUE(tmux.WaitFor(" HIRES is ON")) << "45 rows are still enough\n" << tmux.Capture();
  // From the prompt on row 5, twenty commands and their answers reach row 45.
  for (int i = 0; i < 20; ++i) Enter(tmux, "IDENT");
  screen = WaitUntil(tmux, [](const std::string& s) {
    return Answers(s, " Your unit is a TS-440") == 21 && LastRowWith(s, "CI >") == 45;
  });
  EXPECT_EQ(Answers(screen, " Your unit is a TS-440"), 21) << "none scrolled away\n" << screen;
  EXPECT_EQ(LastRowWith(screen, "CI >"), 45) << "rows 26 to 45 are used\n" << screen;
  EXPECT_EQ(LastRowWith(screen, "CI > IDENT"), 43) << screen;
  EXPECT_EQ(screen.find("TALVOR needs"), std::string::npos) << screen;
}

// A terminal made shorter than 43 rows shows the small-terminal notice only
// until the prompt takes the screen back to 25 rows; the line begun stays.
// Without the panel nothing but the resize wakes the waiting prompt.
TEST_F(HiRes, TerminalShrunkAtThePromptFallsBackToTwentyFiveRows) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}}, 50);
  ShrinkWhileALineIsBegun(tmux, 42);
  if (HasFatalFailure()) return;
  std::string screen;
  // Twelve more commands and their answers: the screen scrolls at row 25.
  for (int i = 0; i < 12; ++i) Enter(tmux, "IDENT");
  screen = WaitUntil(tmux, [](const std::string& s) {
    return Answers(s, " Your unit is a TS-440") == 12 && LastRowWith(s, "CI >") == 25 &&
           Line(s, 25).find_first_not_of(' ', 12) == std::string::npos;
  });
  EXPECT_EQ(LastRowWith(screen, "CI >"), 25) << "the screen has 25 rows again\n" << screen;
  EXPECT_TRUE(RowsBlank(screen, 26, 42)) << screen;

  // Once more with the panel, which is drawn again for 25 rows. TALVOR has
  // seen the terminal grow once HIRES answers with its state, not the warning.
  tmux.Resize(50);
  bool grown = false;
  for (int i = 0; i < 20 && !grown; ++i) {
    Enter(tmux, "HIRES");
    grown = tmux.WaitFor(" HIRES is OFF", std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(grown) << tmux.Capture();
  Enter(tmux, "HIRES ON");
  Enter(tmux, "INFORMATION ON");
  screen = WaitUntil(tmux, [](const std::string& s) {
    return LastRowWith(s, "CI >") == 20 && LastRowWith(s, "INFORMATION:") == 2;
  });
  ASSERT_EQ(LastRowWith(screen, "CI >"), 20) << screen;
  // Output in the command area, which the fall back to 25 rows clears.
  Enter(tmux, "IDENT");
  ASSERT_TRUE(tmux.WaitFor(" Your unit is a TS-440\nTS-440 CI >")) << tmux.Capture();
  tmux.Resize(30);
  screen = WaitUntil(tmux, [](const std::string& s) {
    return LastRowWith(s, "CI >") == 20 && s.find("TALVOR needs") == std::string::npos &&
           Line(s, 1).rfind("╔═", 0) == 0;
  });
  EXPECT_EQ(Line(screen, 1).rfind("╔═", 0), 0u) << screen;
  EXPECT_NE(Line(screen, 2).find("INFORMATION:"), std::string::npos) << screen;
  EXPECT_EQ(LastRowWith(screen, "CI >"), 20) << screen;
  EXPECT_TRUE(RowsBlank(screen, 21, 30)) << screen;
  Enter(tmux, "HIRES");
  ASSERT_TRUE(tmux.WaitFor(kNoHiRes)) << "30 rows are too few now\n" << tmux.Capture();
}

}  // namespace
}  // namespace talvor::e2e
