// SHELL in tmux against the simulator: the terminal given to a command or an
// interactive shell and taken back, Ctrl-C and a resize meanwhile, a shell that
// cannot be started; and the sounds SOUND leaves alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  }
  // "set -m": TALVOR runs as a job in a process group of its own, as from an
  // interactive shell, so that Ctrl-C reaches TALVOR and its child only.
  static std::string Command(const Simulator& sim) {
    return "set -m; TALVOR_COM1='" + sim.Port() + "' '" + Talvor() + "' 1; echo \"status=$?\"; sleep 60";
  }
  static void Enter(const Tmux& tmux, const std::string& text) {
    tmux.Type(text);
    tmux.SendKeys({"Enter"});
  }
  static std::string Line(const std::string& screen, int row) {
    std::istringstream in(screen);
    std::string line;
    for (int i = 0; i < row && std::getline(in, line);) ++i;
    return line;
  }
  // TALVOR answers at its prompt: it still runs and reads the keyboard.
  static void ExpectPromptAnswers(const Tmux& tmux) {
    Enter(tmux, "IDENT");
    EXPECT_TRUE(tmux.WaitFor(" Your unit is a TS-440")) << tmux.Capture();
    EXPECT_EQ(tmux.Capture().find("status="), std::string::npos) << tmux.Capture();
  }
};

TEST_F(Shell, ACommandsOutputStaysUntilTheKeyThenThePanelIsBack) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"SHELL", "/bin/sh"}, {"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  Enter(tmux, "INFORMATION ON");
  ASSERT_TRUE(tmux.WaitFor("INFORMATION:")) << tmux.Capture();

  Enter(tmux, "SHELL echo Hello; echo MiXeD");
  ASSERT_TRUE(tmux.WaitFor("Press any key to continue...")) << tmux.Capture();
  const std::string shown = tmux.Capture();
  EXPECT_EQ(Line(shown, 1), "Hello") << shown;
  EXPECT_EQ(Line(shown, 2), "MiXeD") << "the text as typed" << shown;
  EXPECT_EQ(Line(shown, 4), "Press any key to continue...") << shown;
  EXPECT_EQ(shown.find("INFORMATION:"), std::string::npos) << shown;

  tmux.SendKeys({"Up"});  // a key of several bytes: none of them is left for the prompt
  ASSERT_TRUE(tmux.WaitFor("INFORMATION:")) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  const std::string back = tmux.Capture();
  EXPECT_EQ(back.find("Press any key"), std::string::npos) << back;
  EXPECT_NE(Line(back, 14).find("MODE"), std::string::npos) << back;

  // A function key that holds a shell command runs it in the case stored.
  Enter(tmux, "SET FKEY 3 SHELL echo KeyCase");
  ASSERT_TRUE(tmux.WaitFor("SHELL echo KeyCase\n")) << tmux.Capture();
  tmux.SendKeys({"F3"});
  ASSERT_TRUE(tmux.WaitFor("KeyCase\n\nPress any key to continue...")) << tmux.Capture();
  tmux.SendKeys({"Space"});
  ASSERT_TRUE(tmux.WaitFor("INFORMATION:")) << tmux.Capture();
  ExpectPromptAnswers(tmux);
}

TEST_F(Shell, AloneTheShellIsInteractiveAndLeavesWithoutAKeyWait) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"SHELL", "/bin/sh"}, {"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  Enter(tmux, "SHELL");
  ASSERT_TRUE(tmux.WaitFor("Type exit to return to program...")) << tmux.Capture();
  const std::string banner = tmux.Capture();
  EXPECT_TRUE(std::regex_match(Line(banner, 1), std::regex("Approximate memory available: [1-9][0-9]*K")))
      << banner;
  Enter(tmux, "echo in-$((6*7)); exit");
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("Press any key"), std::string::npos) << tmux.Capture();
  ExpectPromptAnswers(tmux);
}

