// The status poll against the simulator, and against a scripted port for the
// answers a healthy simulator never gives.
#include <gtest/gtest.h>

#include "link/FakePort.h"
#include "rig/DirectMode.h"
#include "rig/FrequencyCommands.h"
#include "rig/Modes.h"
#include "rig/StatusView.h"
#include "rig/Switches.h"
#include "rig/Status.h"
#include "tests/rig/RigFixture.h"
#include "support/TestServices.h"

namespace talvor::test {
namespace {

using StatusPollTest = RigFixture;
using Strings = std::vector<std::string>;

TEST_F(StatusPollTest, FirstPollReadsEverythingTheSecondOnlyIf) {
  Core().SelectChannel(5);
  PollStatus(rig);
  EXPECT_EQ(Sent(), (Strings{"IF", "FA", "FB", "MR0105"}));
  Core().ClearLog();
  PollStatus(rig);
  EXPECT_EQ(Sent(), (Strings{"IF"}));
}

TEST_F(StatusPollTest, DecodesTheSimulatorsState) {
  State().vfoHz[0] = 14'250'000;
  State().vfoHz[1] = 7'050'000;
  State().rit = true;
  State().offsetHz = 120;
  State().split = true;
  Core().StoreMemory(7, sim::ChannelData{3'550'000, '3', "00000"});
  Core().SelectChannel(7);
  Core().SetFunction(sim::kVfoB);
  PollStatus(rig);
  const RigStatus& s = rig.state.Status();
  EXPECT_EQ(s.frequency, 7'050'000);
  EXPECT_EQ(s.vfoA, 14'250'000);
  EXPECT_EQ(s.vfoB, 7'050'000);
  EXPECT_EQ(s.memoryFreq, 3'550'000);
  EXPECT_EQ(s.offset, "+0.12");
  EXPECT_EQ(s.offsetHz, 120);
  EXPECT_TRUE(s.ritEnabled);
  EXPECT_FALSE(s.xitEnabled);
  EXPECT_TRUE(s.split);
  EXPECT_EQ(s.channel, 7);
  EXPECT_EQ(s.vfoFunction, 'B');
  EXPECT_EQ(s.mode, '1');
  EXPECT_EQ(rig.lastAnswer.substr(0, 2), "IF");
  // The stored frequencies were read for this frequency: the next poll is IF alone.
  Core().ClearLog();
  PollStatus(rig);
  EXPECT_EQ(Sent(), (Strings{"IF"}));
}

TEST_F(StatusPollTest, StoredFrequenciesAreReReadOnlyWhenTheCurrentOneMoves) {
  Settle();
  // VFO B changes behind the program's back: not seen while VFO A stays.
  State().vfoHz[1] = 10'100'000;
  PollStatus(rig);
  EXPECT_EQ(Sent(), (Strings{"IF"}));
  EXPECT_NE(rig.state.Status().vfoB, 10'100'000);
  // The current frequency moves: all three are read again.
  State().vfoHz[0] = 14'000'000;
  PollStatus(rig);
  EXPECT_EQ(Sent(), (Strings{"IF", "IF", "FA", "FB", "MR0100"}));
  EXPECT_EQ(rig.state.Status().vfoB, 10'100'000);
}

TEST_F(StatusPollTest, ForgettingMakesTheNextPollReadAll) {
  Settle();
  rig.state.Forget();
  PollStatus(rig);
  EXPECT_EQ(Sent(), (Strings{"IF", "FA", "FB", "MR0100"}));
}

TEST_F(StatusPollTest, EveryPollRestartsTheIdleTimer) {
  Settle();
  clock.Advance(2'000'000'000);
  ASSERT_GT(panel.IdleTimer().Elapsed(), 18);
  PollStatus(rig);
  EXPECT_EQ(panel.IdleTimer().Elapsed(), 0);
}

TEST_F(StatusPollTest, ASilentRigEndsTheProgramWith1111) {
  port.SetSilent(true);
  try {
    PollStatus(rig);
    FAIL() << "the poll returned";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 1111);
  }
  EXPECT_EQ(Sent(), (Strings{"IF"}));
  EXPECT_EQ(finalLines, Strings{" *** Error: No response during timeout period !"});
  EXPECT_EQ(rig.state.Status(), RigStatus{});
}

TEST_F(StatusPollTest, QueryLock) {
  State().locked = true;
  QueryLock(rig);
  EXPECT_TRUE(rig.state.Status().locked);
  EXPECT_EQ(rig.lastAnswer, "LK1");
  State().locked = false;
  QueryLock(rig);
  EXPECT_FALSE(rig.state.Status().locked);
  rig.state.LearnLock(true);
  port.SetSilent(true);
  QueryLock(rig);  // no answer: unlocked, and the program goes on
  EXPECT_FALSE(rig.state.Status().locked);
}

TEST_F(StatusPollTest, UpdateStatusPollsWhenThePanelIsHidden) {
  Settle();
  panel.Follow(Reaction::RigChanged);
  EXPECT_EQ(Sent(), (Strings{"IF"}));
}

TEST_F(StatusPollTest, UpdateStatusRedrawsThePanelWhenShown) {
  Settle();
  panel.SetShown(true);
  panel.Follow(Reaction::RigChanged);
  // ForceRefresh invalidates first, so everything is read again.
  EXPECT_EQ(Sent(), (Strings{"IF", "FA", "FB", "MR0100"}));
}

// Answers the simulator never gives, from a scripted port.
class OddAnswersTest : public ::testing::Test {
 protected:
  OddAnswersTest() {
    con.panel = &panel;
    con.services = &services;
    EndInProcess(chain, finalLines);
    chain.port = &port;
    chain.link = &link;
    chain.rig = &rig;
    services.exitProgram = [this](int code) { chain.Exit(code); };
  }
  static std::string If(std::string_view freq, char function = '0') {
    // frequency, 5 unread, offset, RIT, XIT, channel, transmit, mode, function, scan, split
    return "IF" + std::string(freq) + "     " + "+0000" + "00" + "000" + "0" + "2" + function +
           "00" + "    ";
  }
  FakeClock clock;
  FakePort port{clock};
  Exchange link{port, clock};
  TextScreen screen;
  ScriptedKeyboard keys{clock};
  Console con{screen, keys, clock};
  TestServices services{clock};
  Rig rig{link, con};
  ChannelNotes notes;
  StatusView panel{rig, notes};
  ExitChain chain;
  std::vector<std::string> finalLines;
};

TEST_F(OddAnswersTest, TheScriptedAnswerHasTheLengthOfTheRealOne) {
  ASSERT_EQ(If("00014250000").size(), 37u);
}

TEST_F(OddAnswersTest, AnIfAnswerOfAnotherLengthChangesNothing) {
  port.Answer("IF", If("00014250000") + ";");
  port.Answer("FA", "FA00014250000;");
  port.Answer("FB", "FB00007050000;");
  port.Answer("MR0100", "MR0100000000000000" "00000;");
  PollStatus(rig);
  const RigStatus before = rig.state.Status();
  for (const std::string& odd : {If("00021000000").substr(0, 36), If("00021000000") + "    "}) {
    port.Answer("IF", odd + ";");
    clock.Advance(3'000'000'000);
    PollStatus(rig);
    EXPECT_EQ(rig.state.Status(), before) << odd.size();
    EXPECT_EQ(panel.IdleTimer().Elapsed(), 0) << odd.size();
    EXPECT_EQ(rig.lastAnswer, odd);
  }
}

TEST_F(OddAnswersTest, ShortOrMissingStoredFrequencyAnswersKeepTheOldValues) {
  port.Answer("IF", If("00014250000") + ";");
  port.Answer("FA", "FA00014250000;");
  port.Answer("FB", "FB00007050000;");
  port.Answer("MR0100", "MR0100000035500003" "00000;");
  PollStatus(rig);
  ASSERT_EQ(rig.state.Status().memoryFreq, 3'550'000);

  port.Answer("IF", If("00014260000") + ";");
  port.Answer("FA", "FA0001426000;");              // 12 characters
  port.Answer("FB", std::vector<FakePort::Piece>{});  // no answer at all
  port.Answer("MR0100", "MR01000000356000030000;");  // 22 characters
  PollStatus(rig);  // a time-out here does not end the program
  EXPECT_EQ(rig.state.Status().frequency, 14'260'000);
  EXPECT_EQ(rig.state.Status().vfoA, 14'250'000);
  EXPECT_EQ(rig.state.Status().vfoB, 7'050'000);
  EXPECT_EQ(rig.state.Status().memoryFreq, 3'550'000);
}

TEST_F(OddAnswersTest, AnUnknownFunctionDigitReadsAsBlank) {
  port.Answer("IF", If("00014250000", '3') + ";");
  port.DefaultAnswer("?;");
  PollStatus(rig);
  EXPECT_EQ(rig.state.Status().vfoFunction, ' ');
}

TEST_F(OddAnswersTest, FrequencyEntryWithoutAKnownFunctionSendsNothing) {
  port.Answer("IF", If("00014250000", '7') + ";");
  port.DefaultAnswer("?;");
  PollStatus(rig);
  const std::size_t before = port.received().size();
  CmdVfo(rig, ParseCommandLine("VFO 14250"));
  con.FollowReactions();
  // Only the two polls: "F", a blank and digits would be no command for the rig.
  ASSERT_EQ(port.received().size(), before + 2);
  EXPECT_EQ(port.received()[before].text, "IF");
  EXPECT_EQ(port.received()[before + 1].text, "IF");
  EXPECT_EQ(screen.RowText(1).substr(0, 35), " Switch to VFO A or B before freque");
}

}  // namespace
}  // namespace talvor::test
