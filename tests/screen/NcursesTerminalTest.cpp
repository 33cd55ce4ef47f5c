// The ncurses backend on a real pseudo-terminal: a child process takes the pty
// as its terminal and steps through a script; after each step it stops at a
// mark and the test reads exactly the bytes that step sent to the terminal.
#include "screen/NcursesTerminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "screen/Primitives.h"

namespace talvor {
namespace {

class SteadyClock final : public Clock {
 public:
  int64_t NowNs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
  }
};

// The program's Poller in miniature: poll() with a deadline.
NcursesTerminal::WaitFn PollWait(Clock& clock) {
  return [&clock](int fd, short events, int64_t deadlineNs) -> short {
    const int64_t left = deadlineNs - clock.NowNs();
    const int ms = left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left / 1'000'000 + 1, 1000));
    pollfd p{fd, events, 0};
    const int r = fd >= 0 ? ::poll(&p, 1, ms) : ::poll(nullptr, 0, ms);
    return r > 0 ? p.revents : 0;
  };
}

// `stty -g` of the terminal on standard input: its whole mode in one line.
std::string TerminalMode() {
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
  // Output up to the mark `expected`, then lets the child go on.
  std::string Step(char expected) {
    std::string out;
    char mark = 0;
    EXPECT_TRUE(Await(&out, &mark)) << "waiting for " << expected;
    EXPECT_EQ(mark, expected);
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

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(NcursesTerminalTest, SendsOnlyTheDifferenceAndRestoresTheTerminal) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    SteadyClock clock;
    const std::string modeBefore = TerminalMode();
    std::string why;
    auto t = NcursesTerminal::Create(PollWait(clock), clock, &why);
    if (!t) return 2;
    TextScreen s;
    WriteAt(s, 1, 1, 14, 1, "TALVOR");
    DrawBox(s, 10, 3, 30, 6, 7, 0, kStyleDouble);
    s.Put(1, 8, "\x03|\x84", 0x07);
    s.Put(80, 25, "Z", 0x07);  // the bottom-right cell must not scroll the screen away
    t->Present(s);
    link.Mark('A');
    t->Present(s);  // unchanged
    link.Mark('B');
    s.Put(40, 10, "Q", 0x1E);
    t->Present(s);
    link.Mark('C');
    t->Repaint(s);
    link.Mark('D');
    t->Restore();
    t->Restore();  // a second time does nothing
    link.Mark('E');
    return TerminalMode() == modeBefore && !modeBefore.empty() ? 0 : 3;
  });
  ASSERT_TRUE(child.Started());
  const std::string first = child.Step('A');
  EXPECT_TRUE(Contains(first, "TALVOR"));
  EXPECT_TRUE(Contains(first, "\xe2\x95\x94")) << "double top-left corner as U+2554";
  EXPECT_TRUE(Contains(first, "\xe2\x95\x90")) << "double horizontal as U+2550";
  EXPECT_TRUE(Contains(first, "\xe2\x99\xa5|\xc3\xa4")) << "heart and umlaut as Unicode";
  EXPECT_TRUE(Contains(first, "Z"));
  EXPECT_EQ(first.find('\x03'), std::string::npos) << "no control character is sent";
  EXPECT_TRUE(Contains(first, "\x1b[?1049h")) << "the alternate screen is taken";

  EXPECT_EQ(child.Step('B'), "") << "an unchanged model costs no output";

  const std::string changed = child.Step('C');
  EXPECT_TRUE(Contains(changed, "Q"));
  EXPECT_FALSE(Contains(changed, "TALVOR"));
  EXPECT_LT(changed.size(), 64u) << testing::PrintToString(changed);

  const std::string repainted = child.Step('D');
  EXPECT_TRUE(Contains(repainted, "TALVOR")) << "Repaint draws everything anew";
  EXPECT_TRUE(Contains(repainted, "Q"));

  const std::string restored = child.Step('E');
  EXPECT_TRUE(Contains(restored, "\x1b[?1049l")) << "the screen the terminal had comes back";
  EXPECT_EQ(child.Wait(), 0) << "the terminal's mode after Restore differs from before";
}

