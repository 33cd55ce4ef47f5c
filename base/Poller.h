#pragma once
// The one place the program sleeps. Every wait (keyboard, port, pauses) goes through
// Wait(), which first lets the screen catch up, then blocks in poll() on the
// caller's descriptor and the signal descriptor until data or the deadline.
#include <signal.h>

#include <cstdint>
#include <functional>

#include "base/Clock.h"

namespace talvor {

class Poller {
 public:
  explicit Poller(Clock& clock);
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  // Blocks SIGTERM, SIGHUP, SIGINT and SIGWINCH and receives them through a
  // signalfd that every Wait() watches. Returns false when that fails.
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

 private:
  Clock& clock_;
  int signalFd_ = -1;
  bool endWait_ = false;
  sigset_t maskBefore_{};
  bool maskSaved_ = false;
};

}  // namespace talvor
