#include "console/ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "base/Poller.h"

namespace talvor {
namespace {

// Handled or ignored by the program at some time: blocked by the poller (and
// caught by ncurses), handled at start-up, ignored or defaulted while a child
// runs. A handled signal is reset by exec anyway, an ignored one would stay
// ignored.
constexpr int kChildDefaultSignals[] = {SIGPIPE, SIGINT,   SIGQUIT, SIGTERM,
                                        SIGHUP,  SIGWINCH, SIGTSTP};
// How long a child has to end after a SIGTERM or SIGHUP passed on to it,
// before the program's own end goes ahead without it.
constexpr int64_t kPassOnGraceNs = 1'000'000'000;
// Without a pidfd (a kernel before 5.3) the end of the child is looked for
// this often.
constexpr int64_t kNoPidfdSliceNs = 50'000'000;
constexpr int64_t kNoTimeout = -1;

// In the child between fork and exec: only async-signal-safe calls. The errno
// of a failed exec goes back through a pipe that a successful exec closes.
[[noreturn]] void ExecChild(char* const* argv, int errorPipe, const sigset_t& mask) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int sig : kChildDefaultSignals) ::sigaction(sig, &action, nullptr);
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  ::execvp(argv[0], argv);
  const int error = errno;
  ssize_t ignored = ::write(errorPipe, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

// The program's own signal actions while a child runs, put back when it goes.
// SIGINT and SIGQUIT from the terminal reach the whole foreground group; here
// they are the child's. Linux queues a blocked signal even when its action is
// to ignore it, so the ones that came are dropped before the actions return.
class WhileChildRuns {
 public:
  WhileChildRuns() {
    Set(SIGINT, SIG_IGN, &interrupt_);
    Set(SIGQUIT, SIG_IGN, &quit_);
    Set(SIGTSTP, SIG_DFL, &stop_);
  }
  ~WhileChildRuns() {
    sigset_t theChilds;
    sigemptyset(&theChilds);
    sigaddset(&theChilds, SIGINT);
    sigaddset(&theChilds, SIGQUIT);
    const timespec now{0, 0};
    for (;;) {
      const int got = ::sigtimedwait(&theChilds, nullptr, &now);
      if (got < 0 && errno != EINTR) break;
    }
    ::sigaction(SIGINT, &interrupt_, nullptr);
    ::sigaction(SIGQUIT, &quit_, nullptr);
    ::sigaction(SIGTSTP, &stop_, nullptr);
  }
  WhileChildRuns(const WhileChildRuns&) = delete;
  WhileChildRuns& operator=(const WhileChildRuns&) = delete;

 private:
  static void Set(int sig, void (*handler)(int), struct sigaction* saved) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, saved);
  }
  struct sigaction interrupt_ {}, quit_ {}, stop_ {};
};

