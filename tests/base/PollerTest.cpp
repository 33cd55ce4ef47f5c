#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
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

// Every signal from outside whose default would end the process reaches the
// handler instead, so that the program can end in its own way.
TEST_F(PollerTest, EverySignalThatWouldEndTheProcessReachesTheHandler) {
  ASSERT_TRUE(poller.InstallSignals());
  std::vector<int> table = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,
                            SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT, SIGWINCH};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) table.push_back(sig);
  for (int sig : table) {
    std::vector<int> seen;
    poller.onSignal = [&](int s) { seen.push_back(s); };
    ASSERT_EQ(::kill(::getpid(), sig), 0);
    poller.Wait(readEnd(), POLLIN, clock.NowNs() + 10 * kMs);
    EXPECT_EQ(seen, std::vector<int>{sig}) << strsignal(sig);
  }
  poller.onSignal = nullptr;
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

// A watcher on a pipe of its own that records each time it is served, and
// makes a wait of its own inside the service, as a request's exchange does.
class PipeWatcher final : public PollWatcher {
 public:
  PipeWatcher(Poller& poller, int readFd, int innerFd) : poller_(poller), fd_(readFd), innerFd_(innerFd) {}
  void Collect(std::vector<pollfd>& fds) override { fds.push_back({fd_, POLLIN, 0}); }
  void Ready(const std::vector<pollfd>& fds) override {
    ASSERT_EQ(fds.size(), 1u);
    if (!(fds[0].revents & POLLIN)) return;
    char c;
    ASSERT_EQ(::read(fd_, &c, 1), 1);
    ++served;
    servingSeen = poller_.Serving();
    // The nested wait must not serve again, even with more data at hand.
    if (innerFd_ >= 0) poller_.Wait(innerFd_, POLLIN, poller_.clock().NowNs() + 20 * kMs);
  }
  int served = 0;
  bool servingSeen = false;

 private:
  Poller& poller_;
  int fd_, innerFd_;
};

TEST_F(PollerTest, WatcherIsServedOnlyInWaitsThatMayServeAndNeverInsideItsService) {
  int w[2];
  ASSERT_EQ(::pipe(w), 0);
  PipeWatcher watcher(poller, w[0], readEnd());
  poller.Watch(&watcher);
  ASSERT_EQ(::write(w[1], "ab", 2), 2);

  // A wait that may not serve (an exchange's) leaves the request waiting.
  EXPECT_EQ(poller.Wait(readEnd(), POLLIN, clock.NowNs() + 20 * kMs), 0);
  EXPECT_EQ(watcher.served, 0);

  {
    const Poller::MayServe serving(&poller);
    const int64_t start = clock.NowNs();
    // The caller's own wait goes on to its deadline after serving.
    EXPECT_EQ(poller.Wait(readEnd(), POLLIN, start + 100 * kMs), 0);
    EXPECT_GE(clock.NowNs() - start, 100 * kMs);
  }
  // Each byte once, each in a service of its own: the wait inside the first
  // service did not take the second.
  EXPECT_EQ(watcher.served, 2);
  EXPECT_TRUE(watcher.servingSeen);
  EXPECT_FALSE(poller.Serving());

  // Between the steps of a long operation: served at once, without a wait.
  ASSERT_EQ(::write(w[1], "c", 1), 1);
  poller.ServeNow();
  EXPECT_EQ(watcher.served, 3);
  const int64_t start = clock.NowNs();
  poller.ServeNow();  // nothing there: back at once
  EXPECT_LT(clock.NowNs() - start, 10 * kMs);
  EXPECT_EQ(watcher.served, 3);

  poller.Watch(nullptr);
  ::close(w[0]);
  ::close(w[1]);
}

