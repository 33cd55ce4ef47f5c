// HELP in tmux: the help file start-up names, found next to the program or in
// the data directory, whatever its case on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  }
  std::string Command(const Simulator& sim) const {
    return "TALVOR_COM1='" + sim.Port() + "' '" + Talvor() + "' 1; echo \"status=$?\"; sleep 60";
  }
  // A lone Esc, and time for TALVOR to take it as one before the next key
  // (an Esc followed at once by a letter is Alt with that letter).
  static void Esc(const Tmux& tmux) {
    tmux.SendKeys({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Waits until the pane no longer shows `text`.
  static bool WaitGone(const Tmux& tmux, const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (tmux.Capture().find(text) == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_F(Help, TheShippedFileNextToTheProgram) {
  Simulator sim;
  Tmux tmux(Command(sim), {});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  tmux.Type("help");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("TAKENKEYS")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("INTRO        COMMANDS     KEYS"), std::string::npos) << tmux.Capture();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("INTRO  Getting started")) << tmux.Capture();
  Esc(tmux);
  ASSERT_TRUE(tmux.WaitFor("TAKENKEYS")) << tmux.Capture();
  Esc(tmux);
  // The window is gone and the prompt takes the next line.
  ASSERT_TRUE(WaitGone(tmux, "TAKENKEYS")) << tmux.Capture();
  tmux.Type("?? mem");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("MEMORY  MEMORY [sub-command]")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("The file format: see MEMFILES;"), std::string::npos) << tmux.Capture();
  // PgDn: the next 17 lines, down to the end of the topic.
  tmux.SendKeys({"PgDn"});
  ASSERT_TRUE(tmux.WaitFor("The file format: see MEMFILES;")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("MEMORY  MEMORY [sub-command]"), std::string::npos) << tmux.Capture();
  Esc(tmux);
  ASSERT_TRUE(tmux.WaitFor("TAKENKEYS")) << tmux.Capture();
  Esc(tmux);
  ASSERT_TRUE(WaitGone(tmux, "TAKENKEYS")) << tmux.Capture();
  tmux.Type("exit");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("status=0")) << tmux.Capture();
}

TEST_F(Help, AFileInTheDataDirectoryFoundWithoutRegardToCase) {
  Simulator sim;
  const std::string data = sim.Dir() + "/data";
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  std::ofstream(data + "/talvor.hlp") << "&OWN  A topic of my own\r\nwritten on another system\r\n";
  Tmux tmux(Command(sim), {{"TALVOR", data}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  tmux.Type("HELP OWN");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("written on another system")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("OWN  A topic of my own"), std::string::npos) << tmux.Capture();
}

TEST_F(Help, WithoutAHelpFileTheBoxNamesIt) {
  Simulator sim;
  const std::string data = sim.Dir() + "/empty";
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  Tmux tmux(Command(sim), {{"TALVOR", data}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  tmux.Type("HELP");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("HelpFile 'TALVOR.HLP' not found. Press ESC.")) << tmux.Capture();
  Esc(tmux);
  tmux.Type("exit");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("status=0")) << tmux.Capture();
}

}  // namespace
}  // namespace talvor::e2e
