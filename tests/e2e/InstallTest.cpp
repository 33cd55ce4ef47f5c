// `make install` and `make uninstall` into directories of the test's own, the
// installed program run from elsewhere, and the manual page as man shows it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kProgramDirFiles = {"talvor",     "rigsim",      "TALVOR.ID",   "TALVOR.HLP",
                                                   "TALVOR.RUN", "EXAMPLE.MEM", "EXAMPLE2.MEM"};
const std::vector<std::string> kManualPages = {"talvor.1", "talvor-rigsim.1"};

// The first line of the file VERSION.
std::string Version() {
  std::ifstream in(std::string(std::getenv("TALVOR_SOURCE")) + "/VERSION");
  std::string line;
  std::getline(in, line);
  return line;
}

// `make goal` in the source tree with the given variables, on the tests' build.
RunResult Make(const std::string& goal, const std::vector<std::string>& variables) {
  const char* source = std::getenv("TALVOR_SOURCE");
  // A make above this test (make check) must not lend it its flags.
  std::vector<std::string> argv{"/usr/bin/env", "-u", "MAKEFLAGS", "-u", "MFLAGS", "-u", "MAKELEVEL",
                                "make", "--no-print-directory", "-C", source ? source : ".", goal,
                                "BUILD=" + BuildDir()};
  argv.insert(argv.end(), variables.begin(), variables.end());
  return RunProcess(argv, {}, std::chrono::minutes(5));
}

// Every file, link and directory under `root`, as paths relative to it.
std::vector<std::string> Everything(const fs::path& root) {
  std::vector<std::string> found;
  std::error_code ec;
  if (!fs::exists(root, ec)) return found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root, ec))
    found.push_back(fs::relative(e.path(), root).string());
  std::sort(found.begin(), found.end());
  return found;
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("make")) GTEST_SKIP() << "make is not installed";
    char tmpl[] = "/tmp/talvor-install.XXXXXX";
    root = mkdtemp(tmpl);
  }
  void TearDown() override {
    if (!root.empty()) fs::remove_all(root);
  }
  fs::path root;
};

// The installed program, started through its link from a directory that holds
// none of its files, finds its description file (the model's name in the
// prompt), its start-up script (the panel it switches on) and its help file.
TEST_F(Install, TheInstalledProgramFindsItsDataFilesAndUninstallLeavesNothing) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  // A PREFIX that does not exist yet: install makes it, uninstall takes it away.
  const fs::path prefix = root / "usr-local";
  const RunResult installed = Make("install", {"PREFIX=" + prefix.string()});
  ASSERT_EQ(installed.status, 0) << installed.out;
  for (const std::string& f : kProgramDirFiles)
    EXPECT_TRUE(fs::is_regular_file(prefix / "lib/talvor" / f)) << f;
  EXPECT_EQ(fs::read_symlink(prefix / "bin/talvor"), "../lib/talvor/talvor");
  EXPECT_EQ(fs::read_symlink(prefix / "bin/talvor-rigsim"), "../lib/talvor/rigsim");
  for (const std::string& p : kManualPages) EXPECT_TRUE(fs::is_regular_file(prefix / "share/man/man1" / p)) << p;
  EXPECT_EQ(access((prefix / "lib/talvor/talvor").c_str(), X_OK), 0);
  const RunResult version = RunProcess({(prefix / "bin/talvor-rigsim").string(), "--version"});
  EXPECT_EQ(version.out, "rigsim (TALVOR) " + Version() + "\n");

  {
    Simulator sim;
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    Tmux tmux("cd '" + elsewhere.string() + "' && env -u TALVOR TALVOR_COM1='" + sim.Port() + "' '" +
                  (prefix / "bin/talvor").string() + "' 1; echo \"status=$?\"; sleep 60",
              {});
    ASSERT_TRUE(tmux.WaitFor("TS-440 CI >")) << tmux.Capture();
    ASSERT_TRUE(tmux.WaitFor("TS-440 INFORMATION:")) << tmux.Capture();
    EXPECT_EQ(tmux.Capture().find("doesn't exist"), std::string::npos) << tmux.Capture();
    tmux.Type("HELP");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("TALVOR.HLP   ENVIRONMENT")) << tmux.Capture();
    tmux.SendKeys({"Escape"});
    // Typed at once, the next key would make Esc an Alt key.
    const auto closing = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (tmux.Capture().find("TALVOR.HLP   ENVIRONMENT") != std::string::npos &&
           std::chrono::steady_clock::now() < closing)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tmux.Type("EXIT");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("status=0")) << tmux.Capture();
    EXPECT_TRUE(Everything(elsewhere).empty()) << "the program left nothing where it was started";
  }

  const RunResult removed = Make("uninstall", {"PREFIX=" + prefix.string()});
  ASSERT_EQ(removed.status, 0) << removed.out;
  EXPECT_FALSE(fs::exists(prefix)) << testing::PrintToString(Everything(prefix));
}

