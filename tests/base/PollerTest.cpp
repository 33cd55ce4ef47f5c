#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "base/Clock.h"
#include "base/Poller.h"

namespace talvor {
namespace {

constexpr int64_t kMs = 1'000'000;

class PollerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
  void TearDown() override {
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  int readEnd() const { return fds_[0]; }
  void CloseWriteEnd() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }

  MonotonicClock clock;
  Poller poller{clock};
  int fds_[2] = {-1, -1};
};

TEST_F(PollerTest, ReadyDescriptorEndsTheWaitAtOnce) {
  int before = 0;
  poller.beforeWait = [&] { ++before; };
  ASSERT_EQ(::write(fds_[1], "x", 1), 1);
  const int64_t start = clock.NowNs();
  EXPECT_EQ(poller.Wait(readEnd(), POLLIN, start + 5'000 * kMs), POLLIN);
  EXPECT_LT(clock.NowNs() - start, 1'000 * kMs);
  EXPECT_EQ(before, 1);
}

TEST_F(PollerTest, IdleWaitSleepsUntilTheDeadline) {
  const int64_t start = clock.NowNs();
  EXPECT_EQ(poller.Wait(readEnd(), POLLIN, start + 30 * kMs), 0);
  EXPECT_GE(clock.NowNs() - start, 30 * kMs);
  poller.SleepUntil(clock.NowNs() + 10 * kMs);
  EXPECT_GE(clock.NowNs() - start, 40 * kMs);
}

TEST_F(PollerTest, PastDeadlineStillReportsAReadyDescriptor) {
  EXPECT_EQ(poller.Wait(readEnd(), POLLIN, clock.NowNs() - kMs), 0);
  ASSERT_EQ(::write(fds_[1], "x", 1), 1);
  EXPECT_EQ(poller.Wait(readEnd(), POLLIN, clock.NowNs() - kMs), POLLIN);
}

// A hang-up is handed to the caller, who decides what it means.
TEST_F(PollerTest, HangUpIsReturnedInRevents) {
  CloseWriteEnd();
  const short revents = poller.Wait(readEnd(), POLLIN, clock.NowNs() + 5'000 * kMs);
  EXPECT_TRUE(revents & POLLHUP);
}

TEST_F(PollerTest, SignalsAreDispatchedAndTheWaitGoesOn) {
  ASSERT_TRUE(poller.InstallSignals());
  std::vector<int> seen;
  poller.onSignal = [&](int sig) { seen.push_back(sig); };
  ASSERT_EQ(::kill(::getpid(), SIGWINCH), 0);
  ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
  const int64_t start = clock.NowNs();
  EXPECT_EQ(poller.Wait(readEnd(), POLLIN, start + 40 * kMs), 0);
  EXPECT_GE(clock.NowNs() - start, 40 * kMs);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(std::find(seen.begin(), seen.end(), SIGWINCH), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), SIGHUP), seen.end());
}

// A handler that asks for it ends the wait in progress, and that one only: the
// next wait runs to its deadline, and a request made outside any wait is not
// kept for the next one.
TEST_F(PollerTest, HandlerCanEndTheWaitInProgress) {
  ASSERT_TRUE(poller.InstallSignals());
  int seen = 0;
  poller.onSignal = [&](int sig) {
    ++seen;
    if (sig == SIGWINCH) poller.EndWait();
  };
  ASSERT_EQ(::kill(::getpid(), SIGWINCH), 0);
  int64_t start = clock.NowNs();
  EXPECT_EQ(poller.Wait(readEnd(), POLLIN, start + 5'000 * kMs), 0);
  EXPECT_LT(clock.NowNs() - start, 1'000 * kMs);
  EXPECT_EQ(seen, 1);

  start = clock.NowNs();
  EXPECT_EQ(poller.Wait(readEnd(), POLLIN, start + 30 * kMs), 0);
  EXPECT_GE(clock.NowNs() - start, 30 * kMs);

  poller.EndWait();
  start = clock.NowNs();
  poller.SleepUntil(start + 30 * kMs);
  EXPECT_GE(clock.NowNs() - start, 30 * kMs);

  // Data that is there as well is still reported.
  ASSERT_EQ(::write(fds_[1], "x", 1), 1);
  ASSERT_EQ(::kill(::getpid(), SIGWINCH), 0);
  EXPECT_EQ(poller.Wait(readEnd(), POLLIN, clock.NowNs() + 5'000 * kMs), POLLIN);
}

}  // namespace
}  // namespace talvor
