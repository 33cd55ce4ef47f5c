// Keys from a terminal through the ncurses backend, and a terminal that is not there.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Poller.h"
#include "screen/NcursesTerminal.h"
#include "screen/PtyChild.h"

namespace talvor {
namespace {

using pty::ChildLink;
using pty::Contains;
using pty::PollWait;
using pty::PtyChild;
using pty::ChildTerminal;

TEST(NcursesTerminalTest, KeysAreDecodedFromTheTerminal) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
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
  child.Step('R', [&] { child.Type("\x1b[15;5~\xc3\xa4\r\xe2\x82\xac\x1b[1;2P"); });
  const std::string refused = child.Step('L');
  EXPECT_TRUE(Contains(refused, "\a")) << "the euro sign is refused with the bell";
  child.Type("\x1b");
  EXPECT_EQ(child.Said(), "x98 c132 c13 x84 esc");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesTerminalTest, KeysTypedWhileOneIsHandledAreDiscarded) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
    if (!t) return 2;
    link.Mark('R');  // the test types "ab" in one go
    std::string got(1, static_cast<char>(t->ReadKey().ch));
    link.Mark('H');  // while 'a' is handled the test types "cd"
    usleep(100'000);
    t->DiscardNewArrivals();
    got += static_cast<char>(t->ReadKey().ch);  // 'b' came with 'a' and stays
    got += t->KeyPressed() ? "+more" : "";
    link.Mark('S');  // and "ef" now
    usleep(100'000);
    t->DiscardAll();
    got += t->KeyPressed() ? "+left" : "";
    t->Restore();
    link.Say(got + ";");
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.Step('R', [&] { child.Type("ab"); });
  child.Step('H', [&] { child.Type("cd"); });
  child.Step('S', [&] { child.Type("ef"); });
  EXPECT_EQ(child.Said(), "ab");
  EXPECT_EQ(child.Wait(), 0);
}

// What is typed after one key was handled and before the editor asks for the
// next is typed ahead, not typed during a key's handling: it stays, also when
// a key that came with the first one is still waiting to be read.
TEST(NcursesTerminalTest, KeysTypedBetweenTwoKeysAreKept) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
    if (!t) return 2;
    link.Mark('R');  // the test types "ab" in one go
    std::string got(1, static_cast<char>(t->ReadKey().ch));
    t->DiscardNewArrivals();
    link.Mark('H');  // 'a' has been handled; the test types "c"
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 2000) != 1) return 3;
    // The line editor's way: is there a key, then read it.
    if (!t->KeyPressed()) return 4;
    got += static_cast<char>(t->ReadKey().ch);
    t->DiscardNewArrivals();
    got += t->WaitKey(clock.NowNs() + 500'000'000) ? std::string(1, static_cast<char>(t->ReadKey().ch)) : "-";
    t->Restore();
    link.Say(got + ";");
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.Step('R', [&] { child.Type("ab"); });
  child.Step('H', [&] { child.Type("c"); });
  EXPECT_EQ(child.Said(), "abc");
  EXPECT_EQ(child.Wait(), 0);
}

