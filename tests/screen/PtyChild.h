#pragma once
// Runs the ncurses backend on a real pseudo-terminal: a child process takes the
// pty as its terminal and steps through a script; after each step it stops at a
// mark and the test reads exactly the bytes that step sent to the terminal.
#include "base/Clock.h"
#include "screen/NcursesTerminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvor::pty {

// The program's Poller in miniature: poll() with a deadline.
inline NcursesTerminal::WaitFn PollWait(Clock& clock) {
  return [&clock](int fd, short events, int64_t deadlineNs) -> short {
    const int64_t left = deadlineNs - clock.NowNs();
    const int ms = left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left / 1'000'000 + 1, 1000));
    pollfd p{fd, events, 0};
    const int r = fd >= 0 ? ::poll(&p, 1, ms) : ::poll(nullptr, 0, ms);
    return r > 0 ? p.revents : 0;
  };
}

// The terminal a test child draws on: its pseudo-terminal; null when refused.
inline std::unique_ptr<NcursesTerminal> ChildTerminal(Clock& clock) {
  std::string why;
  return NcursesTerminal::Create(PollWait(clock), clock, &why);
}

// `stty -g` of the terminal on standard input: its whole mode in one line.
inline std::string TerminalMode() {
  FILE* f = popen("stty -g 2>/dev/null", "r");
  if (!f) return {};
  char buf[512] = {};
  const size_t n = fread(buf, 1, sizeof buf - 1, f);
  pclose(f);
  return std::string(buf, n);
}

// Child side: reports a mark (one byte) and waits until the test has read the output.
struct ChildLink {
  int toParent, fromParent;
  // ncurses catches SIGWINCH without SA_RESTART: a resize interrupts these calls.
  void Mark(char c) const {
    ssize_t n;
    while ((n = write(toParent, &c, 1)) < 0 && errno == EINTR) {
    }
    if (n != 1) _exit(90);
    char go;
    while ((n = read(fromParent, &go, 1)) < 0 && errno == EINTR) {
    }
    if (n != 1) _exit(91);
  }
  void Say(const std::string& text) const {
    for (char c : text) Mark(c);
  }
};

class PtyChild {
 public:
  PtyChild(int rows, int cols, const std::function<int(const ChildLink&)>& body,
           const char* term = "xterm-256color", const char* locale = "C.UTF-8") {
    signal(SIGPIPE, SIG_IGN);  // a child that died is a failed test, not a dead test program
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return;
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      close(up[0]);
      close(down[1]);
      signal(SIGHUP, SIG_IGN);  // as under nohup: a vanished terminal must be noticed by reading
      if (term)
        setenv("TERM", term, 1);
      else
        unsetenv("TERM");
      setenv("LC_ALL", locale, 1);
      unsetenv("ESCDELAY");
      _exit(body(ChildLink{up[1], down[0]}));
    }
    close(up[1]);
    close(down[0]);
    fromChild_ = up[0];
    toChild_ = down[1];
  }
  ~PtyChild() {
    if (master_ >= 0) close(master_);
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }

  // The bytes the terminal received up to the child's next mark; the mark in *mark.
  // False when the child ended (or stalled for five seconds) instead.
  bool Await(std::string* output, char* mark, int settleMs = 100) {
    output->clear();
    for (;;) {
      pollfd p[2] = {{master_, POLLIN, 0}, {fromChild_, POLLIN, 0}};
      if (::poll(p, 2, 5000) <= 0) return false;
      if (p[0].revents & POLLIN) ReadMaster(output);
      if (p[1].revents & (POLLIN | POLLHUP)) {
        if (read(fromChild_, mark, 1) != 1) return false;
        // What the child wrote before the mark may still be on its way through the pty.
        for (;;) {
          pollfd m{master_, POLLIN, 0};
          if (::poll(&m, 1, settleMs) <= 0 || !(m.revents & POLLIN)) break;
          if (!ReadMaster(output)) break;
        }
        return true;
      }
      if (p[0].revents & (POLLHUP | POLLERR) && !(p[0].revents & POLLIN)) return false;
    }
  }
  // Output up to the mark `expected`; `meanwhile` runs before the child goes on.
  std::string Step(char expected, const std::function<void()>& meanwhile = {}) {
    std::string out;
    char mark = 0;
    EXPECT_TRUE(Await(&out, &mark)) << "waiting for " << expected;
    EXPECT_EQ(mark, expected);
    if (meanwhile) meanwhile();
    Go();
    return out;
  }
  // What the child told with ChildLink::Say, up to its ";".
  std::string Said() {
    std::string text;
    for (;;) {
      std::string ignored;
      char c = 0;
      if (!Await(&ignored, &c, 0)) break;
      Go();
      if (c == ';') break;
      text += c;
    }
    return text;
  }
  void Go() {
    const char go = 'g';
    if (write(toChild_, &go, 1) != 1) ADD_FAILURE() << "child gone";
  }
  void Type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      ADD_FAILURE() << "cannot type";
  }
  void Resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void HangUp() {
    close(master_);
    master_ = -1;
  }
  // The child's exit code (its own verdict), -1 when it did not end normally.
  int Wait() {
    int status = 0;
    const time_t giveUp = time(nullptr) + 10;
    // Keep the pty drained so the child never blocks on output while ending.
    for (;;) {
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) break;
      if (time(nullptr) > giveUp) {
        ADD_FAILURE() << "child did not end";
        kill(pid_, SIGKILL);
      }
      std::string ignored;
      pollfd m{master_, POLLIN, 0};
      if (master_ >= 0 && ::poll(&m, 1, 20) > 0 && (m.revents & POLLIN))
        ReadMaster(&ignored);
      else
        usleep(20'000);
    }
    reaped_ = true;
    if (WIFSIGNALED(status)) ADD_FAILURE() << "child killed by signal " << WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  bool ReadMaster(std::string* out) {
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    out->append(buf, static_cast<size_t>(n));
    return true;
  }
  pid_t pid_ = -1;
  int master_ = -1, toChild_ = -1, fromChild_ = -1;
  bool reaped_ = false;
};

inline bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

}  // namespace talvor::pty