// Sleeps until `fd` (may be -1) reports one of `events` or `timeoutNs` has
// passed (kNoTimeout: no limit); the poller's sleep when there is one.
short WaitOn(Poller* poller, int fd, short events, int64_t timeoutNs) {
  if (poller) {
    const int64_t now = poller->clock().NowNs();
    const int64_t deadline = timeoutNs < 0 || timeoutNs > std::numeric_limits<int64_t>::max() - now
                                 ? std::numeric_limits<int64_t>::max()
                                 : now + timeoutNs;
    return poller->Wait(fd, events, deadline);
  }
  pollfd p{fd, events, 0};
  const int ms = timeoutNs < 0 ? -1 : static_cast<int>((timeoutNs + 999'999) / 1'000'000);
  for (;;) {
    const int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 ? p.revents : 0;
  }
}

// A started child, watched through a pidfd where the kernel has them.
class Child {
 public:
  Child(pid_t pid, Poller* poller)
      : pid_(pid), poller_(poller), pidfd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
  ~Child() {
    if (pidfd_ >= 0) ::close(pidfd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // True once the child has ended, waiting up to `timeoutNs` (kNoTimeout: until it does).
  bool AwaitEnd(int64_t timeoutNs) {
    if (reaped_) return true;
    if (pidfd_ >= 0) return WaitOn(poller_, pidfd_, POLLIN, timeoutNs) != 0;
    int64_t left = timeoutNs;
    while (!Reap(WNOHANG)) {
      if (timeoutNs >= 0 && left <= 0) return false;
      const int64_t slice = timeoutNs < 0 || left > kNoPidfdSliceNs ? kNoPidfdSliceNs : left;
      WaitOn(poller_, -1, 0, slice);
      left -= slice;
    }
    return true;
  }

  // Waits for the end and returns the wait status; -1 with errno when there is none.
  int Status() {
    if (!reaped_) {
      AwaitEnd(kNoTimeout);
      if (!Reap(0)) return -1;
    }
    return status_;
  }

 private:
  bool Reap(int options) {
    pid_t got;
    do {
      got = ::waitpid(pid_, &status_, options);
    } while (got < 0 && errno == EINTR);
    reaped_ = got == pid_;
    return reaped_;
  }

  pid_t pid_;
  Poller* poller_;
  int pidfd_;
  bool reaped_ = false;
  int status_ = 0;
};

// For the life of the wait, the poller's signals as a child's wait sees them.
class PassOnSignals {
 public:
  PassOnSignals(Poller& poller, Child& child) : poller_(poller), saved_(poller.onSignal) {
    poller.onSignal = [this, &child](int sig) {
      switch (sig) {
        case SIGINT:
        case SIGQUIT:
          return;  // the child's
        case SIGTERM:
        case SIGHUP:
          if (passedOn_ != 0) return;
          passedOn_ = sig;
          ::kill(child.pid(), sig);
          child.AwaitEnd(kPassOnGraceNs);
          if (saved_) saved_(sig);  // the program's end, as for the signal at the prompt
          return;
        default:
          if (saved_) saved_(sig);
      }
    };
  }
  ~PassOnSignals() { poller_.onSignal = saved_; }
  PassOnSignals(const PassOnSignals&) = delete;
  PassOnSignals& operator=(const PassOnSignals&) = delete;

 private:
  Poller& poller_;
  std::function<void(int)> saved_;
  int passedOn_ = 0;
};

}  // namespace

int ExecProgramRunner::Run(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -EINVAL;
  // An argument holding a NUL byte would reach the program cut short at it:
  // some other command than the one asked for.
  for (const std::string& a : argv)
    if (a.find('\0') != std::string::npos) return -EINVAL;
  // Built before the fork: the child must not allocate.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  sigset_t childMask;
  if (poller_)
    childMask = poller_->MaskBefore();
  else
    sigemptyset(&childMask);

  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return -errno;
  WhileChildRuns actions;
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(errorPipe[0]);
    ::close(errorPipe[1]);
    return -error;
  }
  if (pid == 0) {
    ::close(errorPipe[0]);
    ExecChild(args.data(), errorPipe[1], childMask);
  }
  ::close(errorPipe[1]);

  Child child(pid, poller_);
  // While the program runs, the rig is still served to other station software.
  const Poller::MayServe serving(poller_);
  std::optional<PassOnSignals> passOn;
  if (poller_) passOn.emplace(*poller_, child);

  // The pipe closes at the exec, or brings its errno.
  int execError = 0;
  ssize_t got;
  do {
    WaitOn(poller_, errorPipe[0], POLLIN, kNoTimeout);
    got = ::read(errorPipe[0], &execError, sizeof execError);
  } while (got < 0 && (errno == EINTR || errno == EAGAIN));
  ::close(errorPipe[0]);

  const int status = child.Status();
  if (got == static_cast<ssize_t>(sizeof execError)) return -execError;
  if (status < 0) return -errno;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -ECHILD;
}

int RecordingProgramRunner::Run(const std::vector<std::string>& argv) {
  runs.push_back(argv);
  if (onRun) onRun();
  if (statuses.empty()) return status;
  const int next = statuses.front();
  statuses.pop_front();
  return next;
}

}  // namespace talvor
