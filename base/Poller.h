#pragma once
// The one place the program sleeps. Every wait (keyboard, port, pauses) goes through
// Wait(), which first lets the screen catch up, then blocks in ppoll() on the
// caller's descriptor and the signal descriptor until data or the deadline.
#include <signal.h>

#include <poll.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "base/Clock.h"

namespace talvor {

// A party besides the waiting caller whose descriptors a wait may watch and
// serve (the rig server's socket and its clients). It is served only inside
// the waits that allow it (`Poller::MayServe`) and never from inside its own
// service, so that nothing it does lands between a command and its answer.
// Its work comes in two kinds: what its descriptors report (Ready), and
// requests taken in and waiting for their turn (Pending, ServeOne), of which
// a wait serves one at a time and looks at its caller's descriptor between
// two, so that a key typed meanwhile never waits for more than one.
class PollWatcher {
 public:
  static constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();
  virtual ~PollWatcher() = default;
  // Appends the descriptors to watch now, with their events.
  virtual void Collect(std::vector<pollfd>& fds) = 0;
  // The descriptors it collected, in the same order, with their revents;
  // also called with none ready once DeadlineNs has passed.
  virtual void Ready(const std::vector<pollfd>& fds) = 0;
  // The clock time by which it must be looked at even when none of its
  // descriptors is ready (a time-out of its own).
  virtual int64_t DeadlineNs() { return kNoDeadline; }
  // Whether a request waits for its turn: the wait then does not sleep.
  virtual bool Pending() { return false; }
  // Serves the next waiting request, taking its parties in turn.
  virtual void ServeOne() {}
  // Serves one waiting request of each party that has one.
  virtual void ServeTurn() {}
};

// A descriptor with output queued for it (the terminal's). Every wait also
// watches it while something waits there and lets it write on when it takes
// more; writing there never waits, so any wait may do it, a service's too.
class PollOutput {
 public:
  virtual ~PollOutput() = default;
  // The descriptor to watch for room now; -1 while nothing is queued.
  virtual int WaitingFd() = 0;
  // It reported room (or an error, in `revents`).
  virtual void Writable(short revents) = 0;
};

class Poller {
 public:
  explicit Poller(Clock& clock);
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  // Blocks SIGWINCH and every signal from outside whose default would end the
  // process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
  // SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT and the real-time
  // signals) and receives them through a signalfd that every Wait() watches.
  // Returns false when that fails.
  bool InstallSignals();
  // The signal mask the process had before InstallSignals blocked its own
  // signals: programs started from here begin with it. Empty until then.
  const sigset_t& MaskBefore() const { return maskBefore_; }

  // Called before every sleep (the screen sends its pending difference).
  std::function<void()> beforeWait;
  // Called on the main thread for every signal received during a wait.
  std::function<void(int signal)> onSignal;

  // Waits until `fd` (may be -1) reports one of `events` or `deadlineNs` passes.
  // Returns the fd's revents, or 0 at the deadline. Signals are dispatched and
  // the wait goes on until its deadline.
  short Wait(int fd, short events, int64_t deadlineNs);
  // Sleeps until the deadline (signals still dispatched).
  void SleepUntil(int64_t deadlineNs) { Wait(-1, 0, deadlineNs); }
  // Called from onSignal: the wait in progress returns 0 once the signals at
  // hand are dispatched, without waiting for its deadline (a prompt that must
  // look at a resized terminal at once).
  void EndWait() { endWait_ = true; }

  Clock& clock() { return clock_; }

  // The watcher that waits may serve; null for none.
  void Watch(PollWatcher* watcher) { watcher_ = watcher; }
  // Raised for its lifetime by a wait in which the watcher may be served (a
  // wait for a key, a child's run). `poller` may be null.
  class MayServe {
   public:
    explicit MayServe(Poller* poller) : poller_(poller) {
      if (poller_) ++poller_->mayServe_;
    }
    ~MayServe() {
      if (poller_) --poller_->mayServe_;
    }
    MayServe(const MayServe&) = delete;
    MayServe& operator=(const MayServe&) = delete;

   private:
    Poller* poller_;
  };
  // The output every wait keeps going; null for none.
  void WatchOutput(PollOutput* output) { output_ = output; }
  // Serves what the watcher has ready without waiting, between the steps of
  // a long operation that only looks at the keyboard: one turn of its waiting
  // requests. Nothing while serving.
  void ServeNow();
  // True while the watcher is being served.
  bool Serving() const { return serving_; }

 private:
  // Hands the watcher's part of `fds` (from `first` on) to it, under the guard.
  void ServeReady(std::vector<pollfd>& fds, std::size_t first);
  // Runs one of the watcher's services under the guard.
  void RunGuarded(void (PollWatcher::*service)());

  PollWatcher* watcher_ = nullptr;
  PollOutput* output_ = nullptr;
  int mayServe_ = 0;
  bool serving_ = false;
  Clock& clock_;
  int signalFd_ = -1;
  bool endWait_ = false;
  sigset_t maskBefore_{};
  bool maskSaved_ = false;
};

}  // namespace talvor
