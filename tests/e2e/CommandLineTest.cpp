// The command line's manners seen from outside: --help and -h, --version with
// the directories the data files come from, the user's own files taken at a
// real start, and the version the same everywhere it is shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

namespace fs = std::filesystem;

std::string Source() { return std::getenv("TALVOR_SOURCE"); }

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string Version() { return FirstLine(Source() + "/VERSION"); }

// A directory of the test's own, gone at its end.
struct TempDir {
  TempDir() {
    char pattern[] = "/tmp/talvor-cmdline.XXXXXX";
    path = std::string(mkdtemp(pattern)) + "/";
  }
  ~TempDir() { fs::remove_all(path); }
  std::string path;
};

// TALVOR, unset whatever the environment of the tests holds.
std::vector<std::string> WithoutTalvor(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"/usr/bin/env", "-u", "TALVOR"});
  return argv;
}

TEST(CommandLine, HelpPrintsTheUsageAndWhatStartingOnLinuxTakesWithStatus0) {
  const RunResult wrong = RunProcess({Talvor(), "5"});
  ASSERT_EQ(wrong.status, 1);
  for (const char* asked : {"--help", "-h"}) {
    const RunResult r = RunProcess({Talvor(), asked});
    EXPECT_EQ(r.status, 0) << asked;
    ASSERT_EQ(r.out.rfind(wrong.out, 0), 0u) << asked << " begins with the usage text\n" << r.out;
    const std::string more = r.out.substr(wrong.out.size());
    for (const char* w : {"TALVOR_COMn", "/dev/ttyS(n-1)", "TALVOR_COM1=/dev/ttyUSB0 talvor 1", "TALVOR_BAUD",
                          "TALVOR_FRAMING", "TALVOR_HANDSHAKE", "TALVOR_TRACE", "TALVOR_SERVE",
                          "~/.config/talvor/", "--version"})
      EXPECT_NE(more.find(w), std::string::npos) << asked << ": " << w << "\n" << more;
    EXPECT_TRUE(more.ends_with(" See talvor(1).\n")) << more;
  }
}

// Near misses are wrong arguments: the usage text and status 1, as before.
TEST(CommandLine, NearMissesOfTheOptionsAreWrongArguments) {
  const RunResult usage = RunProcess({Talvor()});
  for (const char* arg : {"--helpme", "-H", "--HELP", "help", "--version=1", "-v", "--"}) {
    const RunResult r = RunProcess({Talvor(), arg});
    EXPECT_EQ(r.status, 1) << arg;
    EXPECT_EQ(r.out, usage.out) << arg;
  }
}

TEST(CommandLine, VersionNamesTheProgramTheDirectoriesInOrderAndWhereEachFileWasFound) {
  TempDir home;
  const std::string user = home.path + "cfg/talvor/";
  fs::create_directories(user);
  std::ofstream(user + "TALVOR.ID") << "ID004 mine\nNAME MYRIG\n";
  const std::string build = BuildDir() + "/";
  const RunResult r = RunProcess(WithoutTalvor({Talvor(), "--version"}),
                                 {{"HOME", home.path}, {"XDG_CONFIG_HOME", home.path + "cfg"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "talvor " + Version() + "\nData files, looked for in this order:\n  " + user + "\n  " + build +
                       "\nTALVOR.RUN  " + build + "TALVOR.RUN\nTALVOR.ID   " + user + "TALVOR.ID\nTALVOR.HLP  " +
                       build + "TALVOR.HLP\n");

  const RunResult named = RunProcess({Talvor(), "--version"}, {{"TALVOR", user}, {"HOME", home.path}});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.out, "talvor " + Version() + "\nData files, looked for only in the directory that TALVOR names:\n  " +
                           user + "\nTALVOR.RUN  not found\nTALVOR.ID   " + user +
                           "TALVOR.ID\nTALVOR.HLP  not found\n");
}

// A description file of the user's own, nothing else: its name in the prompt,
// and the panel that the program's start-up script switches on.
TEST(CommandLine, AStartTakesTheUsersDescriptionFileAndTheProgramsStartupScript) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir home;
  const std::string user = home.path + ".config/talvor/";
  fs::create_directories(user);
  std::ofstream(user + "TALVOR.ID") << "ID004 mine\nNAME MYRIG\nMAXRXFREQ 30000\n";
  Simulator sim;
  Tmux tmux("cd '" + home.path + "' && env -u TALVOR -u XDG_CONFIG_HOME HOME='" + home.path + "' TALVOR_COM1='" +
                sim.Port() + "' '" + Talvor() + "' 1; echo \"status=$?\"; sleep 60",
            {});
  ASSERT_TRUE(tmux.WaitFor("MYRIG CI >")) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor("MYRIG  INFORMATION:")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("doesn't exist"), std::string::npos) << tmux.Capture();
  tmux.Type("EXIT");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("status=0")) << tmux.Capture();
  EXPECT_EQ(std::distance(fs::directory_iterator(user), fs::directory_iterator()), 1) << "nothing written there";
}

// VERSION is the one place: the banner line of the usage text, --version, the
// simulator, the manual pages the build writes and the package's changelog
// all say what it says.
TEST(CommandLine, TheVersionIsTheSameEverywhere) {
  const std::string v = Version();
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(RunProcess({Talvor()}).out.rfind(" TALVOR  V" + v + "\n", 0), 0u);
  EXPECT_EQ(RunProcess({Talvor(), "--version"}).out.rfind("talvor " + v + "\n", 0), 0u);
  EXPECT_EQ(RunProcess({Rigsim(), "--version"}).out, "rigsim (TALVOR) " + v + "\n");
  for (const char* page : {"talvor.1", "talvor-rigsim.1"}) {
    std::ifstream in(BuildDir() + "/man/" + page);
    bool titled = false;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(".TH ", 0) == 0) titled = line.find("\"TALVOR V" + v + "\"") != std::string::npos;
    EXPECT_TRUE(titled) << page;
  }
  EXPECT_EQ(FirstLine(Source() + "/debian/changelog").rfind("talvor (" + v + "-", 0), 0u)
      << "debian/changelog needs an entry for " << v;
}

}  // namespace
}  // namespace talvor::e2e
