// The fixtures end every process they started, whatever happens: a program
// that leaves a child behind, a pane whose processes ignore the hang-up, a
// test program that dies without its destructors.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

namespace fs = std::filesystem;

class Harness : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/talvor-harness.XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The pid a shell wrote into `name`, once it is there; -1 after a few seconds.
  pid_t PidIn(const std::string& name) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(dir + "/" + name);
      pid_t pid = -1;
      if (in >> pid) return pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  static pid_t GroupOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    char state = 0;
    pid_t ppid = 0, group = -1;
    fields >> state >> ppid >> group;
    return group;
  }
  // A pane that writes its shell's pid and those of two sleeps, all deaf to
  // the hang-up; the second sleep in a process group of its own (job control
  // is on in a shell with a terminal).
  std::string DeafPane() const {
    const std::string d = "'" + dir + "'";
    return "trap '' HUP; sleep 300 & echo $! > " + d + "/same.tmp; mv " + d + "/same.tmp " + d +
           "/same; set -m; sleep 300 & echo $! > " + d + "/other.tmp; mv " + d + "/other.tmp " + d +
           "/other; echo $$ > " + d + "/shell; wait";
  }

  std::string dir;
};

TEST_F(Harness, RunProcessLeavesNothingOfItsProgramRunning) {
  const RunResult r = RunProcess({"/bin/sh", "-c", "trap '' HUP; sleep 300 >/dev/null 2>&1 & echo $!"});
  ASSERT_EQ(r.status, 0) << r.out;
  const pid_t left = static_cast<pid_t>(std::stol(r.out));
  EXPECT_FALSE(ProcessRunning(left)) << "the sleep the shell left behind is gone when RunProcess returns";
}

TEST_F(Harness, TmuxEndsEveryProcessOfItsPaneEvenThoseDeafToTheHangUp) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  std::vector<pid_t> started;
  pid_t server = -1;
  {
    Tmux tmux(DeafPane(), {});
    server = tmux.ServerPid();
    for (const char* name : {"shell", "same", "other"}) started.push_back(PidIn(name));
    ASSERT_EQ(started[0], tmux.PaneSession());
    for (pid_t pid : started) ASSERT_TRUE(ProcessRunning(pid)) << pid;
    ASSERT_TRUE(ProcessRunning(server));
    EXPECT_EQ(GroupOf(started[1]), tmux.PaneSession());
    EXPECT_NE(GroupOf(started[2]), tmux.PaneSession()) << "a group of its own, in the pane's session";
  }
  for (pid_t pid : started) EXPECT_FALSE(ProcessRunning(pid)) << pid;
  EXPECT_FALSE(ProcessRunning(server));
}

TEST_F(Harness, ATestProgramThatDiesLeavesNoPaneBehind) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A test program in miniature that is killed in the middle of its test.
    Tmux tmux(DeafPane(), {});
    std::ofstream(dir + "/server") << tmux.ServerPid();
    if (PidIn("other") < 0) _exit(3);
    raise(SIGKILL);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  std::vector<pid_t> started;
  for (const char* name : {"shell", "same", "other", "server"}) started.push_back(PidIn(name));
  for (pid_t pid : started) ASSERT_GT(pid, 1);
  EXPECT_TRUE(WaitUntilEnded(started, std::chrono::seconds(5)));
  for (pid_t pid : started) EXPECT_FALSE(ProcessRunning(pid)) << pid;
}

}  // namespace
}  // namespace talvor::e2e