// A key that comes while a request is served still ends the wait for it.
TEST_F(PollerTest, CallersDescriptorIsReportedAfterAService) {
  int w[2];
  ASSERT_EQ(::pipe(w), 0);
  PipeWatcher watcher(poller, w[0], -1);
  poller.Watch(&watcher);
  ASSERT_EQ(::write(w[1], "a", 1), 1);
  ASSERT_EQ(::write(fds_[1], "k", 1), 1);
  const Poller::MayServe serving(&poller);
  EXPECT_EQ(poller.Wait(readEnd(), POLLIN, clock.NowNs() + 5'000 * kMs), POLLIN);
  EXPECT_EQ(watcher.served, 1);
  poller.Watch(nullptr);
  ::close(w[0]);
  ::close(w[1]);
}

// A watcher with requests of its own waiting their turn (as the rig server's
// queued lines), and a deadline of its own (as its unfinished lines' age).
class QueueWatcher final : public PollWatcher {
 public:
  QueueWatcher(Clock& clock, int keyFd) : clock_(clock), keyFd_(keyFd) {}
  void Collect(std::vector<pollfd>& /*fds*/) override { ++collects; }
  void Ready(const std::vector<pollfd>& /*fds*/) override {
    if (clock_.NowNs() < deadline) return;
    lookedAt.push_back(clock_.NowNs());
    deadline = kNoDeadline;
  }
  int64_t DeadlineNs() override { return deadline; }
  bool Pending() override { return waiting > 0; }
  void ServeOne() override {
    --waiting;
    served.push_back(clock_.NowNs());
    // A key typed while this request is served.
    if (static_cast<int>(served.size()) == keyDuring) {
      EXPECT_EQ(::write(keyFd_, "k", 1), 1);
    }
  }
  void ServeTurn() override {
    ++turns;
    waiting = 0;
  }

  int waiting = 0;
  int keyDuring = 0;  // the request during which the key comes; 0 for none
  int64_t deadline = kNoDeadline;
  int collects = 0, turns = 0;
  std::vector<int64_t> served, lookedAt;

 private:
  Clock& clock_;
  int keyFd_;
};

// Waiting requests are served one at a time without a sleep between them,
// and the caller's descriptor is looked at between two: a key that comes
// during one is taken before the next.
TEST_F(PollerTest, WaitingRequestsAreServedOneAtATimeWithoutSleeping) {
  int key[2];
  ASSERT_EQ(::pipe(key), 0);
  QueueWatcher watcher(clock, key[1]);
  poller.Watch(&watcher);
  const Poller::MayServe serving(&poller);

  watcher.waiting = 3;
  int64_t start = clock.NowNs();
  EXPECT_EQ(poller.Wait(readEnd(), POLLIN, start + 200 * kMs), 0);
  ASSERT_EQ(watcher.served.size(), 3u);
  EXPECT_LT(watcher.served.back() - start, 100 * kMs);
  EXPECT_GE(clock.NowNs() - start, 200 * kMs);  // then the wait went on to its deadline

  watcher.served.clear();
  watcher.waiting = 3;
  watcher.keyDuring = 1;
  start = clock.NowNs();
  EXPECT_EQ(poller.Wait(key[0], POLLIN, start + 5'000 * kMs), POLLIN);
  EXPECT_EQ(watcher.served.size(), 1u);
  EXPECT_LT(clock.NowNs() - start, 1'000 * kMs);

  // Between a long operation's steps: one turn, the keyboard looked at after it.
  poller.ServeNow();
  EXPECT_EQ(watcher.turns, 1);
  EXPECT_EQ(watcher.waiting, 0);
  poller.ServeNow();
  EXPECT_EQ(watcher.turns, 1) << "nothing waiting, no turn";
  poller.Watch(nullptr);
  ::close(key[0]);
  ::close(key[1]);
}

// The watcher's own deadline ends the sleep: it is looked at once, when the
// deadline has come, and the wait sleeps again until its own (no busy loop).
TEST_F(PollerTest, TheWatchersDeadlineIsWokenForOnce) {
  QueueWatcher watcher(clock, -1);
  poller.Watch(&watcher);
  const Poller::MayServe serving(&poller);
  const int64_t start = clock.NowNs();
  watcher.deadline = start + 50 * kMs;
  EXPECT_EQ(poller.Wait(readEnd(), POLLIN, start + 300 * kMs), 0);
  ASSERT_EQ(watcher.lookedAt.size(), 1u);
  EXPECT_GE(watcher.lookedAt[0] - start, 50 * kMs);
  EXPECT_LT(watcher.lookedAt[0] - start, 250 * kMs);
  EXPECT_LE(watcher.collects, 4);
  EXPECT_GE(clock.NowNs() - start, 300 * kMs);

  // Between a long operation's steps as well.
  watcher.deadline = clock.NowNs();
  poller.ServeNow();
  EXPECT_EQ(watcher.lookedAt.size(), 2u);
  poller.Watch(nullptr);
}

}  // namespace
}  // namespace talvor