// Under DESTDIR, with directories and files that were there before and a file
// the user put beside the program: uninstall takes away what install put
// there and nothing else.
TEST_F(Install, DestdirAndWhatIsNotOursStay) {
  const fs::path stage = root / "stage";
  fs::create_directories(stage / "opt/talvor/bin");
  { std::ofstream(stage / "opt/talvor/bin/other") << "another program\n"; }
  const std::vector<std::string> vars = {"DESTDIR=" + stage.string(), "PREFIX=/opt/talvor"};
  // Twice, as after an update: the second finds every directory made already.
  for (int round = 0; round < 2; ++round) {
    const RunResult installed = Make("install", vars);
    ASSERT_EQ(installed.status, 0) << installed.out;
  }
  const fs::path dir = stage / "opt/talvor/lib/talvor";
  for (const std::string& f : kProgramDirFiles) EXPECT_TRUE(fs::is_regular_file(dir / f)) << f;
  EXPECT_EQ(fs::read_symlink(stage / "opt/talvor/bin/talvor"), "../lib/talvor/talvor");
  std::ifstream page(stage / "opt/talvor/share/man/man1/talvor.1");
  std::stringstream text;
  text << page.rdbuf();
  EXPECT_NE(text.str().find("/opt/talvor/lib/talvor/TALVOR.ID"), std::string::npos);
  EXPECT_EQ(text.str().find("/usr/local"), std::string::npos) << "the page names where it was installed";

  { std::ofstream(dir / "MY.RUN") << "INFORMATION ON\n"; }
  const RunResult removed = Make("uninstall", vars);
  ASSERT_EQ(removed.status, 0) << removed.out;
  EXPECT_EQ(Everything(stage),
            (std::vector<std::string>{"opt", "opt/talvor", "opt/talvor/bin", "opt/talvor/bin/other",
                                      "opt/talvor/lib", "opt/talvor/lib/talvor",
                                      "opt/talvor/lib/talvor/.installed-directories",
                                      "opt/talvor/lib/talvor/MY.RUN"}));
  EXPECT_NE(removed.out.find("is kept: it holds files of yours"), std::string::npos) << removed.out;

  // The user's file gone too, the next uninstall takes the directories install made.
  fs::remove(dir / "MY.RUN");
  ASSERT_EQ(Make("uninstall", vars).status, 0);
  EXPECT_EQ(Everything(stage),
            (std::vector<std::string>{"opt", "opt/talvor", "opt/talvor/bin", "opt/talvor/bin/other"}));
}

// A PREFIX/bin/talvor that is not the link install makes belongs to somebody else.
TEST_F(Install, UninstallLeavesAnotherProgramsTalvorAlone) {
  const fs::path prefix = root / "prefix";
  fs::create_directories(prefix / "bin");
  { std::ofstream(prefix / "bin/talvor") << "#!/bin/sh\n"; }
  const RunResult removed = Make("uninstall", {"PREFIX=" + prefix.string()});
  ASSERT_EQ(removed.status, 0) << removed.out;
  EXPECT_TRUE(fs::is_regular_file(prefix / "bin/talvor"));
}

