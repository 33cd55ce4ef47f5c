#pragma once
// Starting other programs (SHELL, DIR): one interface over an argument vector,
// so that tests can see what would run without running it.
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace talvor {

class Poller;

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs argv[0] (looked up in PATH when it holds no "/") with the arguments
  // that follow and waits for it to end. Returns its exit status (0-255),
  // 128 + the signal number when a signal ended it (as a shell reports it),
  // or a negative errno when it could not be started (fork or exec failed).
  virtual int Run(const std::vector<std::string>& argv) = 0;
};

// fork and execvp, on the terminal the program has. The child gets the default
// action for the signals the program handles or ignores, so that Ctrl-C, a
// broken pipe, a hang-up or Ctrl-Z act on it as they would in a shell, and the
// signal mask the program started with (empty without a poller).
//
// While the child runs the program waits and does nothing else:
// - SIGINT and SIGQUIT are the child's (Ctrl-C and Ctrl-\ reach the whole
//   foreground group); the program ignores them, and what arrived is dropped
//   before the poller reads signals again;
// - SIGTSTP is at its default, so that Ctrl-Z stops the program with its
//   child instead of a handler taking the terminal back under the child;
// - with a poller, the wait sleeps in it: SIGWINCH goes to its handler as
//   ever; SIGTERM or SIGHUP is passed on to the child, and once the child has
//   ended, or after a second at most, the poller's handler gets it too (the
//   exit chain, which unkeys a transmitting rig).
class ExecProgramRunner final : public ProgramRunner {
 public:
  // Waits through `poller` from now on, and starts children with the mask it
  // found. Without one the wait is a plain poll() and signals are left alone.
  void UsePoller(Poller& poller) { poller_ = &poller; }
  int Run(const std::vector<std::string>& argv) override;

 private:
  Poller* poller_ = nullptr;
};

// Records what would run and answers with the statuses a test scripts.
class RecordingProgramRunner final : public ProgramRunner {
 public:
  int Run(const std::vector<std::string>& argv) override;

  // Every argument vector handed to Run, in order.
  std::vector<std::vector<std::string>> runs;
  // Statuses the next runs return, one each; `status` once they are used up.
  std::deque<int> statuses;
  int status = 0;
  // Called while a run "runs", after it was recorded: a test looks at the
  // terminal as the program would find it.
  std::function<void()> onRun;
};

}  // namespace talvor
