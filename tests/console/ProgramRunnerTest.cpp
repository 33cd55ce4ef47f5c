// Starting programs: the fork/exec runner against real programs, and the
// recording one that stands in for it in tests.
#include "console/ProgramRunner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Poller.h"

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

// A poller with its signals installed, as the program has it; the test
// process gets its mask back at the end.
class WithPoller : public ::testing::Test {
 protected:
  WithPoller() {
    pthread_sigmask(SIG_SETMASK, nullptr, &saved_);
    sigemptyset(&usr1_);
    sigaddset(&usr1_, SIGUSR1);
  }
  ~WithPoller() override { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

  void Install() {
    ASSERT_TRUE(poller.InstallSignals());
    poller.onSignal = [this](int sig) { handled.push_back(sig); };
    runner.UsePoller(poller);
  }
  // Lets the poller read what is pending.
  void Settle() { poller.SleepUntil(clock.NowNs() + 50'000'000); }
  std::string TempDir() {
    char name[] = "/tmp/talvor-runner.XXXXXX";
    const char* made = mkdtemp(name);
    dir_ = made ? made : "/tmp";
    return dir_;
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  sigset_t saved_, usr1_;
  MonotonicClock clock;
  Poller poller{clock};
  ExecProgramRunner runner;
  std::vector<int> handled;
  std::string dir_;
};

TEST_F(WithPoller, TheChildStartsWithTheMaskFromBeforeThePollerBlockedItsSignals) {
  pthread_sigmask(SIG_BLOCK, &usr1_, nullptr);  // blocked by whoever started the program
  Install();
  int waits = 0;
  poller.beforeWait = [&waits] { ++waits; };
  // SIGUSR1 (10) alone: bit 9.
  // Read by grep itself: dash would clear the mask it was given.
  EXPECT_EQ(runner.Run({"grep", "-q", "^SigBlk:[[:space:]]*0*200$", "/proc/self/status"}), 0)
      << "the child's mask is not the one from before";
  EXPECT_GT(waits, 0) << "the wait sleeps in the poller";
}

// SIGINT (2), SIGQUIT (3) and SIGTSTP (20) as bits of the low word of a
// /proc status mask.
constexpr const char* kIntQuit = "6";
constexpr const char* kTstp = "80000";
std::string LowWord(const std::string& field, const std::string& pid) {
  return "0x$(sed -n 's/^" + field + ":[[:space:]]*//p' /proc/" + pid + "/status | cut -c9-)";
}

TEST_F(WithPoller, WhileTheChildRunsCtrlCAndQuitAreItsOwnAndCtrlZStopsBoth) {
  Install();
  struct sigaction tstp {};
  tstp.sa_handler = Catch;  // as ncurses catches it
  sigemptyset(&tstp.sa_mask);
  struct sigaction tstpBefore {};
  sigaction(SIGTSTP, &tstp, &tstpBefore);

  struct Case {
    std::string what, script;
    int result;
    std::vector<int> handled;
  } cases[] = {
      {"Ctrl-C and Ctrl-\\ to the whole group",
       "kill -INT $PPID; kill -QUIT $PPID; kill -INT $$", 128 + SIGINT, {}},
      {"a resize goes to the program's handler", "kill -WINCH $PPID; exit 4", 4, {SIGWINCH}},
      {"the program ignores SIGINT and SIGQUIT and has SIGTSTP at its default",
       "test $(( " + LowWord("SigIgn", "$PPID") + " & 0x" + kIntQuit + " )) -eq $(( 0x" + kIntQuit +
           " )) && test $(( " + LowWord("SigCgt", "$PPID") + " & 0x" + kTstp + " )) -eq 0",
       0, {}},
      {"the child ignores none of them",
       "test $(( " + LowWord("SigIgn", "self") + " & 0x8000" + kIntQuit + " )) -eq 0", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handled.clear();
    EXPECT_EQ(runner.Run(Sh(c.script)), c.result);
    Settle();
    EXPECT_EQ(handled, c.handled);
  }

  // Afterwards the program's own actions are back, and a SIGINT is its own again.
  struct sigaction now {};
  sigaction(SIGTSTP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, Catch);
  sigaction(SIGQUIT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  handled.clear();
  kill(getpid(), SIGINT);
  Settle();
  EXPECT_EQ(handled, std::vector<int>{SIGINT});
  sigaction(SIGTSTP, &tstpBefore, nullptr);
}

TEST_F(WithPoller, TermAndHangUpArePassedOnToTheChildThenReachTheHandler) {
  Install();
  const std::string dir = TempDir();
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const std::string marker = dir + "/got" + std::to_string(sig);
    std::vector<bool> childHadIt;
    poller.onSignal = [&](int s) {
      handled.push_back(s);
      childHadIt.push_back(access(marker.c_str(), F_OK) == 0);
    };
    handled.clear();
    EXPECT_EQ(runner.Run(Sh("trap 'touch " + marker + "; exit 42' TERM HUP; kill -" +
                            std::to_string(sig) + " $PPID; i=0; while [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done; exit 9")),
              42);
    EXPECT_EQ(handled, std::vector<int>{sig});
    EXPECT_EQ(childHadIt, std::vector<bool>{true}) << "the handler ran before the child had it";
  }
}

TEST_F(WithPoller, AChildThatIgnoresTermHoldsTheHandlerBackOnlyBriefly) {
  Install();
  const std::string done = TempDir() + "/done";
  std::vector<bool> childEnded;
  poller.onSignal = [&](int s) {
    handled.push_back(s);
    childEnded.push_back(access(done.c_str(), F_OK) == 0);
  };
  // The handler comes after the grace, long before the child ends; when it
  // returns (it ends the program in the program), the wait goes on.
  EXPECT_EQ(runner.Run(Sh("trap '' TERM; kill -TERM $PPID; sleep 3; touch " + done + "; exit 5")), 5);
  EXPECT_EQ(handled, std::vector<int>{SIGTERM});
  EXPECT_EQ(childEnded, std::vector<bool>{false});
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
