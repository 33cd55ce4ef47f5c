// RUN and WAIT: script files run line by line through a dispatcher, echoed,
// nested, stopped by Ctrl-C; WAIT on the fake clock.
#include "console/Scripts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/BasicCommands.h"
#include "console/CommandLoop.h"
#include "console/Dispatcher.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMs = 1'000'000;
const std::string kAborted = " RUN aborted by ^C";
const std::string kMessage4 = " Error: Command not found, use HELP or ?";

// The program's way out on a file error, as a throw that carries the code.
struct Ended {
  int code;
};

// Scripts in a scratch directory of their own (`dir` ends in "/"), run through
// a table of recording commands besides RUN, WAIT and EXIT.
class ScriptsTest : public ConsoleTest {
 protected:
  ScriptsTest() {
    char pattern[] = "/tmp/talvor-scripts-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = std::string(made) + "/";
    // Room for every line the deepest nesting prints.
    screen.Resize(50);
    services.dispatch = [this](std::string_view line) { dispatcher.Dispatch(line); };
    services.exitProgram = [](int code) { throw Ended{code}; };
    con.soundEnabled = false;
    con.pickerAllowed = false;  // as at start-up, unless a test says otherwise
    panel.onRefresh = [this] { ran.push_back("refresh"); };
  }
  ~ScriptsTest() override { fs::remove_all(dir); }

  // Writes a file of these bytes into the scratch directory; its full name.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A line typed at the prompt.
  void Run(const std::string& line) { dispatcher.Dispatch(line); }
  // RUN of a script in the scratch directory, by the name as a user types it.
  void RunScript(const std::string& name) { Run("RUN " + dir + name); }
  int RowsHolding(const std::string& text) const {
    const std::vector<std::string> rows = Rows();
    return static_cast<int>(std::count(rows.begin(), rows.end(), text));
  }

  std::string dir;
  // What the recording commands saw, each as its upper-cased line, and every
  // refresh of the panel in between.
  std::vector<std::string> ran;
  Dispatcher dispatcher{
      con,
      {{"IDENT",
        [this](const CommandLine&) {
          ran.push_back("IDENT");
          CmdIdent(con, modelName);
        }},
       {"RUN", [this](const CommandLine& cmd) { CmdRun(con, cmd); }},
       {"WAIT", [this](const CommandLine& cmd) { CmdWait(con, cmd); }},
       {"EXIT", [this](const CommandLine&) { CmdQuit(con); }},
       {"SEEN", [this](const CommandLine& cmd) { ran.push_back(cmd.line); }},
       // The user presses Ctrl-C while this line runs.
       {"CTRLC",
        [this](const CommandLine& cmd) {
          ran.push_back(cmd.line);
          Press(Key::Char(keys::kCtrlC));
        }},
       // A long operation that looks for Ctrl-C itself, as the memory listings do.
       {"LONG",
        [this](const CommandLine& cmd) {
          ran.push_back(cmd.line);
          if (con.PollKey() == PollResult::KeyAbort) con.WriteLn(" LONG aborted by ^C");
        }},
       {"PANEL",
        [this](const CommandLine& cmd) {
          ran.push_back(cmd.line);
          panel.shown = true;
        }}}};
};

TEST_F(ScriptsTest, EchoesEachLineAsWrittenAndRunsItAsTyped) {
  const std::string longLine = "seen " + std::string(70, 'x');
  Write("MAIN.RUN", "seen One\n\n\tseen\ttab\n   \n* no comments\n" + longLine + "\n");
  RunScript("MAIN");
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "RUN>>> seen One",
                        // an empty line is skipped without echo; tabs stop at 1, 9, 17, ...
                        "RUN>>>         seen    tab",
                        "RUN>>>",  // a line of blanks runs IDENT
                        " Your unit is a TS440",
                        "RUN>>> * no comments",
                        kMessage4,
                        // echoed whole (over two rows), dispatched cut to 60
                        ("RUN>>> " + longLine).substr(0, 80),
                        ("RUN>>> " + longLine).substr(80),
                    }));
  EXPECT_EQ(ran, (std::vector<std::string>{"SEEN ONE", "        SEEN    TAB", "IDENT",
                                           "SEEN " + std::string(55, 'X')}));
}

