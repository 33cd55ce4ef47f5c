#include "sim/SimPort.h"

#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "sim/WireTime.h"

namespace talvor {
namespace {

constexpr int64_t kMs = 1'000'000;

std::string ReadAll(SimPort& port) {
  std::string bytes;
  while (port.RxCount() > 0) bytes += static_cast<char>(port.ReadByte());
  return bytes;
}

class SimPortTest : public ::testing::Test {
 protected:
  FakeClock clock;
  SimPort port{&clock};
};

TEST_F(SimPortTest, CommandsReachTheRigAndAnswersTheRing) {
  port.WriteBlock("ID;");
  EXPECT_EQ(port.RxCount(), 6u);
  EXPECT_EQ(ReadAll(port), "ID004;");
  port.WriteBlock("FA00007000000");
  port.WriteBlock(";FA;");
  EXPECT_EQ(ReadAll(port), "FA00007000000;");
  EXPECT_EQ(port.core().Log(), (std::vector<std::string>{"ID", "FA00007000000", "FA"}));
  EXPECT_EQ(port.TxPending(), 0u);
  EXPECT_EQ(port.TxFree(), kRingSize);
  EXPECT_FALSE(port.Vanished());
}

TEST_F(SimPortTest, TestsPresetTheRigThroughItsCore) {
  SimPort ts850(*sim::FindModel("009"), &clock);
  ts850.core().state().vfoHz[sim::kVfoB] = 3'550'000;
  ts850.WriteBlock("ID;FB;");
  EXPECT_EQ(ReadAll(ts850), "ID009;FB00003550000;");
}

TEST_F(SimPortTest, DelayedAnswerArrivesWhenTheClockGetsThere) {
  port.SetAnswerDelay(100 * kMs);
  const int64_t sent = clock.NowNs();
  port.WriteBlock("ID;");
  EXPECT_EQ(port.RxCount(), 0u);
  port.WaitIo(sent + 50 * kMs);
  EXPECT_EQ(clock.NowNs(), sent + 50 * kMs);
  EXPECT_EQ(port.RxCount(), 0u);
  port.WaitIo(sent + 2000 * kMs);
  EXPECT_EQ(clock.NowNs(), sent + 100 * kMs);
  EXPECT_EQ(ReadAll(port), "ID004;");
}

TEST_F(SimPortTest, DribbledAnswerComesInPiecesWithPauses) {
  port.SetDribble(true);
  const int64_t sent = clock.NowNs();
  port.WriteBlock("ID;");
  EXPECT_EQ(ReadAll(port), "ID0");
  port.WaitIo(sent + 2000 * kMs);
  EXPECT_EQ(clock.NowNs(), sent + sim::kDribbleGapNs);
  EXPECT_EQ(ReadAll(port), "04;");
  // A second answer does not overtake the rest of the first.
  port.WriteBlock("FA;FB;");
  std::string all;
  while (all.size() < 28) {
    port.WaitIo(clock.NowNs() + 2000 * kMs);
    all += ReadAll(port);
  }
  EXPECT_EQ(all, "FA00014250000;FB00007050000;");
}

TEST_F(SimPortTest, WaitingPassesTimeEvenWithBytesInTheRing) {
  port.WriteBlock("ID;");
  const int64_t until = clock.NowNs() + 50 * kMs;
  port.WaitIo(until);
  EXPECT_EQ(clock.NowNs(), until);
  EXPECT_EQ(ReadAll(port), "ID004;");
}

TEST_F(SimPortTest, SilentRigLetsTheWaitRunToItsDeadline) {
  port.SetSilent(true);
  const int64_t sent = clock.NowNs();
  port.WriteBlock("FA00007000000;IF;");
  port.WaitIo(sent + 2000 * kMs);
  EXPECT_EQ(clock.NowNs(), sent + 2000 * kMs);
  EXPECT_EQ(port.RxCount(), 0u);
  EXPECT_EQ(port.core().state().vfoHz[sim::kVfoA], 7'000'000);
}

TEST_F(SimPortTest, MutedRigStopsAnsweringAfterItsCount) {
  port.SetMuteAfter(2);
  port.WriteBlock("ID;ID;ID;");
  EXPECT_EQ(ReadAll(port), "ID004;ID004;");
  EXPECT_EQ(port.core().Log().size(), 3u);
}

TEST_F(SimPortTest, FlushDropsWhatArrivedButNotWhatIsStillComing) {
  port.WriteBlock("ID;");
  port.SetAnswerDelay(10 * kMs);
  port.WriteBlock("FB;");
  port.FlushRx();
  EXPECT_EQ(port.RxCount(), 0u);
  port.WaitIo(clock.NowNs() + 2000 * kMs);
  EXPECT_EQ(ReadAll(port), "FB00007050000;");
}

TEST_F(SimPortTest, ReportsAndStrayBytesCanBeDelivered) {
  port.PanelChanged();  // automatic information is off
  EXPECT_EQ(port.RxCount(), 0u);
  port.WriteBlock("AI1;");
  port.PanelChanged();
  EXPECT_EQ(ReadAll(port), port.core().StatusText() + ";");
  port.Deliver(std::string_view("\xff\x00", 2), 5 * kMs);
  port.WaitIo(clock.NowNs() + 2000 * kMs);
  EXPECT_EQ(port.RxCount(), 2u);
}

TEST_F(SimPortTest, VanishedPortDeliversNothing) {
  port.SetAnswerDelay(10 * kMs);
  port.WriteBlock("ID;");
  port.Vanish();
  EXPECT_TRUE(port.Vanished());
  const int64_t until = clock.NowNs() + 500 * kMs;
  port.WaitIo(until);
  EXPECT_EQ(clock.NowNs(), until);
  EXPECT_EQ(port.RxCount(), 0u);
}

// The device given back: the answer still on its way is dropped and what is
// written afterwards never reaches the rig.
TEST_F(SimPortTest, ReleasedPortDropsWhatIsInFlightAndFeedsTheRigNothing) {
  port.SetAnswerDelay(10 * kMs);
  port.WriteBlock("ID;");
  port.Release();
  EXPECT_TRUE(port.released());
  port.WriteBlock("TX;");
  port.WaitIo(clock.NowNs() + 500 * kMs);
  EXPECT_EQ(port.RxCount(), 0u);
  EXPECT_EQ(port.core().Log(), std::vector<std::string>{"ID"});
  EXPECT_FALSE(port.core().state().transmitting);
}

int64_t MonotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

TEST(SimPortRealTimeTest, WithoutAFakeClockTheWaitSleeps) {
  SimPort port;
  port.SetAnswerDelay(30 * kMs);
  const int64_t sent = MonotonicNow();
  port.WriteBlock("ID;");
  std::string answer;
  while (answer.size() < 6 && MonotonicNow() < sent + 2000 * kMs) {
    port.WaitIo(sent + 2000 * kMs);
    answer += ReadAll(port);
  }
  EXPECT_EQ(answer, "ID004;");
  EXPECT_GE(MonotonicNow() - sent, 30 * kMs);
}

TEST(WireTimeTest, SlotsFollowEachOtherWithoutRounding) {
  sim::WireLine line;
  int64_t end = 0;
  for (int i = 0; i < 4800; ++i) end = line.NextSlotEnd(0);
  // 4800 characters of 11 bits at 4800 baud: exactly 11 seconds.
  EXPECT_EQ(sim::ThirdsToNs(end), 11'000'000'000);
  EXPECT_EQ(sim::ThirdsToNs(sim::kCharThirds), 2'291'667);  // rounded up, never early
  // A character that comes to an idle line starts at once.
  const int64_t later = sim::NsToThirds(20'000'000'000);
  EXPECT_EQ(line.NextSlotEnd(later), later + sim::kCharThirds);
  // One that comes while the line is busy waits for it.
  EXPECT_EQ(line.NextSlotEnd(later), later + 2 * sim::kCharThirds);
}

// The rig's own line at other settings: a whole number of thirds up to 38400
// baud, so that slot after slot adds nothing; above it a slot is rounded up,
// so that the line is never faster than its speed.
TEST(WireTimeTest, OtherSpeedsAndFramings) {
  EXPECT_EQ(sim::CharThirds(4800, 11), sim::kCharThirds);
  struct Case {
    int64_t baud;
    int64_t bits;
  };
  for (const Case c : {Case{1200, 10}, Case{9600, 11}, Case{38400, 10}, Case{38400, 11}}) {
    sim::WireLine line(sim::CharThirds(c.baud, c.bits));
    int64_t end = 0;
    for (int64_t i = 0; i < c.baud; ++i) end = line.NextSlotEnd(0);
    // As many characters as the speed in bauds: exactly `bits` seconds.
    EXPECT_EQ(sim::ThirdsToNs(end), c.bits * 1'000'000'000) << c.baud << " " << c.bits;
  }
  for (const Case c : {Case{57600, 10}, Case{115200, 10}, Case{115200, 11}}) {
    sim::WireLine line(sim::CharThirds(c.baud, c.bits));
    int64_t end = 0;
    for (int64_t i = 0; i < c.baud; ++i) end = line.NextSlotEnd(0);
    EXPECT_GE(sim::ThirdsToNs(end), c.bits * 1'000'000'000) << c.baud << " " << c.bits;
    EXPECT_LT(sim::ThirdsToNs(end), c.bits * 1'000'000'000 + c.baud / 3 + 1) << c.baud << " " << c.bits;
  }
}

}  // namespace
}  // namespace talvor
