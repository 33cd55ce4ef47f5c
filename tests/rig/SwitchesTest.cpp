// LOCK, SCAN, SPLIT, RIT and XIT against the simulator.
#include <gtest/gtest.h>

#include "tests/rig/RigFixture.h"

namespace talvor::test {
namespace {

using SwitchesTest = RigFixture;
using Strings = std::vector<std::string>;

TEST_F(SwitchesTest, RitSteps) {
  struct Case {
    const char* line;
    const char* command;
    int times;
    const char* report;
  } cases[] = {
      {"RIT UP", "RU", 1, " OK, RIT incremented 1 step(s)"},
      {"RIT UP 5", "RU", 5, " OK, RIT incremented 5 step(s)"},
      {"RIT UP 500", "RU", 120, " OK, RIT incremented 120 step(s)"},
      {"RIT U 120", "RU", 120, " OK, RIT incremented 120 step(s)"},
      {"RIT DOWN 0", "RD", 1, " OK, RIT decremented 1 step(s)"},
      {"RIT D 4", "RD", 4, " OK, RIT decremented 4 step(s)"},
      {"RIT DOWN -3", "RD", 120, " OK, RIT decremented 120 step(s)"},  // unsigned: a large count
      {"RIT DOWN X", "RD", 1, " OK, RIT decremented 1 step(s)"},
      {"RIT DOWN 65537", "RD", 1, " OK, RIT decremented 1 step(s)"},  // low 16 bits
  };
  for (const Case& c : cases) {
    Settle();
    Run(c.line);
    Strings expected(c.times, c.command);
    expected.push_back("IF");  // every RIT form polls at its end
    EXPECT_EQ(Sent(), expected) << c.line;
    EXPECT_EQ(Lines(), Strings{c.report}) << c.line;
  }
}

// A long run of RIT steps stops on Ctrl-C after the step in progress and
// reports the steps made; other keys pressed meanwhile are taken and ignored.
TEST_F(SwitchesTest, RitStepsStopOnCtrlCAfterTheStepInProgress) {
  struct Case {
    const char* line;
    const char* command;
    const char* report;
  } cases[] = {
      {"RIT UP 120", "RU", " OK, RIT incremented 3 step(s)"},
      {"RIT DOWN 50", "RD", " OK, RIT decremented 3 step(s)"},
  };
  for (const Case& c : cases) {
    Settle();
    keys.Type("ab");
    keys.PushAfter(Key::Char(keys::kCtrlC));
    keys.PushAfter(Key::Char('z'));
    Run(c.line);
    EXPECT_EQ(Sent(), (Strings{c.command, c.command, c.command, "IF"})) << c.line;
    EXPECT_EQ(Lines(), Strings{c.report}) << c.line;
    EXPECT_EQ(keys.Queued(), 1) << "the key after Ctrl-C is left for the prompt";
    keys.DiscardAll();
  }
}

TEST_F(SwitchesTest, RitAndXitSwitchForms) {
  struct Case {
    const char* line;
    Strings settings;
    const char* report;
  } cases[] = {
      {"RIT ON", {"RT1"}, " OK, RIT switched ON"},
      {"RIT 1", {"RT1"}, " OK, RIT switched ON"},
      {"RIT OF", {"RT0"}, " OK, RIT switched OFF"},
      {"RIT 0", {"RT0"}, " OK, RIT switched OFF"},
      {"RIT CL", {"RC"}, " OK, RIT cleared"},
      {"RIT O", {}, " you can use one of these parameters:  ON, OFF, CLEAR, UP #, DOWN #, TOGGLE"},
      {"RIT TOGGLES", {}, " you can use one of these parameters:  ON, OFF, CLEAR, UP #, DOWN #, TOGGLE"},
      {"XIT ON", {"XT1"}, " OK, XIT switched ON"},
      {"XIT OFF", {"XT0"}, " OK, XIT switched OFF"},
      {"XIT CLEAR", {}, " you can use one of these parameters:  ON, OFF, TOGGLE"},
      {"XIT UP 3", {}, " you can use one of these parameters:  ON, OFF, TOGGLE"},
  };
  for (const Case& c : cases) {
    Settle();
    Run(c.line);
    Strings expected = c.settings;
    expected.push_back("IF");
    EXPECT_EQ(Sent(), expected) << c.line;
    EXPECT_EQ(Lines(), Strings{c.report}) << c.line;
  }
}

TEST_F(SwitchesTest, RitAndXitQueriesShowTheOffset) {
  State().rit = true;
  State().offsetHz = -120;
  Settle();
  Run("RIT");
  Run("XIT");
  EXPECT_EQ(Lines(), (Strings{" RIT is ON, value is -0.12 kHz", " XIT is OFF, value is -0.12 kHz"}));
}

TEST_F(SwitchesTest, RitToggleReadsTheRigPollsInsideAndAgainAtItsEnd) {
  State().rit = true;
  Settle();
  Run("RIT T");
  EXPECT_EQ(Sent(), (Strings{"IF", "RT0", "IF", "IF"}));
  EXPECT_EQ(Lines(), Strings{" OK, RIT switched OFF"});
  EXPECT_FALSE(State().rit);
  Forget();
  Run("RIT T");
  EXPECT_TRUE(State().rit);
  Forget();
  Run("XIT TOGGLE");
  EXPECT_EQ(Sent(), (Strings{"IF", "XT1", "IF", "IF"}));
  EXPECT_TRUE(State().xit);
}

TEST_F(SwitchesTest, ScanToggleWithThePanelHiddenPollsFirst) {
  Settle();
  Run("SCAN TOGGLE");
  EXPECT_EQ(Sent(), (Strings{"IF", "SC1"}));
  EXPECT_EQ(Lines(), Strings{" OK, SCAN is ON"});
  Forget();
  Run("SC T");
  EXPECT_EQ(Sent(), (Strings{"IF", "SC0"}));
  EXPECT_EQ(Lines(), Strings{" OK, SCAN is OFF"});
}

TEST_F(SwitchesTest, ScanToggleWithThePanelShownUsesTheLastRefresh) {
  Settle();
  panel.SetShown(true);
  RigStatus refreshed = rig.state.Status();
  refreshed.scanning = true;  // as the last refresh left it
  rig.state.Suppose(refreshed);
  Run("SCAN T");
  EXPECT_EQ(Sent(), Strings{"SC0"});
}

TEST_F(SwitchesTest, ScanAndSplitReportTheFullKeywordAndDoNotPollAfterwards) {
  struct Case {
    const char* line;
    Strings sent;
    const char* report;
  } cases[] = {
      {"SCA ON", {"SC1"}, " OK, SCAN is ON"},
      {"SCAN 0", {"SC0"}, " OK, SCAN is OFF"},
      {"SCAN", {"IF"}, " SCAN is OFF"},
      {"SCAN X", {}, " you can use one of these parameters:  ON, OFF, TOGGLE"},
      {"SP 1", {"SP1"}, " OK, SPLIT is ON"},
      {"SPLIT OFF", {"SP0"}, " OK, SPLIT is OFF"},
      {"SPLIT", {"IF"}, " SPLIT is OFF"},
  };
  for (const Case& c : cases) {
    Settle();
    Run(c.line);
    EXPECT_EQ(Sent(), c.sent) << c.line;
    EXPECT_EQ(Lines(), Strings{c.report}) << c.line;
  }
}

TEST_F(SwitchesTest, SplitIsRefusedInMemoryModeBothWays) {
  TuneMemory(3, 7'050'000);
  Settle();
  for (const char* line : {"SPLIT ON", "SPLIT OFF", "SPLIT T"}) {
    Forget();
    Run(line);
    EXPECT_EQ(Settings(), Strings{}) << line;
    EXPECT_EQ(Lines(), Strings{" Warning: Can't activate Split in Memory-Mode !"}) << line;
  }
}

TEST_F(SwitchesTest, LockForms) {
  Settle();
  Run("LOCK");
  Run("LOCK ON");
  EXPECT_TRUE(State().locked);
  Run("LOCK");
  Run("LOCK OFF");
  Run("LOCK TOGGLES");
  EXPECT_EQ(Sent(), (Strings{"LK", "LK1", "LK", "LK0"}));
  EXPECT_EQ(Lines(), (Strings{"TS-440 is unlocked.", " OK, Transceiver locked", "TS-440 is locked.",
                              " OK, Transceiver unlocked",
                              " you can use one of these parameters:  ON, OFF, TOGGLE"}));
}

TEST_F(SwitchesTest, LockToggleAlwaysAsksTheRigEvenWithThePanelShown) {
  Settle();
  panel.SetShown(true);
  rig.state.LearnLock(true);  // stale: the rig is unlocked
  Run("LOCK T");
  EXPECT_EQ(Sent(), (Strings{"LK", "LK1"}));
  EXPECT_TRUE(State().locked);
  Forget();
  Run("LOCK T");
  EXPECT_EQ(Sent(), (Strings{"LK", "LK0"}));
  EXPECT_EQ(Lines(), Strings{" OK, Transceiver unlocked"});
}

}  // namespace
}  // namespace talvor::test
