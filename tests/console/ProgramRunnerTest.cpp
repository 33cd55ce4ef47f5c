// Starting programs: the fork/exec runner against real programs, and the
// recording one that stands in for it in tests.
#include "console/ProgramRunner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <string>
#include <vector>

namespace talvor {
namespace {

// Blocks the signals the poller blocks, for the length of a test.
class BlockedSignals {
 public:
  BlockedSignals() {
    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGWINCH}) sigaddset(&mask, sig);
    pthread_sigmask(SIG_BLOCK, &mask, &saved_);
  }
  ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

// One disposition for a signal while it lives.
class Disposition {
 public:
  Disposition(int sig, void (*handler)(int)) : sig_(sig) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &saved_);
  }
  ~Disposition() { sigaction(sig_, &saved_, nullptr); }

 private:
  int sig_;
  struct sigaction saved_ {};
};

volatile sig_atomic_t caught = 0;
void Catch(int) { caught = caught + 1; }

std::vector<std::string> Sh(const std::string& script) { return {"sh", "-c", script}; }

TEST(ExecProgramRunnerTest, ExitStatusesAndProgramsThatCannotStart) {
  ExecProgramRunner runner;
  struct Case {
    std::vector<std::string> argv;
    int result;
  } cases[] = {
      {{"/bin/true"}, 0},
      {{"/bin/false"}, 1},
      {{"true"}, 0},  // looked up in PATH
      {Sh("exit 7"), 7},
      {Sh("exit 255"), 255},
      {{"sh", "-c", "test \"$1\" = 'two words'", "sh", "two words"}, 0},  // arguments arrive unsplit
      {{"/nonexistent/talvor-no-such-program"}, -ENOENT},
      {{"talvor-no-such-program-in-path"}, -ENOENT},
      {{"/tmp"}, -EACCES},  // a directory is no program
      {{}, -EINVAL},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.argv) shown += a + " ";
    EXPECT_EQ(runner.Run(c.argv), c.result) << shown;
  }
}

TEST(ExecProgramRunnerTest, TheChildGetsAnEmptySignalMaskAndDefaultActions) {
  BlockedSignals blocked;
  // An ignored signal would stay ignored through exec, a blocked one blocked.
  Disposition pipeIgnored(SIGPIPE, SIG_IGN);
  Disposition hupIgnored(SIGHUP, SIG_IGN);
  Disposition winchIgnored(SIGWINCH, SIG_IGN);
  ExecProgramRunner runner;
  // Each signal the child sends itself must end it, although the parent blocks
  // or ignores that signal.
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
    EXPECT_EQ(runner.Run(Sh("kill -" + std::to_string(sig) + " $$; exit 3")), 128 + sig) << sig;
  }
  EXPECT_EQ(runner.Run(Sh("grep -q '^SigBlk:[[:space:]]*0*$' /proc/self/status")), 0)
      << "the child's mask is not empty";
  // Of the signals ignored here, none is ignored there. (Others may be: the
  // child inherits whatever the test was started with.)
  unsigned long ours = 0;
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGWINCH}) ours |= 1ul << (sig - 1);
  EXPECT_EQ(runner.Run(Sh("ign=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status); "
                          "test $(( 0x${ign#????????} & " + std::to_string(ours) + " )) -eq 0")),
            0)
      << "the child ignores a signal the program ignores";

  // The parent's own settings are left as they were.
  sigset_t now;
  pthread_sigmask(SIG_SETMASK, nullptr, &now);
  EXPECT_TRUE(sigismember(&now, SIGTERM));
  struct sigaction pipeNow {};
  sigaction(SIGPIPE, nullptr, &pipeNow);
  EXPECT_EQ(pipeNow.sa_handler, SIG_IGN);
}

TEST(ExecProgramRunnerTest, ASignalToTheParentDoesNotCutTheWaitShort) {
  // A handler without SA_RESTART makes the parent's read and waitpid fail with EINTR.
  Disposition usr1(SIGUSR1, Catch);
  caught = 0;
  ExecProgramRunner runner;
  EXPECT_EQ(runner.Run(Sh("kill -USR1 $PPID; sleep 0.1; kill -USR1 $PPID; exit 5")), 5);
  EXPECT_GE(caught, 1);  // two that come close together may arrive as one
}

TEST(RecordingProgramRunnerTest, RecordsEveryRunAndAnswersAsScripted) {
  RecordingProgramRunner runner;
  runner.statuses = {3, -ENOENT};
  runner.status = 9;
  EXPECT_EQ(runner.Run({"/bin/sh", "-c", "DIR *.MEM"}), 3);
  EXPECT_EQ(runner.Run({"ls"}), -ENOENT);
  EXPECT_EQ(runner.Run({"ls", "-l"}), 9);
  EXPECT_EQ(runner.Run({"ls", "-l"}), 9);
  EXPECT_EQ(runner.runs, (std::vector<std::vector<std::string>>{
                             {"/bin/sh", "-c", "DIR *.MEM"}, {"ls"}, {"ls", "-l"}, {"ls", "-l"}}));
}

}  // namespace
}  // namespace talvor