TEST_F(Shell, CtrlCStopsTheCommandAndTalvorGoesOn) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"SHELL", "/bin/sh"}, {"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  Enter(tmux, "SHELL echo started; sleep 30");
  ASSERT_TRUE(tmux.WaitFor("started")) << tmux.Capture();
  tmux.SendKeys({"C-c"});
  // Within seconds, not after the 30 of the sleep.
  ASSERT_TRUE(tmux.WaitFor("Press any key to continue...", std::chrono::seconds(5))) << tmux.Capture();
  tmux.SendKeys({"C-c"});  // at the key wait Ctrl-C is a key like any other
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  ExpectPromptAnswers(tmux);
}

TEST_F(Shell, AResizeDuringTheShellIsSeenWhenTalvorComesBack) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"SHELL", "/bin/sh"}, {"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  Enter(tmux, "SHELL");
  ASSERT_TRUE(tmux.WaitFor("Type exit to return to program...")) << tmux.Capture();
  // The interactive shell has the terminal's foreground: the SIGWINCH is its.
  tmux.Resize(80, 20);
  Enter(tmux, "exit");
  ASSERT_TRUE(tmux.WaitFor("TALVOR needs 80x25, this terminal is 80x20")) << tmux.Capture();
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("TALVOR needs"), std::string::npos) << tmux.Capture();
  ExpectPromptAnswers(tmux);
}

TEST_F(Shell, AShellThatCannotStartIsADosErrorAfterTheKeyWait) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"SHELL", "/nonexistent/sh"}, {"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  Enter(tmux, "SHELL echo never");
  ASSERT_TRUE(tmux.WaitFor("Press any key to continue...")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("never"), std::string::npos) << tmux.Capture();
  tmux.SendKeys({"x"});
  ASSERT_TRUE(tmux.WaitFor(" Warning: Dos error !")) << tmux.Capture();
  ExpectPromptAnswers(tmux);
}

// The panel polls the rig about once a second at the prompt, but not while a
// command has the terminal.
TEST_F(Shell, NothingGoesToTheRigWhileTheCommandRuns) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"SHELL", "/bin/sh"}, {"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  Enter(tmux, "INFORMATION ON");
  ASSERT_TRUE(tmux.WaitFor("INFORMATION:")) << tmux.Capture();
  Enter(tmux, "SHELL echo started; sleep 2.5; echo done");
  ASSERT_TRUE(tmux.WaitFor("started")) << tmux.Capture();
  const std::size_t before = sim.Commands().size();
  ASSERT_TRUE(tmux.WaitFor("Press any key to continue...")) << tmux.Capture();
  EXPECT_EQ(sim.Commands().size(), before) << "a poll went out while the command ran";
  tmux.SendKeys({"x"});
  ASSERT_TRUE(tmux.WaitFor("INFORMATION:")) << tmux.Capture();
  // Drawn again: the frame's poll, then the idle ones.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_GT(sim.Commands().size(), before + 1);
}

