// The status panel on a real terminal (tmux), with its colours.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

// Runs TALVOR in a tmux pane against a simulated rig and judges it by the text on the screen. Both
// tests type commands or press keys, wait for the expected text to appear, and only then examine a
// capture, since the screen changes some time after the input. A plain capture serves for wording
// and position; one taken with true keeps the escape sequences, from which the colours are read.
class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  }
  static std::string Command(const Simulator& sim) {
    // The sleep keeps the pane open after TALVOR ends, so a failed wait can still capture its last
    // output.
    return "TALVOR_COM1='" + sim.Port() + "' '" + Talvor() + "' 1; sleep 60";
  }
  // Rows count from 1: row 14 is what the fourteenth getline read.
  static std::string Line(const std::string& screen, int row) {
    std::istringstream in(screen);
    std::string line;
    for (int i = 0; i < row && std::getline(in, line);) ++i;
    return line;
  }
  static void Enter(const Tmux& tmux, const std::string& text) {
    tmux.Type(text);
    tmux.SendKeys({"Enter"});
  }
};

TEST_F(Panel, ShowsTheRigAndFollowsIt) {
  // Declared before tmux, whose command needs its port; destruction runs in reverse, so the
  // simulator outlives the terminal.
  Simulator sim;
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  Enter(tmux, "INFORMATION ON");
  ASSERT_TRUE(tmux.WaitFor("INFORMATION:")) << tmux.Capture();
  std::string screen = tmux.Capture();
  EXPECT_EQ(Line(screen, 1).rfind("╔═", 0), 0u) << screen;
  EXPECT_NE(Line(screen, 14).find("MODE"), std::string::npos) << screen;

  Enter(tmux, "VFO A 7050");
  ASSERT_TRUE(tmux.WaitFor("VFO A     7.050.00", std::chrono::seconds(2))) << tmux.Capture();

  // The panel's background is blue (VGA blue, palette index 19).
  std::string colours = tmux.Capture(true);
  EXPECT_NE(Line(colours, 1).find("48;5;19m"), std::string::npos) << Line(colours, 1);

  Enter(tmux, "TX");
  ASSERT_TRUE(tmux.WaitFor("Transmit")) << tmux.Capture();
  // "Transmit" is red (palette index 124) and blinks (SGR 5).
  std::string row15 = Line(tmux.Capture(true), 15);
  std::size_t at = row15.find("Transmit");
  ASSERT_NE(at, std::string::npos) << row15;
  std::string before = row15.substr(0, at);
  // A reset cancels whatever was set before it, so only the sequences after the last one apply to
  // the word.
  std::size_t lastPlain = before.rfind("\x1b[0m");
  std::string attrs = before.substr(lastPlain == std::string::npos ? 0 : lastPlain);
  EXPECT_NE(attrs.find("38;5;124"), std::string::npos) << attrs;
  // The 5 may stand alone, last or first in its sequence.
  EXPECT_TRUE(attrs.find("\x1b[5m") != std::string::npos || attrs.find(";5m") != std::string::npos ||
              attrs.find("[5;") != std::string::npos)
      << attrs;
  Enter(tmux, "RX");
  ASSERT_TRUE(tmux.WaitFor("Receive")) << tmux.Capture();
}

TEST_F(Panel, ShiftF2RunsItsStoredText) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  Enter(tmux, "SET FKEY SHIFT-2 VFO B 3550");
  // The prompt after the echoed line shows that SET has finished before the key is pressed.
  ASSERT_TRUE(tmux.WaitFor("SHIFT-2 VFO B 3550\nTS-440 CI >")) << tmux.Capture();
  tmux.SendKeys({"S-F2"});
  ASSERT_TRUE(tmux.WaitFor("frequency loaded into VFO B")) << tmux.Capture();
  // The stored text was not typed into the line.
  EXPECT_EQ(tmux.Capture().find("CI > VFO B 3550"), std::string::npos) << tmux.Capture();
  Enter(tmux, "VFO");
  ASSERT_TRUE(tmux.WaitFor("VFO B:   3.550.000")) << tmux.Capture();
}

}  // namespace
}  // namespace talvor::e2e
