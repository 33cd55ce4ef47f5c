// TALVOR in tmux against the simulator, the way a user sees it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  }
  std::string Command(const Simulator& sim) const {
    return "TALVOR_COM1='" + sim.Port() + "' '" + Talvor() + "' 1; echo \"status=$?\"; sleep 60";
  }
};

TEST_F(Session, BannerPromptAndExit) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor("TS-440 CI >")) << tmux.Capture();
  std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("   TALVOR  V1.47,  enter SYS to terminate."), std::string::npos) << screen;
  tmux.Type("exit");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("status=0")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find(" TALVOR terminated by user"), std::string::npos) << tmux.Capture();
}

TEST_F(Session, SigtermRestoresTheDeviceSettings) {
  Simulator sim;
  termios before{};
  {
    int fd = open(sim.Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(tcgetattr(fd, &before), 0);
    close(fd);
  }
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  // The pane's shell runs TALVOR as its child; other tests may run TALVOR too.
  std::string shell = tmux.PanePid();
  shell.erase(shell.find_last_not_of("\n") + 1);
  std::string pids = RunProcess({"/usr/bin/pgrep", "-P", shell, "-x", "talvor"}).out;
  ASSERT_FALSE(pids.empty());
  kill(std::stoi(pids), SIGTERM);
  ASSERT_TRUE(tmux.WaitFor("status=143")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Exitcode is : 143"), std::string::npos) << tmux.Capture();
  termios after{};
  int fd = open(sim.Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(tcgetattr(fd, &after), 0);
  close(fd);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_EQ(before.c_cflag, after.c_cflag);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(cfgetospeed(&before), cfgetospeed(&after));
  // And the terminal: the normal screen, a cursor.
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
}

// The rig switched off or unplugged while the panel polls it: the next poll
// sees the line gone and the program ends with 1111, not a hang or a spin.
// Killed, the simulator closes nothing itself: its pseudo-terminal hangs up as
// an unplugged USB adapter does, and the end comes within 3 s, on a terminal
// given back (the normal screen, a cursor).
TEST_F(Session, VanishedDeviceEndsTheProgramWithMessage101) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  tmux.Type("INFORMATION ON");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("INFORMATION:")) << tmux.Capture();
  const auto unplugged = std::chrono::steady_clock::now();
  sim.Kill();
  ASSERT_TRUE(tmux.WaitFor("status=87", std::chrono::seconds(5))) << tmux.Capture();
  EXPECT_LT(std::chrono::steady_clock::now() - unplugged, std::chrono::seconds(3));
  EXPECT_NE(tmux.Capture().find(" *** Error: No response during timeout period !"), std::string::npos)
      << tmux.Capture();
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
}

// A closed window must not leave the transmitter keyed.
TEST_F(Session, SignalWhileTransmittingSendsRxBeforeTheEnd) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  tmux.Type("TX");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Transceiver switched to TX Mode ...")) << tmux.Capture();
  std::string shell = tmux.PanePid();
  shell.erase(shell.find_last_not_of("\n") + 1);
  std::string pids = RunProcess({"/usr/bin/pgrep", "-P", shell, "-x", "talvor"}).out;
  ASSERT_FALSE(pids.empty());
  kill(std::stoi(pids), SIGHUP);
  ASSERT_TRUE(tmux.WaitFor("status=129")) << tmux.Capture();
  const std::vector<std::string> commands = sim.Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "RX");
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "RX"), 1);
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
}

}  // namespace
}  // namespace talvor::e2e

namespace talvor::e2e {
namespace {

// The start-up script is looked up in the data directory as it is named: a
// directory whose name is not plain ASCII still gives its script.
TEST_F(Session, StartupScriptIsFoundInADirectoryOfAnyName) {
  Simulator sim;
  const std::string data = sim.Dir() + "/sta\xc5\x84";  // "stań"
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  std::ofstream(data + "/TALVOR.RUN") << "IDENT\n";
  Tmux tmux(Command(sim), {{"TALVOR", data}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  const std::string screen = tmux.Capture();
  EXPECT_EQ(screen.find("TALVOR.RUN doesn't exist"), std::string::npos) << screen;
  EXPECT_NE(screen.find("RUN>>> IDENT"), std::string::npos) << screen;
}

// Without a script, the message names the directory as it is spelled.
TEST_F(Session, MissingStartupScriptIsNamedAsSpelled) {
  Simulator sim;
  const std::string data = sim.Dir() + "/data";
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  Tmux tmux(Command(sim), {{"TALVOR", data}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find(" File " + data + "/TALVOR.RUN doesn't exist"), std::string::npos)
      << tmux.Capture();
}

}  // namespace
}  // namespace talvor::e2e
