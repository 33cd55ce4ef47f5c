#include "console/ProgramRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace talvor {
namespace {

// Blocked by the poller (read through its signalfd) or handled at start-up;
// a handled signal is reset by exec anyway, an ignored one would stay ignored.
constexpr int kChildDefaultSignals[] = {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGWINCH};

// In the child between fork and exec: only async-signal-safe calls. The errno
// of a failed exec goes back through a pipe that a successful exec closes.
[[noreturn]] void ExecChild(char* const* argv, int errorPipe) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int sig : kChildDefaultSignals) ::sigaction(sig, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execvp(argv[0], argv);
  const int error = errno;
  ssize_t ignored = ::write(errorPipe, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

int ExecProgramRunner::Run(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -EINVAL;
  // Built before the fork: the child must not allocate.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return -errno;
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(errorPipe[0]);
    ::close(errorPipe[1]);
    return -error;
  }
  if (pid == 0) {
    ::close(errorPipe[0]);
    ExecChild(args.data(), errorPipe[1]);
  }
  ::close(errorPipe[1]);

  int execError = 0;
  ssize_t got;
  do {
    got = ::read(errorPipe[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  ::close(errorPipe[0]);

  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof execError)) return -execError;
  if (waited < 0) return -errno;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -ECHILD;
}

int RecordingProgramRunner::Run(const std::vector<std::string>& argv) {
  runs.push_back(argv);
  if (statuses.empty()) return status;
  const int next = statuses.front();
  statuses.pop_front();
  return next;
}

}  // namespace talvor
