#include "base/Poller.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <utility>

namespace talvor {
namespace {

// The time left as ppoll() takes it, to the nanosecond: a wait for a send's
// wire time must end when the last bit has gone, not at the next millisecond,
// or every command that has no answer would hold up the next by up to 1 ms.
timespec Timeout(int64_t remainingNs) {
  if (remainingNs <= 0) return timespec{0, 0};
  return timespec{static_cast<time_t>(remainingNs / 1'000'000'000),
                  static_cast<long>(remainingNs % 1'000'000'000)};
}

}  // namespace

Poller::Poller(Clock& clock) : clock_(clock) { sigemptyset(&maskBefore_); }

Poller::~Poller() {
  if (signalFd_ >= 0) ::close(signalFd_);
}

bool Poller::InstallSignals() {
  if (signalFd_ >= 0) return true;
  sigset_t mask;
  sigemptyset(&mask);
  // Every signal whose default would end the process comes here, so that the
  // program ends through its own way out and leaves no transmitter keyed. Left
  // out: the program's own faults and aborts (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
  // SIGTRAP, SIGSYS, SIGABRT), which must end it where they happen, and SIGPIPE
  // and SIGXFSZ, which the program turns into writes that fail.
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT, SIGWINCH})
    sigaddset(&mask, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&mask, sig);
  sigset_t before;
  if (::sigprocmask(SIG_BLOCK, &mask, &before) != 0) return false;
  // A second try after a failed signalfd must not take our own mask for the first.
  if (!maskSaved_) maskBefore_ = before;
  maskSaved_ = true;
  signalFd_ = ::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
  return signalFd_ >= 0;
}

void Poller::ServeReady(std::vector<pollfd>& fds, std::size_t first) {
  bool any = clock_.NowNs() >= watcher_->DeadlineNs();
  for (std::size_t i = first; i < fds.size(); ++i) any = any || fds[i].revents != 0;
  if (!any) return;
  const std::vector<pollfd> mine(fds.begin() + static_cast<std::ptrdiff_t>(first), fds.end());
  // The service makes exchanges, and so waits of its own; those neither serve
  // again nor take an EndWait meant for the wait that served.
  const bool ended = endWait_;
  serving_ = true;
  watcher_->Ready(mine);
  serving_ = false;
  endWait_ = endWait_ || ended;
}

void Poller::RunGuarded(void (PollWatcher::*service)()) {
  const bool ended = endWait_;
  serving_ = true;
  (watcher_->*service)();
  serving_ = false;
  endWait_ = endWait_ || ended;
}

void Poller::ServeNow() {
  if (!watcher_ || serving_) return;
  std::vector<pollfd> fds;
  watcher_->Collect(fds);
  const timespec now{0, 0};
  if (!fds.empty() && ::ppoll(fds.data(), fds.size(), &now, nullptr) < 0)
    for (pollfd& p : fds) p.revents = 0;
  ServeReady(fds, 0);
  if (watcher_->Pending()) RunGuarded(&PollWatcher::ServeTurn);
}

short Poller::Wait(int fd, short events, int64_t deadlineNs) {
  endWait_ = false;
  for (;;) {
    if (beforeWait) beforeWait();
    // Each wait has its own list: a wait inside the service must not reuse it.
    std::vector<pollfd> fds{{fd, events, 0}, {signalFd_, POLLIN, 0}};
    const int outputFd = output_ ? output_->WaitingFd() : -1;
    if (outputFd >= 0) fds.push_back({outputFd, POLLOUT, 0});
    const std::size_t watcherFirst = fds.size();
    const bool serve = watcher_ && mayServe_ > 0 && !serving_;
    int64_t wake = deadlineNs;
    if (serve) {
      watcher_->Collect(fds);
      // A request waiting for its turn is no reason to sleep: only a look at
      // what else is there before it is served.
      wake = watcher_->Pending() ? clock_.NowNs() : std::min(wake, watcher_->DeadlineNs());
    }
    const timespec timeout = Timeout(wake - clock_.NowNs());
    const int n = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;  // only a fault in the arguments gets here; nothing to wait for
    }
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info;
      while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (onSignal) onSignal(static_cast<int>(info.ssi_signo));
      }
    }
    if (outputFd >= 0 && fds[2].revents != 0) output_->Writable(fds[2].revents);
    if (serve) ServeReady(fds, watcherFirst);
    // The caller's descriptor before the next request: a key typed while
    // requests wait is taken after the one in hand.
    if (fd >= 0 && fds[0].revents != 0) return fds[0].revents;
    if (serve && !endWait_ && clock_.NowNs() < deadlineNs && watcher_->Pending())
      RunGuarded(&PollWatcher::ServeOne);
    if (endWait_ || clock_.NowNs() >= deadlineNs) {
      endWait_ = false;
      return 0;
    }
  }
}

}  // namespace talvor
