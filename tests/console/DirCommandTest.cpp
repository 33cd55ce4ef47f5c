// DIR: what it hands to ls, found on disk without regard to case, and never
// through a shell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/Dispatcher.h"
#include "console/ProgramRunner.h"
#include "console/ShellCommands.h"
#include "screen/MemoryTerminal.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

class DirTest : public ConsoleTest {
 protected:
  DirTest() {
    services.terminal = &terminal;
    con.programRunner = &runner;
    char pattern[] = "/tmp/talvor-dir-XXXXXX";
    dir = ::mkdtemp(pattern);
    for (const char* name : {"a.mem", "B.MEM", "c.txt", ".hidden.mem"}) std::ofstream(dir + "/" + name) << "x";
    fs::create_directory(dir + "/Sub");
    keys.Type("x");  // the key wait after the listing
  }
  ~DirTest() override { fs::remove_all(dir); }

  void Run(const std::string& line) { dispatcher.Dispatch(line); }

  std::string dir;
  MemoryTerminal terminal;
  RecordingProgramRunner runner;
  Dispatcher dispatcher{con, {{"DIR", [this](const CommandLine& cmd) { CmdDir(con, cmd); }}}};
};

TEST_F(DirTest, APatternListsItsMatchesWithoutRegardToCase) {
  Run("DIR " + dir + "/*.MEM");
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(runner.runs[0], (Argv{"ls", "-ld", "--", dir + "/B.MEM", dir + "/a.mem"}))
      << "a dot name only for a pattern that begins with a dot";
  EXPECT_EQ(terminal.Outside().find("Press any key to continue..."), 1u) << terminal.Outside();
}

TEST_F(DirTest, DirectoriesAreFoundWithoutRegardToCaseAndListedWhole) {
  Run("DIR " + dir + "/SUB");
  Run("dir " + dir + "/sub/");
  EXPECT_EQ(runner.runs, (std::vector<Argv>{{"ls", "-l", "--", dir + "/Sub"}, {"ls", "-l", "--", dir + "/Sub/"}}));
}

TEST_F(DirTest, WhatIsNotFoundGoesToLsAsTyped) {
  keys.Type("xx");
  Run("DIR " + dir + "/Missing");
  Run("DIR " + dir + "/*.XYZ");
  Run("DIR " + dir + "/nodir/*.MEM");
  EXPECT_EQ(runner.runs, (std::vector<Argv>{{"ls", "-l", "--", dir + "/Missing"},
                                            {"ls", "-ld", "--", dir + "/*.XYZ"},
                                            {"ls", "-ld", "--", dir + "/nodir/*.MEM"}}));
}

// A path holding shell syntax is one argument of ls: nothing else runs.
TEST_F(DirTest, ShellCharactersInThePathRunNothingElse) {
  keys.Type("xxx");
  // The path is the first word after DIR: shell syntax without blanks.
  for (const std::string& tail : std::vector<std::string>{"/a;touch${IFS}y", "/$(touch${IFS}y)", "/`touch`|x"}) {
    Run("DIR " + dir + tail);
    ASSERT_FALSE(runner.runs.empty());
    EXPECT_EQ(runner.runs.back(), (Argv{"ls", "-l", "--", dir + tail}));
  }
  EXPECT_EQ(runner.runs.size(), 3u);
  EXPECT_FALSE(fs::exists("y"));
}

TEST_F(DirTest, NoParameterListsTheCurrentDirectory) {
  Run("DIR");
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(runner.runs[0][1], "-l");
  EXPECT_EQ(fs::path(runner.runs[0][3]), fs::path(fs::current_path().string() + "/"));
}

}  // namespace
}  // namespace talvor::test
