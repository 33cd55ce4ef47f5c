#include <gtest/gtest.h>

#include "console/BasicCommands.h"
#include "console/Dispatcher.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

// A table in the program's order, enough for every prefix rule below; each
// handler only records which keyword ran.
class DispatcherTest : public ConsoleTest {
 protected:
  DispatcherTest() {
    std::vector<CommandEntry> table;
    for (std::string_view kw : {"IDENT", "DOWN", "DIR", "INFORMATION", "IF", "LOCK", "MEMORY",
                                "MODE", "RX", "RIT", "SCAN", "SPLIT", "SYSTEM", "HELP", "??",
                                "RUN", "STEP", "SOUND", "SHELL", "HIRES", "SET", "VFOMEMORY"})
      table.push_back({kw, [this, kw](const CommandLine&) { ran.emplace_back(kw); }});
    dispatcher = std::make_unique<Dispatcher>(con, std::move(table));
  }
  std::vector<std::string> ran;
  std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(DispatcherTest, FirstKeywordTheWordAbbreviatesWins) {
  struct Case {
    std::string_view line;
    std::string_view keyword;
  } cases[] = {
      {"", "IDENT"},   {"    ", "IDENT"}, {"\t", "IDENT"},  {"I", "IDENT"},   {"D", "DOWN"},
      {"DI", "DIR"},   {"IN", "INFORMATION"}, {"IF", "IF"}, {"M", "MEMORY"},  {"MO", "MODE"},
      {"R", "RX"},     {"RI", "RIT"},   {"RU", "RUN"},      {"S", "SCAN"},    {"SP", "SPLIT"},
      {"SY", "SYSTEM"}, {"ST", "STEP"}, {"SO", "SOUND"},    {"SH", "SHELL"},  {"SE", "SET"},
      {"H", "HELP"},   {"HI", "HIRES"}, {"?", "??"},        {"VFOM", "VFOMEMORY"},
      {"lock on", "LOCK"}, {"Sound", "SOUND"},
  };
  for (const Case& c : cases) {
    ran.clear();
    dispatcher->Dispatch(c.line);
    ASSERT_EQ(ran.size(), 1u) << '"' << c.line << '"';
    EXPECT_EQ(ran[0], c.keyword) << '"' << c.line << '"';
    EXPECT_EQ(con.cmd.keyword, c.keyword) << '"' << c.line << '"';
  }
  EXPECT_TRUE(Rows().empty()) << "a matched command prints nothing of its own";
}

TEST_F(DispatcherTest, WordLongerThanItsKeywordMatchesNothingAndKeepsTheParameters) {
  dispatcher->Dispatch("lock on now");
  ASSERT_EQ(ran, std::vector<std::string>{"LOCK"});
  for (std::string_view line : {"LOCKED", "IDENTX OFF", "???", "X 1 2"}) {
    dispatcher->Dispatch(line);
    EXPECT_EQ(ran.size(), 1u) << line;
  }
  EXPECT_EQ(Rows(), std::vector<std::string>(4, " Error: Command not found, use HELP or ?"));
  EXPECT_EQ(con.cmd.command, "X") << "the line and its command word are always taken";
  EXPECT_EQ(con.cmd.line, "X 1 2");
  EXPECT_EQ(con.cmd.param1, "ON");
  EXPECT_EQ(con.cmd.param2, "NOW");
  EXPECT_EQ(con.cmd.keyword, "LOCK");
}

// A handler that runs another line keeps its own; the console's record stays
// with the line typed.
TEST_F(ConsoleTest, HandlersGetTheirOwnLineAcrossNestedDispatches) {
  std::vector<std::string> seen;
  Dispatcher* self = nullptr;
  Dispatcher dispatcher(con, {{"OUTER",
                               [&](const CommandLine& cmd) {
                                 self->Dispatch("inner b c");
                                 seen.push_back(cmd.keyword + " " + cmd.param1 + " " + cmd.param2);
                               }},
                              {"INNER", [&](const CommandLine& cmd) {
                                 seen.push_back(cmd.keyword + " " + cmd.param1 + " " + cmd.param2);
                               }}});
  self = &dispatcher;
  dispatcher.Dispatch("out x y");
  EXPECT_EQ(seen, (std::vector<std::string>{"INNER B C", "OUTER X Y"}));
  EXPECT_EQ(con.cmd.keyword, "OUTER");
  EXPECT_EQ(con.cmd.line, "OUT X Y");

  // A line already split runs as it stands: not cut, and in its own case.
  CommandLine own;
  own.command = "IN";
  own.param1 = "/Data/" + std::string(70, 'x') + "/TALVOR";
  dispatcher.Dispatch(own);
  EXPECT_EQ(seen.back(), "INNER " + own.param1 + " ");
}

TEST_F(DispatcherTest, SplitsTheUpperCasedLineAtBlanksAndTabs) {
  dispatcher->Dispatch("  lock\tOn \t x\x81 y z");
  EXPECT_EQ(con.cmd.line, "  LOCK\tON \t X\x9A Y Z");
  EXPECT_EQ(con.cmd.typed, "  lock\tOn \t x\x81 y z");
  EXPECT_EQ(con.cmd.command, "LOCK");
  EXPECT_EQ(con.cmd.param1, "ON");
  EXPECT_EQ(con.cmd.param2, "X\x9A");
}

TEST_F(DispatcherTest, CutsTheLineToSixtyBeforeSplitting) {
  // 70 characters: the third word is cut after its seventh letter, the fourth is lost.
  const std::string seventy = "set " + std::string(48, 'a') + " wordcutoff fourth";
  ASSERT_EQ(seventy.size(), 70u);
  dispatcher->Dispatch(seventy);
  EXPECT_EQ(con.cmd.line.size(), kMaxLine);
  EXPECT_EQ(con.cmd.typed, seventy.substr(0, 60));
  EXPECT_EQ(con.cmd.param1, std::string(48, 'A'));
  EXPECT_EQ(con.cmd.param2, "WORDCUT");
  EXPECT_EQ(WordOf(con.cmd.line, 4, kBlankTab), "");
  EXPECT_EQ(ran, std::vector<std::string>{"SET"});
}

// SOUND and the basic commands against their real handlers.
class BasicCommandsTest : public ConsoleTest {
 protected:
  Dispatcher dispatcher{con,
                        {{"IDENT", [this](const CommandLine&) { CmdIdent(con, modelName); }},
                         {"SCAN", [this](const CommandLine& cmd) { con.WriteLn(" ran " + cmd.keyword); }},
                         {"SYSTEM", [this](const CommandLine&) { CmdQuit(con); }},
                         {"SOUND", [this](const CommandLine& cmd) { CmdSound(con, cmd); }},
                         {"EXIT", [this](const CommandLine&) { CmdQuit(con); }}}};
};

TEST_F(BasicCommandsTest, SoundFollowsTheSwitchGrammar) {
  struct Step {
    std::string_view line;
    std::string_view shown;
    bool soundAfter;
  } steps[] = {
      {"so", " SOUND is ON", true},
      {"sound of", " OK, SOUND is OFF", false},
      {"so on", " OK, SOUND is ON", true},
      {"SOUND TOGG", " OK, SOUND is OFF", false},
      {"SOUND\tt", " OK, SOUND is ON", true},
      {"SOUND TOGGLES", " you can use one of these parameters:  ON, OFF, TOGGLE", true},
      {"SOUND 0", " OK, SOUND is OFF", false},
      {"SOUND O", " you can use one of these parameters:  ON, OFF, TOGGLE", false},
      {"SOUND 1", " OK, SOUND is ON", true},
      {"SOUND ON OFF", " OK, SOUND is ON", true},
      {"SOUND", " SOUND is ON", true},
  };
  int row = 1;
  for (const Step& s : steps) {
    dispatcher.Dispatch(s.line);
    EXPECT_EQ(Row(row), s.shown) << s.line;
    EXPECT_EQ(con.soundEnabled, s.soundAfter) << s.line;
    ++row;
  }
  EXPECT_EQ(screen.WhereY(), row) << "every report ends its line";
}

TEST_F(BasicCommandsTest, IdentExitAndNotice) {
  dispatcher.Dispatch("");
  dispatcher.Dispatch("   ");
  dispatcher.Dispatch("sc");
  EXPECT_FALSE(con.quitRequested);
  dispatcher.Dispatch("e");
  EXPECT_TRUE(con.quitRequested);
  con.quitRequested = false;
  dispatcher.Dispatch("sy");
  EXPECT_TRUE(con.quitRequested);
  EXPECT_EQ(Rows(), (std::vector<std::string>{" Your unit is a TS440", " Your unit is a TS440",
                                              " ran SCAN"}));
}

}  // namespace
}  // namespace talvor::test