// Files written on any system: every line end, a byte order mark, the DOS
// end mark, UTF-8 or code page 437, overlong lines.
TEST_F(ScriptsTest, ReadsLinesTheWayTheyStandInFilesOnLinux) {
  struct Case {
    std::string bytes;
    std::vector<std::string> ran;
  };
  const std::vector<Case> cases = {
      {"seen a\r\nseen b\r\n", {"SEEN A", "SEEN B"}},
      {"seen a\rseen b", {"SEEN A", "SEEN B"}},
      {"seen a\nseen b", {"SEEN A", "SEEN B"}},
      {"\xEF\xBB\xBFseen a\n", {"SEEN A"}},
      {"seen a\n\x1Aseen b\n", {"SEEN A"}},
      {"seen \xC3\xA4\n", {"SEEN \x8E"}},  // UTF-8 ä, code page 437 inside
      {"seen \x84\n", {"SEEN \x8E"}},      // code page 437 ä
      // The rest of a line past 255 characters is skipped, not read as a line.
      {"seen " + std::string(300, 'y') + "seen c\nseen d\n", {"SEEN " + std::string(55, 'Y'), "SEEN D"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "CASE" + std::to_string(++n);
    Write(name + ".RUN", c.bytes);
    ran.clear();
    RunScript(name);
    EXPECT_EQ(ran, c.ran) << name;
  }
  EXPECT_EQ(RowsHolding("RUN>>> seen \x84"), 2) << "both forms of ä echo as code page 437";
  EXPECT_EQ(RowsHolding(kMessage4), 0);
}

TEST_F(ScriptsTest, ExitInAScriptLetsItRunToItsEnd) {
  Write("QUIT.RUN", "exit\nseen after\n");
  RunScript("QUIT");
  EXPECT_TRUE(con.quitRequested);
  EXPECT_EQ(ran, std::vector<std::string>{"SEEN AFTER"});
}

// The command loop tests the quit only after a line: RUN typed at the prompt
// ends the program once its script is through; EXIT in the start-up script
// only after the first line typed at the prompt.
TEST_F(ScriptsTest, ExitTakesEffectWhenTheLineAtThePromptIsDone) {
  Write("QUIT.RUN", "exit\nseen after\n");
  Type("run " + dir + "quit\r");
  CommandLoop(con, dispatcher, modelName);
  EXPECT_EQ(ran, std::vector<std::string>{"SEEN AFTER"});

  con.quitRequested = false;
  ran.clear();
  CommandLine startup;
  startup.command = "RUN";
  startup.param1 = dir + "QUIT";
  dispatcher.Dispatch(startup);
  Type("seen typed\r");  // no key after this one: a loop that went on would fail here
  CommandLoop(con, dispatcher, modelName);
  EXPECT_EQ(ran, (std::vector<std::string>{"SEEN AFTER", "SEEN TYPED"}));
}

TEST_F(ScriptsTest, AScriptRunsAnotherWholeAtItsRunLine) {
  Write("OUTER.RUN", "seen o1\nrun " + dir + "inner\nseen o2\n");
  Write("inner.run", "seen i1\nseen i2\n");  // found whatever its case
  RunScript("OUTER");
  EXPECT_EQ(ran, (std::vector<std::string>{"SEEN O1", "SEEN I1", "SEEN I2", "SEEN O2"}));
  EXPECT_EQ(Rows()[1], "RUN>>> run " + dir + "inner");
  EXPECT_EQ(Rows()[2], "RUN>>> seen i1");
}

// A script that runs itself, by its own name or another one, ends instead of
// nesting without end; the same script run twice one after the other runs twice.
TEST_F(ScriptsTest, AScriptAlreadyRunningIsSkippedWithAWarning) {
  Write("SELF.RUN", "seen s1\nrun " + dir + "self\nseen s2\n");
  RunScript("SELF");
  EXPECT_EQ(ran, (std::vector<std::string>{"SEEN S1", "SEEN S2"}));
  EXPECT_EQ(RowsHolding(" Warning: Script already running: " + dir + "SELF.RUN !"), 1);

  ran.clear();
  screen.ClrScr();
  Write("A.RUN", "seen a\nrun " + dir + "b\n");
  Write("B.RUN", "seen b\nrun " + dir + "alias\nseen b end\n");
  fs::create_symlink(dir + "A.RUN", dir + "ALIAS.RUN");
  RunScript("A");
  EXPECT_EQ(ran, (std::vector<std::string>{"SEEN A", "SEEN B", "SEEN B END"}));
  EXPECT_EQ(RowsHolding(" Warning: Script already running: " + dir + "ALIAS.RUN !"), 1);

  ran.clear();
  Write("LEAF.RUN", "seen leaf\n");
  Write("TWICE.RUN", "run " + dir + "leaf\nrun " + dir + "leaf\n");
  RunScript("TWICE");
  EXPECT_EQ(ran, (std::vector<std::string>{"SEEN LEAF", "SEEN LEAF"}));
}

TEST_F(ScriptsTest, SixteenLevelsNestAndTheSeventeenthIsSkipped) {
  for (int level = 1; level <= 17; ++level) {
    const std::string next = level < 17 ? "run " + dir + "L" + std::to_string(level + 1) + "\n" : "";
    Write("L" + std::to_string(level) + ".RUN", "seen " + std::to_string(level) + "\n" + next);
  }
  RunScript("L1");
  std::vector<std::string> sixteen;
  for (int level = 1; level <= 16; ++level) sixteen.push_back("SEEN " + std::to_string(level));
  EXPECT_EQ(ran, sixteen);
  EXPECT_EQ(RowsHolding(" Warning: Scripts nested more than 16 deep !"), 1);

  // The depth is the nesting of now: from the prompt, L16 reaches L17.
  ran.clear();
  RunScript("L16");
  EXPECT_EQ(ran, (std::vector<std::string>{"SEEN 16", "SEEN 17"}));
}

TEST_F(ScriptsTest, CtrlCStopsTheScriptAfterTheLineItCameIn) {
  Write("STOP.RUN", "ctrlc\nseen 2\nseen 3\n");
  RunScript("STOP");
  EXPECT_EQ(ran, std::vector<std::string>{"CTRLC"});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"RUN>>> ctrlc", kAborted}));

  // The next script is not stopped by the last one's Ctrl-C.
  ran.clear();
  Write("GO.RUN", "seen a\nseen b\n");
  RunScript("GO");
  EXPECT_EQ(ran, (std::vector<std::string>{"SEEN A", "SEEN B"}));

  // Any other key goes on.
  ran.clear();
  Press(Key::Char('x'));
  RunScript("GO");
  EXPECT_EQ(ran, (std::vector<std::string>{"SEEN A", "SEEN B"}));
}

