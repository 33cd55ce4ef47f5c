// Keys typed while WAIT pauses, on a real terminal: they wait for the prompt,
// and a Ctrl-C among them stops the script without taking the others.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

class ScriptKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  }
  // TALVOR in the simulator's directory, without a start-up script.
  static std::string Command(const Simulator& sim) {
    return "cd '" + sim.Dir() + "' && TALVOR='" + DataDirWithoutStartupScript(sim.Dir()) + "' TALVOR_COM1='" +
           sim.Port() + "' '" + Talvor() + "' 1; sleep 60";
  }
};

TEST_F(ScriptKeys, ALineTypedDuringAWaitIsTheNextPromptsLine) {
  Simulator sim;
  Tmux tmux(Command(sim), {});
  ASSERT_TRUE(tmux.WaitFor("TS-440 CI >")) << tmux.Capture();
  tmux.Type("WAIT 1500");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("TS-440 CI > WAIT 1500\n")) << tmux.Capture();
  tmux.Type("IDENT");
  tmux.SendKeys({"Enter"});
  EXPECT_TRUE(tmux.WaitFor("TS-440 CI > WAIT 1500\nTS-440 CI > IDENT\n Your unit is a TS-440\nTS-440 CI >"))
      << tmux.Capture();
}

// Ctrl-C typed in the middle of a line ends the pause and the script at once;
// the line typed around it is the prompt's.
TEST_F(ScriptKeys, CtrlCAmongTypedKeysStopsTheScriptAndLeavesTheRest) {
  Simulator sim;
  std::ofstream(sim.Dir() + "/PAUSE.RUN") << "WAIT 20000\nSOUND\n";
  Tmux tmux(Command(sim), {});
  ASSERT_TRUE(tmux.WaitFor("TS-440 CI >")) << tmux.Capture();
  tmux.Type("RUN PAUSE");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("RUN>>> WAIT 20000\n")) << tmux.Capture();
  const auto typed = std::chrono::steady_clock::now();
  tmux.Type("IDE");
  tmux.SendKeys({"C-c"});
  tmux.Type("NT");
  tmux.SendKeys({"Enter"});
  EXPECT_TRUE(tmux.WaitFor("RUN>>> WAIT 20000\n RUN aborted by ^C\nTS-440 CI > IDENT\n Your unit is a TS-440\n"
                           "TS-440 CI >"))
      << tmux.Capture();
  EXPECT_LT(std::chrono::steady_clock::now() - typed, std::chrono::seconds(10)) << "the WAIT was cut short";
  EXPECT_EQ(tmux.Capture().find("SOUND is"), std::string::npos) << "the script's next line did not run";
}

}  // namespace
}  // namespace talvor::e2e
