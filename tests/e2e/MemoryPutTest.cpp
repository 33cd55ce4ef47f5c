// MEMORY PUT cut short from outside, in TALVOR as it runs: a signal or a rig
// that goes away ends the program in the middle of the transfer, where no
// code of PUT's runs any more. The user's earlier file must be whole, the
// hidden file gone and the panel unlocked where the line still lets it be.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

class MemoryPutCutShort : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/talvor-e2e-put.XXXXXX";
    dir_ = mkdtemp(pattern);
    // The description file, and no start-up script: nothing but the prompt.
    std::ifstream id(std::string(std::getenv("TALVOR_SOURCE")) + "/data/TALVOR.ID", std::ios::binary);
    std::ofstream(dir_ + "/TALVOR.ID", std::ios::binary) << id.rdbuf();
    std::ofstream state(dir_ + "/rig.state");
    state << "model 004\n";
    for (int i = 0; i < 100; ++i) state << "memory " << i << " " << 7'000'000 + i * 1000 << " 1 00000\n";
    std::ofstream(dir_ + "/keep.mem", std::ios::binary) << "earlier\r\n";
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  std::string Command(const Simulator& sim) const {
    return "cd '" + dir_ + "' && TALVOR_COM1='" + sim.Port() + "' '" + Talvor() +
           "' 1; echo \"status=$?\"; sleep 60";
  }
  // Starts PUT over keep.mem and waits until channels are being read.
  void StartPut(Tmux& tmux) {
    ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
    tmux.Type("MEMORY PUT KEEP");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor(" ? (Y/N)")) << tmux.Capture();
    tmux.Type("Y");
    ASSERT_TRUE(tmux.WaitFor(" Puting Ch. 0")) << tmux.Capture();
  }
  std::string Earlier() const {
    std::ifstream in(dir_ + "/keep.mem", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
      while (const dirent* e = readdir(d)) names.emplace_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  // The terminal given back: the normal screen and a cursor.
  static void ExpectTerminalGivenBack(const Tmux& tmux) {
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
  }
  void ExpectEarlierFileAlone() const {
    EXPECT_EQ(Earlier(), "earlier\r\n");
    for (const std::string& name : Entries())
      EXPECT_EQ(name.find(".talvor-"), std::string::npos) << name << " was left behind";
  }

  std::string dir_;
};

TEST_F(MemoryPutCutShort, BySigtermKeepsTheEarlierFileAndUnlocksThePanel) {
  Simulator sim({"--answer-delay", "30", "--state", dir_ + "/rig.state"});
  const termios device = DeviceSettings(sim.Port());
  Tmux tmux(Command(sim), {{"TALVOR", dir_}});
  StartPut(tmux);
  std::string shell = tmux.PanePid();
  shell.erase(shell.find_last_not_of("\n") + 1);
  const std::string pids = RunProcess({"/usr/bin/pgrep", "-P", shell, "-x", "talvor"}).out;
  ASSERT_FALSE(pids.empty());
  kill(std::stoi(pids), SIGTERM);
  ASSERT_TRUE(tmux.WaitFor("status=143")) << tmux.Capture();
  ExpectEarlierFileAlone();
  const std::vector<std::string> commands = sim.Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "LK0");
  ExpectTerminalGivenBack(tmux);
  EXPECT_TRUE(SameSettings(DeviceSettings(sim.Port()), device));
}

TEST_F(MemoryPutCutShort, ByARigThatGoesAwayKeepsTheEarlierFile) {
  Simulator sim({"--answer-delay", "30", "--state", dir_ + "/rig.state"});
  Tmux tmux(Command(sim), {{"TALVOR", dir_}});
  StartPut(tmux);
  sim.Stop();
  ASSERT_TRUE(tmux.WaitFor("status=87", std::chrono::seconds(5))) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find(" *** Error: No response during timeout period !"), std::string::npos)
      << tmux.Capture();
  ExpectEarlierFileAlone();
  ExpectTerminalGivenBack(tmux);
}

// Beyond the file-size limit (ulimit -f) a write fails with EFBIG and takes
// the way of every failed write: the errno as the status, the file and the
// reason named, the panel unlocked, the earlier file whole and no hidden file.
TEST_F(MemoryPutCutShort, TheFileSizeLimitIsAFailedWrite) {
  Simulator sim({"--state", dir_ + "/rig.state"});
  Tmux tmux("cd '" + dir_ + "' && ulimit -f 1 && TALVOR_COM1='" + sim.Port() + "' '" + Talvor() +
                "' 1; echo \"status=$?\"; sleep 60",
            {{"TALVOR", dir_}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  tmux.Type("MEMORY PUT KEEP");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(" ? (Y/N)")) << tmux.Capture();
  tmux.Type("Y");
  ASSERT_TRUE(tmux.WaitFor("status=" + std::to_string(EFBIG))) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Exitcode is : " + std::to_string(EFBIG)), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("keep.mem: " + std::string(std::strerror(EFBIG))), std::string::npos)
      << tmux.Capture();
  ExpectEarlierFileAlone();
  const std::vector<std::string> commands = sim.Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "LK0");
  ExpectTerminalGivenBack(tmux);
}

// On a line at its wire pace with stray bytes behind every answer, the noise
// reaches TALVOR in front of the next answer, the identity's first. TALVOR
// knows the rig all the same, and PUT writes the file a quiet line gives.
TEST_F(MemoryPutCutShort, OnANoisyLineWritesTheFileAQuietLineWrites) {
  std::ofstream state(dir_ + "/split.state");
  state << "model 004\n";
  for (int i = 0; i < 100; ++i) state << "memory " << i << " " << 1'800'000 + i * 281'350 << " " << 1 + i % 6 << " 00000\n";
  for (int i = 90; i < 100; ++i) state << "memorytx " << i << " " << 14'000'000 + i * 1'010 << " " << 1 + i % 6 << " 00000\n";
  state.close();
  const auto put = [&](const std::vector<std::string>& line, const std::string& name) {
    std::vector<std::string> options = line;
    options.insert(options.end(), {"--state", dir_ + "/split.state"});
    Simulator sim(options);
    Tmux tmux(Command(sim), {{"TALVOR", dir_}});
    EXPECT_TRUE(tmux.WaitFor("TS-440 CI >", std::chrono::seconds(15))) << "the rig taken for another\n" << tmux.Capture();
    tmux.Type("MEMORY PUT " + name);
    tmux.SendKeys({"Enter"});
    EXPECT_TRUE(tmux.WaitFor(" Put memories to", std::chrono::seconds(60))) << tmux.Capture();
    tmux.Type("EXIT");
    tmux.SendKeys({"Enter"});
    EXPECT_TRUE(tmux.WaitFor("status=0")) << tmux.Capture();
    std::ifstream in(dir_ + "/" + name + ".MEM", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  const std::string quiet = put({}, "QUIET");
  ASSERT_NE(quiet.find("\r\n:00\r\n"), std::string::npos) << quiet;
  EXPECT_EQ(put({"--pace", "--noise"}, "NOISY"), quiet);
}

}  // namespace
}  // namespace talvor::e2e