// After a wait that saw input the input is read straight away, unless somebody
// read it inside that wait: the program's SIGWINCH handler does, for what was
// typed behind the small-terminal notice. A read then would block.
TEST(NcursesTerminalTest, InputReadInsideTheWaitIsNotReadAgain) {
  PtyChild child(24, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    std::unique_ptr<NcursesTerminal> t;
    const NcursesTerminal::WaitFn plain = PollWait(clock);
    // The program's wiring in miniature: the resize is handled inside the wait.
    auto wait = [&](int fd, short events, int64_t deadline) -> short {
      const short revents = plain(fd, events, deadline);
      if ((revents & POLLIN) && t) t->HandleResize();
      return revents;
    };
    std::string why;
    t = NcursesTerminal::Create(wait, clock, &why);
    if (!t) return 2;
    TextScreen s;  // 25 rows: the notice hides it
    t->Present(s);
    alarm(5);
    link.Mark('R');  // the test types a key the notice does not take, once this waits
    const int64_t began = clock.NowNs();
    const bool key = t->WaitKey(began + 400'000'000);
    const int64_t waitedMs = (clock.NowNs() - began) / 1'000'000;
    t->Restore();
    link.Say(std::string(key ? "key" : "nokey") + (waitedMs >= 400 ? " to-deadline" : " early") + ";");
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.Step('R');
  usleep(100'000);
  child.Type("x");
  EXPECT_EQ(child.Said(), "nokey to-deadline");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesTerminalTest, OnlyAltXPassesWhileTheTerminalIsTooSmall) {
  PtyChild child(24, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
    if (!t) return 2;
    auto name = [](Key k) {
      return k.Extended() ? "x" + std::to_string(k.scan) : "c" + std::to_string(k.ch);
    };
    TextScreen s;  // 25 rows: the notice hides it
    t->Present(s);
    link.Mark('R');  // the test types TX, Enter, PgUp and Alt-X
    std::string got = name(t->ReadKey());
    usleep(100'000);
    got += t->KeyPressed() ? " +left" : "";
    link.Mark('S');  // more keys, then the terminal grows to 80x25
    usleep(100'000);
    t->HandleResize();
    got += t->KeyPressed() ? " +typed-while-small" : "";
    link.Mark('T');  // keys typed on the grown terminal
    got += " " + name(t->ReadKey());
    got += " " + name(t->ReadKey());
    t->Restore();
    link.Say(got + ";");
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.Step('R', [&] { child.Type("TX\r\x1b[5~\x1bx"); });
  child.Step('S', [&] {
    child.Type("TX\r");
    child.Resize(25, 80);
  });
  child.Step('T', [&] { child.Type("\x1b[5~\r"); });
  EXPECT_EQ(child.Said(), "x45 x73 c13");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesTerminalTest, InputGoneIsReportedOnceWithoutSpinning) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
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
          MonotonicClock clock;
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

// The prompt's wait comes back when the terminal is resized, as the program
// wires it (SIGWINCH through the Poller); every other key wait sleeps on.
TEST(NcursesTerminalTest, AResizeEndsOnlyTheWaitThatAsksForIt) {
  PtyChild child(50, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    Poller poller(clock);
    if (!poller.InstallSignals()) return 2;
    std::unique_ptr<NcursesTerminal> t;
    poller.onSignal = [&](int sig) {
      if (sig != SIGWINCH || !t) return;
      t->HandleResize();
      if (t->ResizeEndsWait()) poller.EndWait();
    };
    std::string why;
    t = NcursesTerminal::Create(
        [&poller](int fd, short events, int64_t deadline) { return poller.Wait(fd, events, deadline); },
        clock, &why);
    if (!t) return 3;
    TextScreen s;  // fits all three sizes: no notice, no key dropped
    t->Present(s);
    std::string got;
    link.Mark('A');  // the test makes the terminal 80x30 now
    int64_t began = clock.NowNs();
    bool key = t->WaitKeyOrResize(began + 5'000'000'000);
    int64_t waitedMs = (clock.NowNs() - began) / 1'000'000;
    got += (key ? "key" : "nokey") + std::string(waitedMs < 2000 ? " early" : " late");
    got += " rows=" + std::to_string(t->TerminalRows());
    link.Mark('B');  // and 80x40
    began = clock.NowNs();
    key = t->WaitKey(began + 300'000'000);
    waitedMs = (clock.NowNs() - began) / 1'000'000;
    got += std::string(key ? " key" : " nokey") + (waitedMs >= 300 ? " to-deadline" : " early");
    got += " rows=" + std::to_string(t->TerminalRows());
    link.Mark('C');  // a key, and no resize: the wait ends for the key
    key = t->WaitKeyOrResize(clock.NowNs() + 5'000'000'000);
    got += std::string(key ? " key=" : " nokey") + (key ? std::string(1, static_cast<char>(t->ReadKey().ch)) : "");
    t->Restore();
    link.Say(got + ";");
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.Step('A', [&] { child.Resize(30, 80); });
  child.Step('B', [&] { child.Resize(40, 80); });
  child.Step('C', [&] { child.Type("k"); });
  EXPECT_EQ(child.Said(), "nokey early rows=30 nokey to-deadline rows=40 key=k");
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace talvor
