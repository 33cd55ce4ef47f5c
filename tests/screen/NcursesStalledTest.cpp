// A terminal that stops taking output (its "stop output", a hung window, a
// stalled connection): the program goes on, the queue stays bounded, and the
// terminal shows the model once it takes again.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Poller.h"
#include "screen/NcursesTerminal.h"
#include "screen/Primitives.h"
#include "screen/PtyChild.h"
#include "support/ScreenText.h"

namespace talvor {
namespace {

using pty::ChildLink;
using pty::PtyChild;

// The n-th state of a busy screen: every row changes with n, and a few rows
// are redrawn whole, in colours, as a panel's refresh does.
void DrawState(TextScreen& s, int n) {
  for (int row = 1; row <= 25; ++row) {
    char text[81];
    std::snprintf(text, sizeof text, "row %02d update %06d %s", row, n,
                  std::string(static_cast<size_t>((n + row) % 50), static_cast<char>('a' + (n + row) % 26)).c_str());
    std::string line(text);
    line.resize(79, '.');
    s.Put(1, row, line, static_cast<uint8_t>(0x10 * ((n + row) % 8) + 0x0F));
  }
  s.GotoXY(13, 20);
}

// The program's loop in miniature: the real Poller, which presents the model
// before every sleep and writes the terminal's queue when it has room.
struct Loop {
  MonotonicClock clock;
  Poller poller{clock};
  TextScreen screen;
  std::unique_ptr<NcursesTerminal> terminal;
  int signals = 0;
  bool Start() {
    if (!poller.InstallSignals()) return false;
    poller.onSignal = [this](int sig) {
      if (sig == SIGTERM) ++signals;
    };
    std::string why;
    terminal = NcursesTerminal::Create(
        [this](int fd, short events, int64_t deadline) { return poller.Wait(fd, events, deadline); },
        clock, &why);
    if (!terminal) return false;
    poller.beforeWait = [this] { terminal->Present(screen); };
    poller.WatchOutput(terminal.get());
    return true;
  }
  // Waits until the queue has been empty through a wait: all is out.
  bool WaitUntilOut(int64_t mostNs) {
    const int64_t giveUp = clock.NowNs() + mostNs;
    while (clock.NowNs() < giveUp) {
      const bool empty = terminal->QueuedOutput() == 0;
      poller.SleepUntil(clock.NowNs() + 20'000'000);
      if (empty && terminal->QueuedOutput() == 0) return true;
    }
    return false;
  }
};

// What a terminal shows after receiving `bytes`: a tmux pane fed with them,
// its rows as text without trailing blanks. Empty when tmux cannot run.
std::vector<std::string> Shown(const std::string& bytes, int rows) {
  char dir[] = "/tmp/talvor-stall-XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string file = std::string(dir) + "/out";
  std::ofstream(file, std::ios::binary) << bytes;
  const std::string tmux = "tmux -L talvor-stall-" + std::to_string(getpid()) + " -f /dev/null ";
  const std::string start = tmux + "new-session -d -x 80 -y " + std::to_string(rows) + " 'cat " + file +
                            "; touch " + dir + "/done; exec sleep 30' 2>/dev/null";
  std::vector<std::string> shown;
  if (std::system(start.c_str()) == 0) {
    for (int i = 0; i < 200 && access((std::string(dir) + "/done").c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (FILE* p = popen((tmux + "capture-pane -p").c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, p)) {
        std::string text(line);
        text.erase(text.find_last_not_of(" \n") + 1);
        shown.push_back(text);
      }
      pclose(p);
    }
  }
  std::system((tmux + "kill-server 2>/dev/null").c_str());
  std::remove(file.c_str());
  std::remove((std::string(dir) + "/done").c_str());
  rmdir(dir);
  while (!shown.empty() && shown.back().empty()) shown.pop_back();
  return shown;
}

constexpr int kUpdates = 3000;

TEST(NcursesStalledTest, TheProgramGoesOnWhileTheTerminalTakesNothingAndCatchesUpAfter) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    Loop loop;
    if (!loop.Start()) return 2;
    DrawState(loop.screen, 0);
    loop.poller.SleepUntil(loop.clock.NowNs() + 1'000'000);
    link.Mark('A');
    // The terminal's own "stop output": it takes nothing from here on.
    tcflow(STDOUT_FILENO, TCOOFF);
    int64_t longestNs = 0, latestNs = 0;
    for (int n = 1; n <= kUpdates; ++n) {
      DrawState(loop.screen, n);
      if (n == kUpdates / 2) kill(getpid(), SIGTERM);
      const int64_t began = loop.clock.NowNs();
      const int64_t deadline = began + (n % 100 == 0 ? 20'000'000 : 0);
      loop.poller.SleepUntil(deadline);
      const int64_t now = loop.clock.NowNs();
      longestNs = std::max(longestNs, now - began);
      latestNs = std::max(latestNs, now - deadline);
    }
    const size_t queuedStopped = loop.terminal->MostQueuedOutput();
    link.Mark('B');
    tcflow(STDOUT_FILENO, TCOON);
    const bool out = loop.WaitUntilOut(5'000'000'000);
    link.Mark('C');
    link.Say(std::to_string(longestNs / 1'000'000) + " " + std::to_string(latestNs / 1'000'000) + " " +
             std::to_string(loop.signals) + " " + std::to_string(queuedStopped) + " " +
             std::to_string(loop.terminal->MostQueuedOutput()) + " " + (out ? "out" : "held") + ";");
    loop.terminal->Restore();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  const std::string first = child.Step('A');
  EXPECT_TRUE(pty::Contains(first, "update 000000"));
  EXPECT_EQ(child.Step('B'), "") << "a stopped terminal takes nothing";
  const std::string after = child.Step('C');
  const std::string said = child.Said();
  long longestMs = -1, latestMs = -1, signals = -1;
  size_t queuedStopped = 0, mostQueued = 0;
  char out[8] = {};
  ASSERT_EQ(std::sscanf(said.c_str(), "%ld %ld %ld %zu %zu %7s", &longestMs, &latestMs, &signals,
                        &queuedStopped, &mostQueued, out),
            6)
      << said;
  EXPECT_LT(longestMs, 500) << "an update or a wait held up by the stopped terminal";
  EXPECT_LT(latestMs, 200) << "a wait that ended long after its deadline";
  EXPECT_EQ(signals, 1) << "the signal is taken while the terminal is stopped";
  // One update at most waits for the terminal, however many the model went
  // through: a whole screen of 25 rows in colours is well under 16 KiB.
  EXPECT_GT(queuedStopped, 0u);
  EXPECT_LT(queuedStopped, 16u * 1024) << "the queue grew with the updates";
  EXPECT_LE(mostQueued, NcursesTerminal::kOutputLimit);
  EXPECT_STREQ(out, "out") << "the queue went out once the terminal took again";
  EXPECT_LT(after.size(), 3u * 16 * 1024) << "only the last state is sent, not every update";

  TextScreen expected;
  DrawState(expected, kUpdates);
  const std::vector<std::string> shown = Shown(first + after, 25);
  if (shown.empty()) GTEST_SKIP() << "no tmux to show the terminal's bytes";
  EXPECT_EQ(shown, test::RowsOf(expected)) << "the terminal shows the model after it took again";
  EXPECT_EQ(child.Wait(), 0);
}

// Handing the terminal back (at the end, or to SHELL) waits a bounded time for
// a terminal that takes nothing, and the plain write that follows at the end
// (the last words) fails at once instead of holding the program.
TEST(NcursesStalledTest, RestoringAStoppedTerminalGivesUpAfterAShortWait) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    const std::string modeBefore = pty::TerminalMode();
    Loop loop;
    if (!loop.Start()) return 2;
    DrawState(loop.screen, 0);
    loop.poller.SleepUntil(loop.clock.NowNs() + 1'000'000);
    link.Mark('A');
    tcflow(STDOUT_FILENO, TCOOFF);
    DrawState(loop.screen, 1);
    loop.poller.SleepUntil(loop.clock.NowNs());
    const int64_t began = loop.clock.NowNs();
    loop.terminal->Restore();
    const int64_t restoreMs = (loop.clock.NowNs() - began) / 1'000'000;
    const ssize_t lastWords = ::write(STDOUT_FILENO, "bye\r\n", 5);
    const int64_t writtenMs = (loop.clock.NowNs() - began) / 1'000'000;
    const bool modeBack = pty::TerminalMode() == modeBefore;
    tcflow(STDOUT_FILENO, TCOON);
    link.Mark('B');
    link.Say(std::to_string(restoreMs) + " " + std::to_string(writtenMs) + " " +
             std::to_string(lastWords) + " " + (modeBack ? "mode" : "other") + ";");
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.Step('A');
  child.Step('B');
  const std::string said = child.Said();
  long restoreMs = -1, writtenMs = -1, lastWords = 0;
  char mode[8] = {};
  ASSERT_EQ(std::sscanf(said.c_str(), "%ld %ld %ld %7s", &restoreMs, &writtenMs, &lastWords, mode), 4) << said;
  EXPECT_GE(restoreMs, 500) << "given up before the terminal had a chance";
  EXPECT_LT(restoreMs, 3000) << "Restore waited too long for a stopped terminal";
  EXPECT_LT(writtenMs - restoreMs, 200) << "the write after Restore was held";
  EXPECT_LE(lastWords, 0) << "a stopped terminal took the last words";
  EXPECT_STREQ(mode, "mode") << "the terminal's mode after Restore differs from before";
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace talvor