TEST_F(ScriptsTest, CtrlCInANestedScriptStopsEveryLevelAndIsReportedOnce) {
  Write("OUTER.RUN", "seen o1\nrun " + dir + "inner\nseen o2\n");
  Write("INNER.RUN", "ctrlc\nseen i2\n");
  RunScript("OUTER");
  EXPECT_EQ(ran, (std::vector<std::string>{"SEEN O1", "CTRLC"}));
  EXPECT_EQ(RowsHolding(kAborted), 1);
  EXPECT_EQ(Rows().back(), kAborted);
  EXPECT_EQ(Rows()[Rows().size() - 2], "RUN>>> ctrlc");
}

// A command that takes the Ctrl-C for its own long operation stops; the
// script that ran it stops after it too.
TEST_F(ScriptsTest, CtrlCTakenByACommandStopsTheScriptAsWell) {
  Write("LIST.RUN", "long\nseen after\n");
  Press(Key::Char(keys::kCtrlC));
  RunScript("LIST");
  EXPECT_EQ(ran, std::vector<std::string>{"LONG"});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"RUN>>> long", " LONG aborted by ^C", kAborted}));
}

TEST_F(ScriptsTest, WaitPausesForTheLowSixteenBitsOfItsNumber) {
  struct Case {
    const char* line;
    int64_t ms;
  };
  const Case cases[] = {
      {"wait 1000", 1000}, {"wait -1", 65535}, {"wait 65536", 0}, {"wait 65537", 1},
      {"wait $10", 16},    {"wait x", 0},      {"wait", 0},       {"wait 1000 ", 1000},
  };
  for (const Case& c : cases) {
    const int64_t before = clock.NowNs();
    Run(c.line);
    EXPECT_EQ(clock.NowNs() - before, c.ms * kMs) << c.line;
  }
  EXPECT_EQ(Rows(), std::vector<std::string>{}) << "WAIT prints nothing";
}

