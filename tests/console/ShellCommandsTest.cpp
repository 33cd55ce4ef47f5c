// SHELL and the step it shares with DIR, with a recording runner on the
// in-memory terminal: what runs, what the terminal is doing while it runs, and
// what the program shows afterwards.
#include "console/ShellCommands.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/ColorCommands.h"
#include "console/CommandLoop.h"
#include "console/Dispatcher.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

using Argv = std::vector<std::string>;

// The environment variable SHELL for the length of a test: nullopt unsets it.
class ShellVariable {
 public:
  explicit ShellVariable(std::optional<std::string> value) {
    if (const char* was = std::getenv("SHELL")) saved_ = was;
    Set(value);
  }
  ~ShellVariable() { Set(saved_); }
  ShellVariable(const ShellVariable&) = delete;
  ShellVariable& operator=(const ShellVariable&) = delete;

 private:
  static void Set(const std::optional<std::string>& value) {
    if (value)
      setenv("SHELL", value->c_str(), 1);
    else
      unsetenv("SHELL");
  }
  std::optional<std::string> saved_;
};

// LC_CTYPE for the length of a test.
class CharacterLocale {
 public:
  explicit CharacterLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CharacterLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

constexpr const char kMemInfo[] =
    "MemTotal:       16318480 kB\n"
    "MemFree:          912344 kB\n"
    "MemAvailable:    8812344 kB\n"
    "Buffers:          402112 kB\n";

class ShellTest : public ConsoleTest {
 protected:
  ShellTest() {
    services.terminal = &terminal;
    con.programRunner = &runner;
    con.fileReader = &files;
    files.Put("/proc/meminfo", kMemInfo);
    // What the terminal and the model hold while the program "runs".
    runner.onRun = [this] {
      During seen;
      seen.restored = terminal.Restored();
      seen.clears = terminal.OutsideClears();
      seen.outside = terminal.Outside();
      seen.model = Rows();
      seen.window = screen.WindowRect();
      during.push_back(seen);
    };
  }

  void Run(std::string_view line) { dispatcher.Dispatch(line); }
  // As a panel showing would leave the screen: frame on top, prompt below.
  void ShowPanel() {
    panel.shown = true;
    screen.Put(1, 1, "PANEL FRAME", 0x1F);
    screen.Window(1, 20, 80, 25);
    con.Write("TS440 CI > SHELL");
  }

  struct During {
    bool restored = false;
    int clears = 0;
    std::string outside;
    std::vector<std::string> model;
    Rect window{};
  };