TEST(NcursesTerminalTest, ScrollingTheCommandAreaIsSentAsAScroll) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    SteadyClock clock;
    std::string why;
    auto t = NcursesTerminal::Create(PollWait(clock), clock, &why);
    if (!t) return 2;
    TextScreen s;
    for (int r = 1; r <= 25; ++r) s.Put(1, r, std::string(79, static_cast<char>('a' + r % 26)), 0x07);
    s.Window(1, 20, 80, 25);
    s.GotoXY(1, 6);
    t->Present(s);
    link.Mark('A');
    s.WriteLn();
    s.Write("new line");
    t->Present(s);
    link.Mark('B');
    t->Restore();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.Step('A');
  const std::string scrolled = child.Step('B');
  EXPECT_TRUE(Contains(scrolled, "new line"));
  // Five moved rows of 79 letters each would be about 400 bytes if redrawn.
  EXPECT_LT(scrolled.size(), 120u) << testing::PrintToString(scrolled);
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesTerminalTest, ATerminalTooSmallShowsANoticeUntilItGrows) {
  PtyChild child(24, 80, [](const ChildLink& link) {
    SteadyClock clock;
    std::string why;
    auto t = NcursesTerminal::Create(PollWait(clock), clock, &why);
    if (!t) return 2;
    TextScreen s;
    WriteAt(s, 1, 1, 7, 0, "PICTURE");
    t->Present(s);
    link.Mark('A');
    s.Put(1, 2, "more", 0x07);  // the model goes on underneath
    t->Present(s);
    link.Mark('B');  // the test makes the terminal 80x25 now
    t->HandleResize();
    link.Mark('C');
    t->Present(s);
    link.Mark('D');
    t->Restore();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  const std::string notice = child.Step('A');
  EXPECT_TRUE(Contains(notice, "TALVOR needs 80x25, this terminal is 80x24"));
  EXPECT_FALSE(Contains(notice, "PICTURE"));
  EXPECT_EQ(child.Step('B'), "");
  child.Resize(25, 80);
  const std::string picture = child.Step('C');
  EXPECT_TRUE(Contains(picture, "PICTURE"));
  EXPECT_TRUE(Contains(picture, "more"));
  EXPECT_EQ(child.Step('D'), "");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesTerminalTest, MonochromeAndAsciiOutsideUtf8) {
  PtyChild child(
      25, 80,
      [](const ChildLink& link) {
        SteadyClock clock;
        std::string why;
        auto t = NcursesTerminal::Create(PollWait(clock), clock, &why);
        if (!t || t->Utf8()) return 2;
        TextScreen s;
        s.Put(1, 1, "\x84x\xC9\xCD", 0x07);
        t->Present(s);
        link.Mark('A');
        t->Restore();
        return 0;
      },
      "xterm-256color", "C");
  ASSERT_TRUE(child.Started());
  const std::string out = child.Step('A');
  EXPECT_TRUE(Contains(out, "ax")) << "the umlaut as its nearest ASCII letter";
  EXPECT_FALSE(Contains(out, "\xe2\x95")) << "no UTF-8 in the C locale";
  EXPECT_TRUE(Contains(out, "\x1b(0")) << "the line-drawing set is used for the frame";
  EXPECT_TRUE(Contains(out, "lq")) << "top-left corner and horizontal line";
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesTerminalTest, KeysAreDecodedFromTheTerminal) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    SteadyClock clock;
    std::string why;
    auto t = NcursesTerminal::Create(PollWait(clock), clock, &why);
    if (!t) return 2;
    TextScreen s;
    t->Present(s);
    link.Mark('R');  // ready: the test types now
    std::string got;
    for (int i = 0; i < 4; ++i) {
      const Key k = t->ReadKey();
      got += k.Extended() ? "x" + std::to_string(k.scan) : "c" + std::to_string(k.ch);
      got += ' ';
    }
    t->Present(s);  // sounds nothing: the refused character rang at once
    const int64_t began = clock.NowNs();
    link.Mark('L');  // the test types a lone Esc
    const Key esc = t->ReadKey();
    const int64_t waited = (clock.NowNs() - began) / 1'000'000;
    got += esc == Key::Char(keys::kEsc) && waited < 1000 ? "esc" : "no-esc";
    t->Restore();
    link.Say(got + ";");
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.Step('R');
  child.Type("\x1b[15;5~\xc3\xa4\r\xe2\x82\xac\x1b[1;2P");
  const std::string refused = child.Step('L');
  EXPECT_TRUE(Contains(refused, "\a")) << "the euro sign is refused with the bell";
  child.Type("\x1b");
  EXPECT_EQ(child.Said(), "x98 c132 c13 x84 esc");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesTerminalTest, InputGoneIsReportedOnceWithoutSpinning) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    SteadyClock clock;
    std::string why;
    auto t = NcursesTerminal::Create(PollWait(clock), clock, &why);
    if (!t) return 2;
    int gone = 0;
    t->onInputGone = [&] { ++gone; };
    TextScreen s;
    t->Present(s);
    link.Mark('R');  // the test closes the terminal now
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const int64_t began = clock.NowNs();
    const bool key = t->WaitKey(began + 600'000'000);
    const bool key2 = t->WaitKey(clock.NowNs() + 300'000'000);
    const int64_t waitedMs = (clock.NowNs() - began) / 1'000'000;
    getrusage(RUSAGE_SELF, &after);
    const long cpuMs = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) * 1000 +
                       (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1000 +
                       (after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1000 +
                       (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1000;
    t->Restore();  // safe with the terminal gone
    if (key || key2 || gone != 1) return 3;
    if (waitedMs < 800) return 4;  // slept to the deadlines
    if (cpuMs > 200) return 5;      // and did not spin meanwhile
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.Step('R');
  child.HangUp();
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesTerminalTest, CreateRefusesWhatIsNoUsableTerminal) {
  struct Case {
    const char* term;
    bool redirectInput;
  } cases[] = {{nullptr, false}, {"no-such-terminal-xyz", false}, {"xterm-256color", true}};
  for (const Case& c : cases) {
    PtyChild child(
        25, 80,
        [&c](const ChildLink& link) {
          if (c.redirectInput) {
            FILE* f = freopen("/dev/null", "r", stdin);
            if (!f) return 9;
          }
          SteadyClock clock;
          std::string why;
          auto t = NcursesTerminal::Create(PollWait(clock), clock, &why);
          link.Say(why + ";");
          return t ? 1 : 0;
        },
        c.term);
    ASSERT_TRUE(child.Started());
    const std::string why = child.Said();
    EXPECT_FALSE(why.empty()) << (c.term ? c.term : "(unset)");
    EXPECT_EQ(child.Wait(), 0) << (c.term ? c.term : "(unset)") << ": " << why;
  }
}

}  // namespace
}  // namespace talvor