TEST_F(ScriptsTest, CtrlCEndsAWaitEarlyAndOtherKeysDoNot) {
  int64_t start = clock.NowNs();
  At(start + 1000 * kMs, Key::Char('a'));
  At(start + 3000 * kMs, Key::Char(keys::kCtrlC));
  Run("wait 10000");
  EXPECT_EQ(clock.NowNs() - start, 3000 * kMs);
  EXPECT_EQ(Rows(), std::vector<std::string>{}) << "at the prompt the wait only ends";

  // In a script, the script stops after the WAIT line.
  Write("PAUSE.RUN", "wait 60000\nseen after\n");
  start = clock.NowNs();
  At(start + 500 * kMs, Key::Char(keys::kCtrlC));
  RunScript("PAUSE");
  EXPECT_EQ(clock.NowNs() - start, 500 * kMs);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"RUN>>> wait 60000", kAborted}));
}

// Keys typed while a WAIT runs stay for the prompt, in order; a Ctrl-C among
// them ends the pause wherever it stands and is the only key taken.
TEST_F(ScriptsTest, KeysTypedDuringAWaitStayWaitingAndOnlyCtrlCIsTaken) {
  struct Case {
    const char* name;
    const char* before;  // waiting when the WAIT begins
    const char* typed;   // one second into the pause
    const char* later;   // two seconds into it
    int64_t pausedMs;
    const char* left;  // the keys waiting when the WAIT is over
  } cases[] = {
      {"typed meanwhile", "", "ident\r", "", 3000, "ident\r"},
      {"typed before", "x", "", "", 3000, "x"},
      {"Ctrl-C behind other keys", "", "id\x03" "ent\r", "", 1000, "ident\r"},
      {"Ctrl-C in front", "", "\x03", "ab", 1000, "ab"},
      {"Ctrl-C already waiting", "a\x03", "b", "", 0, "ab"},
      {"Ctrl-C twice", "", "a\x03\x03", "", 1000, "a\x03"},
  };
  for (const Case& c : cases) {
    const int64_t start = clock.NowNs();
    Type(c.before);
    for (const char* k = c.typed; *k != 0; ++k) At(start + 1000 * kMs, Key::Char(static_cast<uint8_t>(*k)));
    for (const char* k = c.later; *k != 0; ++k) At(start + 2000 * kMs, Key::Char(static_cast<uint8_t>(*k)));
    Run("wait 3000");
    EXPECT_EQ(clock.NowNs() - start, c.pausedMs * kMs) << c.name;
    clock.AdvanceTo(start + 3000 * kMs);
    std::string left;
    while (keys.KeyPressed()) left.push_back(static_cast<char>(keys.ReadKey().ch));
    EXPECT_EQ(left, c.left) << c.name;
  }
}