  MemoryTerminal terminal;
  RecordingProgramRunner runner;
  MemoryFileReader files;
  std::vector<During> during;
  Dispatcher dispatcher{con,
                        {{"SHELL", [this](const CommandLine& cmd) { CmdShell(con, cmd); }},
                         {"SET", [this](const CommandLine& cmd) { CmdSet(con, cmd); }}}};
};

TEST_F(ShellTest, TheCommandTextIsTheLineAsTypedAfterItsFirstWord) {
  struct Case {
    std::optional<std::string> shell;
    std::string line;
    Argv argv;
  } cases[] = {
      {"/bin/sh", "SHELL echo Hello", {"/bin/sh", "-c", "echo Hello"}},
      {std::nullopt, "sh ls -la", {"/bin/sh", "-c", "ls -la"}},
      {"", "Sh ls", {"/bin/sh", "-c", "ls"}},  // set but empty: as unset
      {"/usr/bin/bash", "shell Echo $HOME", {"/usr/bin/bash", "-c", "Echo $HOME"}},
      {"/bin/sh", "  SHELL \t printf '%s' 'a  b'\t  ", {"/bin/sh", "-c", "printf '%s' 'a  b'"}},
      {"/bin/sh", "SHELL cd /tmp;ls|wc", {"/bin/sh", "-c", "cd /tmp;ls|wc"}},
      // Cut to 60 characters as every input line.
      {"/bin/sh", "SHELL echo " + std::string(60, 'x'), {"/bin/sh", "-c", "echo " + std::string(49, 'x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ShellVariable shell(c.shell);
    runner.runs.clear();
    Run(c.line);
    EXPECT_EQ(runner.runs, std::vector<Argv>{c.argv});
  }
}

TEST_F(ShellTest, ACommandRunsOnTheRealTerminalAndEndsWithAKeyWait) {
  ShellVariable shell("/bin/sh");
  con.Write("TS440 CI > SHELL echo Hello");
  Run("SHELL echo Hello");
  ASSERT_EQ(during.size(), 1u);
  EXPECT_TRUE(during[0].restored) << "the terminal is the program's while it runs";
  EXPECT_EQ(during[0].clears, 1) << "the real screen is cleared first";
  EXPECT_EQ(during[0].outside, "") << "no banner for a command";
  EXPECT_EQ(during[0].model, std::vector<std::string>{}) << "the model is cleared";
  EXPECT_EQ(during[0].window, (Rect{1, 1, 80, 25}));

  EXPECT_EQ(terminal.Outside(), "\nPress any key to continue...\n");
  EXPECT_EQ(terminal.OutsideKeyWaits(), 1);
  EXPECT_FALSE(terminal.Restored());
  EXPECT_EQ(terminal.Resumes(), 1);
  EXPECT_EQ(Rows(), std::vector<std::string>{}) << "no warning";
  EXPECT_EQ(screen.TakeBells(), 0);
}

TEST_F(ShellTest, AloneItStartsTheShellAfterTheBannerAndComesBackWithoutAKeyWait) {
  struct Case {
    const char* what;
    std::optional<std::string> meminfo;
    std::string figure;
  } cases[] = {
      {"MemAvailable", kMemInfo, "8812344K"},
      {"MemFree on a kernel without MemAvailable",
       "MemTotal:  1000 kB\nMemFree:      640 kB\nMemAvailableX: 5 kB\n", "640K"},
      {"unreadable", std::nullopt, "0K"},
  };
  ShellVariable shell("/bin/dash");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.meminfo)
      files.Put("/proc/meminfo", *c.meminfo);
    else
      files.Fail("/proc/meminfo", EACCES);
    runner.runs.clear();
    during.clear();
    const int waitsBefore = terminal.OutsideKeyWaits();
    Run("SHELL");
    EXPECT_EQ(runner.runs, std::vector<Argv>{{"/bin/dash"}});
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(during[0].restored);
    EXPECT_EQ(during[0].outside,
              "Approximate memory available: " + c.figure + "\nType exit to return to program...\n");
    EXPECT_EQ(terminal.Outside(), during[0].outside) << "nothing after the shell";
    EXPECT_EQ(terminal.OutsideKeyWaits(), waitsBefore);
    EXPECT_FALSE(terminal.Restored());
  }
}

TEST_F(ShellTest, OnlyAProgramThatCouldNotStartIsAWarning) {
  ShellVariable shell("/bin/sh");
  struct Case {
    std::string line;
    int result;
    bool warned;
    int keyWaits;
  } cases[] = {
      {"SHELL true", 0, false, 1},
      {"SHELL false", 1, false, 1},
      {"SHELL no-such-command", 127, false, 1},  // the shell started and said so itself
      {"SHELL sleep 30", 130, false, 1},         // ended by Ctrl-C
      {"SHELL echo x", -ENOENT, true, 1},        // the shell itself is not there
      {"SHELL", -EACCES, true, 1},               // a failed start waits even when interactive
      {"SHELL", -EAGAIN, true, 1},               // fork failed
      {"SHELL", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " -> " + std::to_string(c.result));
    screen.ClrScr();
    screen.TakeBells();
    const int waitsBefore = terminal.OutsideKeyWaits();
    runner.status = c.result;
    Run(c.line);
    EXPECT_EQ(terminal.OutsideKeyWaits() - waitsBefore, c.keyWaits);
    if (c.keyWaits > 0) {
      EXPECT_TRUE(terminal.Outside().ends_with("\nPress any key to continue...\n"))
          << terminal.Outside();
    }
    EXPECT_EQ(Rows(), c.warned ? std::vector<std::string>{" Warning: Dos error !"}
                               : std::vector<std::string>{});
    EXPECT_EQ(screen.TakeBells(), c.warned ? 2 : 0);
    EXPECT_FALSE(terminal.Restored());
  }
}

TEST_F(ShellTest, ThePanelIsHiddenWhileTheProgramRunsAndDrawnAgainAfterIt) {
  ShellVariable shell("/bin/sh");
  ShowPanel();
  clock.Advance(5'000'000'000);
  ASSERT_GT(panel.IdleTimer().Elapsed(), 18);
  Run("SHELL ls");
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].model, std::vector<std::string>{}) << "the panel's rows are cleared as well";
  EXPECT_EQ(during[0].window, (Rect{1, 1, 80, 25}));
  EXPECT_EQ(panel.redraws, 1);
  EXPECT_EQ(panel.IdleTimer().Elapsed(), 0) << "the next refresh a full period later";

  panel.shown = false;
  Run("SHELL ls");
  EXPECT_EQ(panel.redraws, 1) << "a hidden panel is not drawn";
}

TEST_F(ShellTest, TheTextLeavesInTheLocalesEncoding) {
  ShellVariable shell("/bin/sh");
  {
    CharacterLocale utf8("C.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
    Run("SHELL echo Gr\x81\xE1" "e \xC4\xC4 \xFB");  // Grüße ── √
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0][2], "echo Gr\xC3\xBC\xC3\x9F" "e \xE2\x94\x80\xE2\x94\x80 \xE2\x88\x9A");
  }
  {
    CharacterLocale plain("C");
    ASSERT_TRUE(plain.ok());
    Run("SHELL echo Gr\x81\xE1" "e");
    ASSERT_EQ(runner.runs.size(), 2u);
    EXPECT_EQ(runner.runs[1][2], "echo Gr??e") << "no form in ASCII";
  }
}

TEST_F(ShellTest, WithoutATerminalOnlyTheProgramRuns) {
  ShellVariable shell("/bin/sh");
  services.terminal = nullptr;
  runner.status = -ENOENT;
  Run("SHELL echo x");
  EXPECT_EQ(runner.runs, (std::vector<Argv>{{"/bin/sh", "-c", "echo x"}}));
  EXPECT_EQ(Rows(), std::vector<std::string>{" Warning: Dos error !"});
  EXPECT_EQ(terminal.Restores(), 0);
}

// A function key can hold a shell command: SET FKEY keeps the case typed, and
// the key's line reaches SHELL as it was stored.
TEST_F(ShellTest, AFunctionKeyRunsItsShellCommandInTheCaseStored) {
  ShellVariable shell("/bin/sh");
  Run("set fkey alt-2 SHELL ls -l /tmp/MiXeD");
  ASSERT_TRUE(con.fkeys.GetMacro(FKeyTable::FKeyCode(3, 2)).has_value());
  EXPECT_EQ(*con.fkeys.GetMacro(FKeyTable::FKeyCode(3, 2)), "SHELL ls -l /tmp/MiXeD");

  Press(Key::Ext(FKeyTable::FKeyCode(3, 2)));
  Run(ReadCommandLine(con));
  EXPECT_EQ(runner.runs, (std::vector<Argv>{{"/bin/sh", "-c", "ls -l /tmp/MiXeD"}}));
}

}  // namespace
}  // namespace talvor::test