// An ssh connection dropped while a command runs: the hang-up reaches the
// command too, and TALVOR's end still unkeys the transmitter.
TEST_F(Shell, AHangUpDuringACommandEndsItAndThenTalvor) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"SHELL", "/bin/sh"}, {"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  Enter(tmux, "TX");
  ASSERT_TRUE(tmux.WaitFor("Transceiver switched to TX Mode ...")) << tmux.Capture();
  Enter(tmux, "SHELL exec sleep 30");
  std::string shell = tmux.PanePid();
  shell.erase(shell.find_last_not_of("\n") + 1);
  const std::string talvor = RunProcess({"/usr/bin/pgrep", "-P", shell, "-x", "talvor"}).out;
  ASSERT_FALSE(talvor.empty());
  std::string child;
  for (int i = 0; i < 100 && child.empty(); ++i) {
    child = RunProcess({"/usr/bin/pgrep", "-P", std::to_string(std::stoi(talvor)), "-x", "sleep"}).out;
    if (child.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(child.empty()) << tmux.Capture();
  kill(std::stoi(talvor), SIGHUP);
  ASSERT_TRUE(tmux.WaitFor("status=129")) << tmux.Capture();
  const std::vector<std::string> commands = sim.Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "RX");
  // The command got the hang-up as well (by now it is gone, or a zombie of init's).
  std::ifstream stat("/proc/" + std::to_string(std::stoi(child)) + "/stat");
  std::string pid, name, state;
  stat >> pid >> name >> state;
  EXPECT_TRUE(!stat || state == "Z") << state;
}

// The bells TALVOR has sent so far, once its output has stood still.
int BellsIn(const std::string& path) {
  auto count = [&path] {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return std::count(bytes.begin(), bytes.end(), '\a');
  };
  long bells = count();
  for (int still = 0; still < 3;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long again = count();
    still = again == bells ? still + 1 : 0;
    bells = again;
  }
  return static_cast<int>(bells);
}

TEST_F(Shell, SoundOffSilencesTheWarningButNotTheFullLineClick) {
  Simulator sim;
  Tmux tmux(Command(sim), {});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  const std::string output = sim.Dir() + "/pane-output";
  tmux.PipeOutput(output);
  Enter(tmux, "STEP X");
  ASSERT_TRUE(tmux.WaitFor(" Warning: Numeric value expected !")) << tmux.Capture();
  EXPECT_EQ(BellsIn(output), 2) << "two rounds of the alarm";

  Enter(tmux, "SOUND OFF");
  ASSERT_TRUE(tmux.WaitFor("SOUND is OFF")) << tmux.Capture();
  Enter(tmux, "STEP Y");
  ASSERT_TRUE(tmux.WaitFor("STEP Y\n Warning: Numeric value expected !")) << tmux.Capture();
  EXPECT_EQ(BellsIn(output), 2) << "the warning is silent";

  tmux.Type(std::string(61, 'z'));
  ASSERT_TRUE(tmux.WaitFor(std::string(60, 'z'))) << tmux.Capture();
  EXPECT_EQ(BellsIn(output), 3) << "the 61st character clicks";
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(" Error: Command not found")) << tmux.Capture();
  ExpectPromptAnswers(tmux);
}

// DIR runs ls itself: a pattern matched without regard to case, and a path
// with shell syntax handed to ls as one name, with nothing else run.
TEST_F(Shell, DirListsMatchesAndRunsNoShell) {
  Simulator sim;
  const std::string dir = sim.Dir() + "/listing";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  for (const char* name : {"a.mem", "B.MEM", "c.txt"}) std::ofstream(dir + "/" + name) << "x";
  Tmux tmux(Command(sim), {{"SHELL", "/bin/sh"}, {"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  Enter(tmux, "DIR " + dir + "/*.MEM");
  ASSERT_TRUE(tmux.WaitFor("Press any key to continue...")) << tmux.Capture();
  std::string shown = tmux.Capture();
  EXPECT_NE(shown.find(dir + "/a.mem"), std::string::npos) << shown;
  EXPECT_NE(shown.find(dir + "/B.MEM"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("c.txt"), std::string::npos) << shown;
  tmux.SendKeys({"x"});
  ExpectPromptAnswers(tmux);

  Enter(tmux, "DIR " + dir + "/x;touch${IFS}" + dir + "/made");
  ASSERT_TRUE(tmux.WaitFor("Press any key to continue...")) << tmux.Capture();
  shown = tmux.Capture();
  EXPECT_NE(shown.find("ls: cannot access"), std::string::npos) << shown;
  tmux.SendKeys({"x"});
  ExpectPromptAnswers(tmux);
  EXPECT_FALSE(std::ifstream(dir + "/made").good()) << "the shell syntax ran";
}

}  // namespace
}  // namespace talvor::e2e
