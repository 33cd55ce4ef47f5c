#pragma once
// Starting other programs (SHELL, DIR): one interface over an argument vector,
// so that tests can see what would run without running it.
#include <deque>
#include <string>
#include <vector>

namespace talvor {

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs argv[0] (looked up in PATH when it holds no "/") with the arguments
  // that follow and waits for it to end. Returns its exit status (0-255),
  // 128 + the signal number when a signal ended it (as a shell reports it),
  // or a negative errno when it could not be started.
  virtual int Run(const std::vector<std::string>& argv) = 0;
};

// fork and execvp. The child gets an empty signal mask and the default action
// for the signals the program itself blocks or handles, so that Ctrl-C, a
// broken pipe or a hang-up act on it as they would in a shell.
class ExecProgramRunner final : public ProgramRunner {
 public:
  int Run(const std::vector<std::string>& argv) override;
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
};

}  // namespace talvor
