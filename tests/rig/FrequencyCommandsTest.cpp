// VFO, VFOMEMORY, STEP, UP and DOWN, and the tuning keys, against the simulator.
#include <gtest/gtest.h>

#include "rig/Frequency.h"
#include "tests/rig/RigFixture.h"

namespace talvor::test {
namespace {

using FrequencyCommandsTest = RigFixture;
using Strings = std::vector<std::string>;

TEST_F(FrequencyCommandsTest, VfoLoadsTheVfoInUseWithTheBandPlanMode) {
  Tune(sim::kVfoB, 7'050'000);
  Settle();
  Run("VFO 14250");
  EXPECT_EQ(Settings(), (Strings{"FB00014250000", "MD2"}));
  EXPECT_EQ(Lines(), Strings{" OK, frequency loaded into VFO B"});
  EXPECT_EQ(State().vfoHz[1], 14'250'000);
  EXPECT_EQ(State().vfoMode[1], '2');
}

TEST_F(FrequencyCommandsTest, VfoWithAModeWordRunsModeInstead) {
  Settle();
  Run("VFO 14250 CW");
  EXPECT_EQ(Settings(), (Strings{"FA00014250000", "MD3"}));
  EXPECT_EQ(Lines(), (Strings{" OK, Mode set to CW", " OK, frequency loaded into VFO A"}));
  EXPECT_EQ(State().vfoMode[0], '3');
}

TEST_F(FrequencyCommandsTest, VfoByLetterKeepsTheMode) {
  Tune(sim::kVfoB, 7'000'000);
  Settle();
  Run("VFO A 7050");
  EXPECT_EQ(Settings(), Strings{"FA00007050000"});
  EXPECT_EQ(Lines(), Strings{" OK, frequency loaded into VFO A"});
  Forget();
  Run("VFO B 3.6M");
  EXPECT_EQ(Settings(), Strings{"FB00003600000"});
}

TEST_F(FrequencyCommandsTest, LoadingTheOtherVfoShowsAtOnce) {
  State().vfoHz[1] = 7'000'000;
  Tune(sim::kVfoA, 14'250'000);
  Settle();
  Run("VFO B 3550");
  Forget();
  Run("VFO");
  EXPECT_EQ(Lines(), (Strings{"  VFO A:  14.250.000   (active)", "  VFO B:   3.550.000"}));
}

TEST_F(FrequencyCommandsTest, VfoOutOfRangeSendsNothingButItsPolls) {
  Settle();
  for (const char* line : {"VFO 50000", "VFO A 50000", "VFO 14250X"}) {
    Forget();
    Run(line);
    EXPECT_EQ(Sent(), (Strings{"IF", "IF"})) << line;
    EXPECT_EQ(Lines(), Strings{" frequency out of range or not numerical !"}) << line;
  }
}

TEST_F(FrequencyCommandsTest, VfoSelection) {
  Tune(sim::kVfoB, 7'000'000);
  Settle();
  Run("VFO A");
  EXPECT_EQ(Settings(), Strings{"FN0"});
  EXPECT_EQ(Lines(), Strings{" OK, switched to VFO A"});
  EXPECT_EQ(State().rxFunction, sim::kVfoA);
  Forget();
  Run("VFO B");
  EXPECT_EQ(Settings(), Strings{"FN1"});
}

TEST_F(FrequencyCommandsTest, VfoSelectionOnTheModelsWithSeparateFunctions) {
  for (const char* id : {"008", "009"}) {
    rig.rigSpec.LearnIdentity(id);
    Settle();
    Run("VFO A");
    EXPECT_EQ(Settings(), (Strings{"FR0", "FT0"})) << id;
  }
}

TEST_F(FrequencyCommandsTest, VfoShowsBothVfos) {
  State().vfoHz[0] = 14'250'000;
  State().vfoHz[1] = 500'000;
  Settle();
  Run("VFO");
  EXPECT_EQ(Lines(), (Strings{"  VFO A:  14.250.000   (active)", "  VFO B:    .500.000"}));
  EXPECT_EQ(Sent(), (Strings{"IF", "IF"}));
}

TEST_F(FrequencyCommandsTest, VfoInMemoryMode) {
  TuneMemory(2, 3'550'000);
  Settle();
  Run("VFO");
  EXPECT_EQ(Lines(), (Strings{"  VFO A:  14.250.000", "  VFO B:   7.050.000"}));
  Forget();
  Run("VFO 14250");
  EXPECT_EQ(Settings(), Strings{});
  EXPECT_EQ(Lines(), Strings{" Switch to VFO A or B before frequency entry, or specify which VFO "
                             "is to be load"});
  // Naming the VFO works in memory mode.
  Forget();
  Run("VFO B 14250");
  EXPECT_EQ(Settings(), Strings{"FB00014250000"});
}

TEST_F(FrequencyCommandsTest, VfoMemoryCyclesAThroughBAndMemory) {
  const std::pair<int, const char*> table[] = {
      {sim::kVfoA, "VFO B"}, {sim::kVfoB, "MEMORY ON"}, {sim::kMemory, "VFO A"}};
  for (auto [function, line] : table) {
    Core().SetFunction(function);
    Settle();
    Run("VFOM");
    ASSERT_FALSE(dispatched.empty()) << line;
    EXPECT_EQ(dispatched.front(), line);
  }
  EXPECT_EQ(memoryLines, Strings{"MEMORY ON"});
}

TEST_F(FrequencyCommandsTest, Step) {
  Run("STEP");
  Run("STEP 500");
  EXPECT_FALSE(rig.autoRange);
  Run("STEP");
  Run("STEP X");
  EXPECT_EQ(rig.tuningStep, 500);  // a rejected value leaves the step alone
  Run("STEP A");
  EXPECT_TRUE(rig.autoRange);
  Run("STEP -1");
  EXPECT_EQ(rig.tuningStep, 65535);
  Run("STEP 0");
  EXPECT_EQ(rig.tuningStep, 0);
  EXPECT_EQ(Lines(), (Strings{" Step is: AUTORANGE", " OK, Step value set to 500", " Step is: 500 Hz",
                              " Warning: Numeric value expected !", " OK, Step value set to 65535",
                              " OK, Step value set to 0"}));
  EXPECT_EQ(Sent(), Strings{});
}

TEST_F(FrequencyCommandsTest, UpAndDownOutsideMemoryMode) {
  Settle();
  Run("DOWN");
  Run("UP 3");
  EXPECT_EQ(Sent(), (Strings{"DN", "UP", "UP", "UP"}));
  EXPECT_EQ(Lines(), (Strings{" 1 step(s) down", " 3 step(s) up"}));
}

TEST_F(FrequencyCommandsTest, UpWithoutANumber) {
  Settle();
  for (const char* line : {"UP 0", "UP CONT", "DOWN X"}) {
    Forget();
    Run(line);
    EXPECT_EQ(Sent(), Strings{}) << line;
    EXPECT_EQ(Lines(), Strings{" Use UP/DOWN [CONT, ##]"}) << line;
  }
}

TEST_F(FrequencyCommandsTest, UpMinusOneRunsUntilCtrlC) {
  Settle();
  // Keys are only looked at between steps; any key but Ctrl-C is taken and ignored.
  keys.Type("abcd");
  keys.PushAfter(Key::Char(keys::kCtrlC));
  keys.PushAfter(Key::Char('z'));
  Run("UP -1");
  EXPECT_EQ(Sent(), Strings(5, "UP"));
  EXPECT_EQ(Lines(), Strings{" 5 step(s) up"});
  EXPECT_EQ(keys.Queued(), 1);
}

TEST_F(FrequencyCommandsTest, UpInMemoryModeStepsChannelsEachAfterAPoll) {
  TuneMemory(98, 7'000'000);
  Settle();
  Run("UP 2");
  EXPECT_EQ(Settings(), (Strings{"MC199", "MC100"}));  // 99, then round to 0
  // Each channel step polls first, so it counts from the channel the rig is on.
  const Strings sent = Sent();
  for (std::size_t i = 0; i < sent.size(); ++i)
    if (sent[i].starts_with("MC")) {
      ASSERT_GE(i, 1u);
      const bool afterPoll = sent[i - 1] == "IF" || sent[i - 1].starts_with("MR0");
      EXPECT_TRUE(afterPoll) << sent[i - 1] << " before " << sent[i];
    }
  EXPECT_EQ(Count("IF"), 2);
  EXPECT_EQ(State().channel, 0);
  EXPECT_EQ(Lines(), Strings{" 2 step(s) up"});
  Forget();
  Run("DOWN");
  EXPECT_EQ(Settings(), Strings{"MC199"});
}

TEST_F(FrequencyCommandsTest, UpInMemoryModeRefusesMoreThanHalfTheChannels) {
  TuneMemory(0, 7'000'000);
  Settle();
  Run("UP 51");
  EXPECT_EQ(Sent(), Strings{});
  // The message carries its own "!" and the warning adds one.
  EXPECT_EQ(Lines(), Strings{" Warning: You can't make more than half of MaxMem steps in Memory-Mode ! !"});
  Forget();
  Run("UP 50");
  EXPECT_EQ(Settings().size(), 50u);
}

// The tuning keys with limits 30-30 000 kHz.
TEST_F(FrequencyCommandsTest, TuningKeysTargets) {
  struct Case {
    uint8_t key;
    int64_t fromHz;
    const char* sent;
  } cases[] = {
      {keys::kRight, 14'251'000, "FA00014255000"}, {keys::kLeft, 14'251'000, "FA00014245000"},
      {keys::kRight, 1'000'000, "FA00001008000"},  {keys::kLeft, 1'000'000, "FA00000990000"},
      {keys::kRight, 300'000, "FA00000303000"},    {keys::kHome, 29'950'000, "FA00000050000"},
      {keys::kHome, 14'250'000, "FA00014350000"},  {keys::kEnd, 14'250'000, "FA00014150000"},
      {keys::kPgUp, 14'250'000, "FA00015250000"},  {keys::kPgDn, 500'000, "FA00029500000"},
      {keys::kPgDn, 1'020'000, "FA00029020000"},   {keys::kPgUp, 29'500'000, "FA00000500000"},
      {keys::kUp, 14'250'000, "UP"},               {keys::kDown, 14'250'000, "DN"},
  };
  for (const Case& c : cases) {
    Tune(sim::kVfoA, c.fromHz);
    Settle();
    TuningKey(rig, c.key);
    EXPECT_EQ(Settings(), Strings{c.sent}) << int(c.key) << " at " << c.fromHz;
    EXPECT_EQ(Lines(), Strings{}) << int(c.key);
  }
}

// The automatic step keeps inside 30-30 000 kHz as the other tuning keys do: a
// step past an edge sends nothing, a step onto the edge is made.
TEST_F(FrequencyCommandsTest, AutomaticStepStopsAtTheEdgesOfTheReceiveRange) {
  struct Case {
    uint8_t key;
    int64_t fromHz;
    Strings sent;
  } cases[] = {
      {keys::kRight, 29'999'000, {}},
      {keys::kRight, 30'000'000, {}},
      {keys::kRight, 29'997'000, {"FA00030000000"}},
      {keys::kRight, 29'990'000, {"FA00029995000"}},
      {keys::kLeft, 30'000, {}},
      {keys::kLeft, 31'000, {}},  // on the 3 kHz raster from 30 kHz: 27 kHz
      {keys::kLeft, 33'000, {"FA00000030000"}},
      {keys::kRight, 30'000, {"FA00000033000"}},
  };
  for (const Case& c : cases) {
    Tune(sim::kVfoA, c.fromHz);
    Settle();
    TuningKey(rig, c.key);
    EXPECT_EQ(Settings(), c.sent) << int(c.key) << " at " << c.fromHz;
    EXPECT_EQ(Lines(), Strings{}) << int(c.key) << " at " << c.fromHz;
  }
}

TEST_F(FrequencyCommandsTest, TuningKeysUseTheFixedStepWhenAutorangeIsOff) {
  Tune(sim::kVfoB, 7'050'000);
  Settle();
  Run("STEP 250");
  Forget();
  TuningKey(rig, keys::kRight);
  TuningKey(rig, keys::kLeft);
  EXPECT_EQ(Settings(), (Strings{"FB00007050250", "FB00007050000"}));
}

TEST_F(FrequencyCommandsTest, AutomaticStepIsRemembered) {
  Tune(sim::kVfoA, 1'000'000);
  Settle();
  TuningKey(rig, keys::kRight);
  EXPECT_EQ(rig.tuningStep, 9000);
  Run("STEP");
  EXPECT_EQ(Row(1), " Step is: AUTORANGE");
}

TEST_F(FrequencyCommandsTest, TuningKeysWithRitOnMoveTheOffsetEvenInMemoryMode) {
  TuneMemory(4, 7'000'000);
  State().rit = true;
  Settle();
  TuningKey(rig, keys::kRight);
  TuningKey(rig, keys::kLeft);
  TuningKey(rig, keys::kLeft);
  EXPECT_EQ(Sent(), (Strings{"RU", "RD", "RD"}));
}

TEST_F(FrequencyCommandsTest, TuningKeysInMemoryMode) {
  TuneMemory(4, 7'000'000);
  Settle();
  for (uint8_t k : {keys::kHome, keys::kEnd, keys::kPgUp, keys::kPgDn}) TuningKey(rig, k);
  EXPECT_EQ(Sent(), Strings{});
  TuningKey(rig, keys::kRight);
  EXPECT_EQ(Settings(), Strings{"MC105"});
  Forget();
  TuningKey(rig, keys::kDown);
  EXPECT_EQ(Settings(), Strings{"MC104"});
  EXPECT_EQ(Lines(), Strings{});
}

TEST_F(FrequencyCommandsTest, TuningKeysAfterAFrontPanelSwitchToMemorySendNoFrequency) {
  for (uint8_t k : {keys::kHome, keys::kPgDn, keys::kRight, keys::kLeft}) {
    Tune(sim::kVfoA, 14'250'000);
    Settle();
    // The program last saw VFO A; the rig has since gone to memory mode.
    Core().SetFunction(sim::kMemory);
    TuningKey(rig, k);
    EXPECT_EQ(Settings(), Strings{}) << int(k);
  }
}

// A model whose range lies far from 0: the wrap lands inside the range.
TEST_F(FrequencyCommandsTest, WrapAroundOnAVhfRig) {
  rig.rigSpec.minRxFreq = 144000;
  rig.rigSpec.maxRxFreq = 148000;
  struct Case {
    uint8_t key;
    int64_t fromHz;
    const char* sent;
  } cases[] = {
      {keys::kHome, 147'950'000, "FA00144050000"}, {keys::kPgDn, 144'500'000, "FA00147500000"},
      {keys::kEnd, 144'050'000, "FA00147950000"},  {keys::kPgUp, 147'500'000, "FA00144500000"},
      {keys::kHome, 145'000'000, "FA00145100000"},
  };
  for (const Case& c : cases) {
    Tune(sim::kVfoA, c.fromHz);
    Settle();
    TuningKey(rig, c.key);
    EXPECT_EQ(Settings(), Strings{c.sent}) << int(c.key) << " at " << c.fromHz;
  }
}

TEST_F(FrequencyCommandsTest, WrapAroundWithoutASpanSendsNothing) {
  rig.rigSpec.minRxFreq = 14250;
  rig.rigSpec.maxRxFreq = 14250;
  Tune(sim::kVfoA, 14'250'000);
  Settle();
  TuningKey(rig, keys::kHome);
  EXPECT_EQ(Settings(), Strings{});
}

}  // namespace
}  // namespace talvor::test