// The page as installed: groff with every warning and man both render it
// without a word on standard error, its NAME line is one that man's indexer
// reads, and it holds what a user looks for in it.
TEST_F(Install, TheManualPageRendersCleanAndSaysWhatItMust) {
  if (!OnPath("groff") || !OnPath("man") || !OnPath("lexgrog"))
    GTEST_SKIP() << "groff and man-db (groff, man, lexgrog) are needed to render the manual page";
  const fs::path prefix = root / "usr";
  const RunResult installed = Make("install", {"PREFIX=" + prefix.string()});
  ASSERT_EQ(installed.status, 0) << installed.out;
  const std::string page = (prefix / "share/man/man1/talvor.1").string();
  const std::string errors = (root / "errors").string();
  const std::string simPage = (prefix / "share/man/man1/talvor-rigsim.1").string();

  auto stderrOf = [&](const std::string& command) {
    const RunResult r = RunProcess({"/bin/sh", "-c", command + " >/dev/null 2>'" + errors + "'"},
                                   {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(r.status, 0) << command;
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  for (const std::string& p : {page, simPage}) {
    EXPECT_EQ(stderrOf("groff -man -ww -Tutf8 -z '" + p + "'"), "") << p;
    EXPECT_EQ(stderrOf("man --warnings -l '" + p + "'"), "") << p;
    EXPECT_EQ(stderrOf("man -l '" + p + "'"), "") << p;
  }

  const RunResult name = RunProcess({"/bin/sh", "-c", "lexgrog '" + page + "'"});
  EXPECT_EQ(name.status, 0) << name.out;
  EXPECT_NE(name.out.find("\"talvor - control a KENWOOD transceiver"), std::string::npos) << name.out;
  const RunResult simName = RunProcess({"/bin/sh", "-c", "lexgrog '" + simPage + "'"});
  EXPECT_EQ(simName.status, 0) << simName.out;
  EXPECT_NE(simName.out.find("\"talvor-rigsim - a simulated KENWOOD transceiver"), std::string::npos)
      << simName.out;

  // Plain text, one paragraph a line, so that no phrase is broken.
  const RunResult shown = RunProcess(
      {"/bin/sh", "-c", "groff -man -Tascii -rLL=1000n -P-cbou '" + page + "'"}, {{"LC_ALL", "C"}});
  ASSERT_EQ(shown.status, 0) << shown.out;
  const std::string lib = prefix.string() + "/lib/talvor";
  const std::vector<std::string> wanted = {
      "SYNOPSIS", "talvor port", "ENVIRONMENT", "FILES", "EXIT STATUS", "EXAMPLES",
      "TALVOR_COM1 to TALVOR_COM4", "tcp:host:port", "TALVOR_BAUD", "TALVOR_FRAMING", "TALVOR_HANDSHAKE",
      "TALVOR_TRACE", "ESCDELAY", lib + "/TALVOR.ID", lib + "/TALVOR.RUN", lib + "/TALVOR.HLP",
      "talvor --help | -h", "talvor --version", "XDG_CONFIG_HOME", "~/.config/talvor/",
      "mkdir -p ~/.config/talvor", "cp " + lib + "/TALVOR.RUN ~/.config/talvor/",
      "TALVOR V" + Version(), "talvor-rigsim(1)", "87", "90",
      "A USB serial adapter", "A cable without handshake lines", "A rig over the network",
      "Only raw TCP is spoken", "RFC 2217", "TS-440 CI > VFO A 14250",
  };
  for (const std::string& w : wanted) EXPECT_NE(shown.out.find(w), std::string::npos) << w;
  EXPECT_EQ(shown.out.find("@VERSION@"), std::string::npos) << "the version is put in";
}

}  // namespace
}  // namespace talvor::e2e
