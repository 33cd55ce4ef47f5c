// The rig's state against the simulator: how old an answer may be before it is
// asked again, what TALVOR's own commands teach it, and what Forget undoes.
#include <gtest/gtest.h>

#include "rig/RigState.h"
#include "tests/rig/RigFixture.h"

namespace talvor::test {
namespace {

class RigStateTest : public RigFixture {
 protected:
  RigStateTest() {
    Tune(sim::kVfoA, 14'250'000);
    State().vfoHz[sim::kVfoB] = 7'000'000;
  }
};
using Strings = std::vector<std::string>;

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kAge = 500 * kMs;

// An IF answer stands for as long as it is younger than the age asked for;
// from that age on it is asked again.
TEST_F(RigStateTest, FreshAsksAgainOnlyOnceTheAnswerIsAsOldAsAllowed) {
  struct Step {
    int64_t advanceMs;
    Strings sent;
  };
  const Step steps[] = {
      {0, {"IF"}},    // nothing known yet
      {0, {}},        // just asked
      {499, {}},      // younger than the age
      {1, {"IF"}},    // as old as the age: asked again, and younger from here
      {250, {}},
      {10'000, {"IF"}},
  };
  for (const Step& step : steps) {
    clock.Advance(step.advanceMs * kMs);
    Core().ClearLog();
    const std::optional<RigStatus> s = rig.state.Fresh(kAge);
    ASSERT_TRUE(s) << step.advanceMs;
    EXPECT_EQ(s->frequency, 14'250'000) << step.advanceMs;
    EXPECT_EQ(Sent(), step.sent) << "after " << step.advanceMs << " ms";
  }
  EXPECT_TRUE(rig.state.IsFresh(kAge));
  EXPECT_FALSE(rig.state.IsFresh(0)) << "no answer is younger than no time at all";
  clock.Advance(kAge);
  EXPECT_FALSE(rig.state.IsFresh(kAge));
}

// Fresh's answer is the rig as it was then; a young one hides a change, an
// old one shows it, and the picture every reader sees follows.
TEST_F(RigStateTest, AFreshAnswerFeedsThePictureAndAYoungOneHidesAChange) {
  ASSERT_TRUE(rig.state.Fresh(kAge));
  Tune(sim::kVfoB, 7'050'000);
  EXPECT_EQ(rig.state.Fresh(kAge)->vfoFunction, 'A') << "still young";
  clock.Advance(kAge);
  EXPECT_EQ(rig.state.Fresh(kAge)->vfoFunction, 'B');
  EXPECT_EQ(rig.state.Status().vfoFunction, 'B');
  EXPECT_EQ(rig.state.Status().frequency, 7'050'000);
}

// The poll's answers go into the picture but leave Fresh's age alone, so that
// a get costs the same exchange whether or not the panel has just polled.
TEST_F(RigStateTest, ThePollFeedsThePictureButDoesNotMakeFreshYoung) {
  std::string answer;
  ASSERT_TRUE(rig.state.Poll(answer));
  EXPECT_EQ(answer.substr(0, 2), "IF");
  EXPECT_EQ(Sent(), (Strings{"IF", "FA", "FB", "MR0100"}));
  EXPECT_EQ(rig.state.Status().vfoB, 7'000'000);
  EXPECT_FALSE(rig.state.IsFresh(kAge));
  Core().ClearLog();
  ASSERT_TRUE(rig.state.Fresh(kAge));
  EXPECT_EQ(Sent(), Strings{"IF"});
}

// What a command TALVOR sent changed is known at once, without a word to the rig.
TEST_F(RigStateTest, LearntChangesAreReadWithoutAnExchange) {
  ASSERT_TRUE(rig.state.Fresh(kAge));
  Core().ClearLog();
  rig.state.LearnVfo('B');
  rig.state.LearnFrequency('B', 7'074'000);
  rig.state.LearnFrequency('A', 1'296'000'000);
  rig.state.LearnMode('3');
  rig.state.LearnTransmitting(true);
  rig.state.LearnLock(true);
  const RigStatus& s = rig.state.Status();
  EXPECT_EQ(s.vfoFunction, 'B');
  EXPECT_EQ(s.vfoB, 7'074'000);
  EXPECT_EQ(s.vfoA, 1'296'000'000);
  EXPECT_EQ(s.mode, '3');
  EXPECT_TRUE(s.transmitting);
  EXPECT_TRUE(s.locked);
  EXPECT_EQ(rig.state.Fresh(kAge)->vfoFunction, 'B') << "the young answer stands, with what was learnt";
  EXPECT_TRUE(Sent().empty());
}

// After Forget nothing known is taken on trust: the next get asks, the next
// poll reads the stored frequencies although the current one did not move,
// and a reader that drew the picture can tell.
TEST_F(RigStateTest, AfterForgetTheNextReadsAskTheRig) {
  std::string answer;
  ASSERT_TRUE(rig.state.Poll(answer));
  ASSERT_TRUE(rig.state.Fresh(kAge));
  Core().ClearLog();
  ASSERT_TRUE(rig.state.Poll(answer));
  ASSERT_TRUE(rig.state.Fresh(kAge));
  ASSERT_EQ(Sent(), Strings{"IF"}) << "the poll alone asks";

  const uint64_t forgotten = rig.state.Forgotten();
  rig.state.Forget();
  EXPECT_EQ(rig.state.Forgotten(), forgotten + 1);
  EXPECT_FALSE(rig.state.IsFresh(kAge));
  EXPECT_EQ(rig.state.Status().frequency, 14'250'000) << "the picture itself stays";
  Core().ClearLog();
  ASSERT_TRUE(rig.state.Fresh(kAge));
  EXPECT_EQ(Sent(), Strings{"IF"});
  Core().ClearLog();
  ASSERT_TRUE(rig.state.Poll(answer));
  EXPECT_EQ(Sent(), (Strings{"IF", "FA", "FB", "MR0100"}));
}

// A rig that does not answer teaches nothing, and the next Fresh asks again.
TEST_F(RigStateTest, NoAnswerLeavesThePictureAndItsAge) {
  ASSERT_TRUE(rig.state.Fresh(kAge));
  const RigStatus before = rig.state.Status();
  clock.Advance(kAge);
  port.SetSilent(true);
  EXPECT_FALSE(rig.state.Fresh(kAge));
  EXPECT_EQ(rig.state.Status(), before);
  EXPECT_FALSE(rig.state.IsFresh(kAge));
  std::string answer = "kept";
  EXPECT_FALSE(rig.state.Poll(answer));
  EXPECT_EQ(answer, "kept");
}

}  // namespace
}  // namespace talvor::test