// The look for Ctrl-C between a script's lines leaves every other key
// waiting, and finds a Ctrl-C behind them.
TEST_F(ScriptsTest, TheLookBetweenLinesTakesOnlyCtrlC) {
  Write("GO.RUN", "seen a\nseen b\nseen c\n");
  Type("ident\r");
  RunScript("GO");
  EXPECT_EQ(ran, (std::vector<std::string>{"SEEN A", "SEEN B", "SEEN C"}));
  EXPECT_EQ(keys.Queued(), 6) << "the keys typed ahead are all still there";

  keys.DiscardAll();
  ran.clear();
  screen.ClrScr();
  Type("ab\x03" "cd");
  RunScript("GO");
  EXPECT_EQ(ran, std::vector<std::string>{"SEEN A"});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"RUN>>> seen a", kAborted}));
  std::string left;
  while (keys.KeyPressed()) left.push_back(static_cast<char>(keys.ReadKey().ch));
  EXPECT_EQ(left, "abcd");
}

// At the prompt: a line typed during a WAIT is the next line, not lost.
TEST_F(ScriptsTest, ALineTypedDuringAWaitIsTheNextPromptsLine) {
  const int64_t start = clock.NowNs();
  Type("wait 3000\r");
  for (char k : std::string("ident\r")) At(start + 1000 * kMs, Key::Char(static_cast<uint8_t>(k)));
  for (char k : std::string("exit\r")) At(start + 5000 * kMs, Key::Char(static_cast<uint8_t>(k)));
  CommandLoop(con, dispatcher, modelName);
  EXPECT_EQ(ran, std::vector<std::string>{"IDENT"});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"   TALVOR  V1.47,  enter SYS to terminate.", "",
                                              "TS440 CI > wait 3000", "TS440 CI > ident",
                                              " Your unit is a TS440", "TS440 CI > exit"}));
}

TEST_F(ScriptsTest, PanelIsRefreshedAfterEachLineWhileShown) {
  Write("SHOW.RUN", "seen 1\npanel on\nseen 2\n\nseen 3\n");
  RunScript("SHOW");
  EXPECT_EQ(ran, (std::vector<std::string>{"SEEN 1", "PANEL ON", "refresh", "SEEN 2", "refresh", "SEEN 3",
                                           "refresh"}));
}

TEST_F(ScriptsTest, AMissingScriptIsOnlyNamedAtStartUpAndPickedAtThePrompt) {
  RunScript("NOPE");
  EXPECT_EQ(Rows(), std::vector<std::string>{" File " + UpperCase(dir) + "NOPE.RUN doesn't exist"});
  EXPECT_TRUE(ran.empty());

  // At the prompt the picker chooses, and the chosen script runs.
  Write("CHOSEN.RUN", "seen chosen\n");
  con.pickerAllowed = true;
  std::string offered;
  services.pickFile = [&](std::string& name) {
    offered = name;
    name = dir + "CHOSEN.RUN";
    return true;
  };
  RunScript("NOPE");
  EXPECT_EQ(offered, UpperCase(dir) + "*.RUN");
  EXPECT_EQ(ran, std::vector<std::string>{"SEEN CHOSEN"});
}

TEST_F(ScriptsTest, AScriptThatCannotBeReadEndsTheProgramWithItsErrno) {
  Write("BAD.RUN", "seen never\n");
  MemoryFileReader files;
  files.Fail(dir + "BAD.RUN", EIO);
  con.fileReader = &files;
  std::string named;
  services.fileFailed = [&named](int error, const std::string& name) {
    named = name;
    throw Ended{error};
  };
  try {
    RunScript("BAD");
    FAIL() << "the program went on";
  } catch (const Ended& ended) {
    EXPECT_EQ(ended.code, EIO);
  }
  EXPECT_EQ(named, dir + "BAD.RUN") << "the final message names the file";
  EXPECT_EQ(files.reads, std::vector<std::string>{dir + "BAD.RUN"});
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(Rows(), std::vector<std::string>{});
}

}  // namespace
}  // namespace talvor::test
