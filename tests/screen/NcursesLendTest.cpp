// The terminal lent to another program (SHELL, DIR) and taken back, on a real
// pseudo-terminal: what goes to the real screen meanwhile, the key read there,
// and a program that took the foreground and changed the size meanwhile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "screen/NcursesTerminal.h"
#include "screen/Primitives.h"
#include "screen/PtyChild.h"

namespace talvor {
namespace {

using pty::ChildLink;
using pty::ChildTerminal;
using pty::Contains;
using pty::PtyChild;

TEST(NcursesLendTest, TextAndOneKeyOnTheRealScreenWhileTheTerminalIsLent) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
    if (!t) return 2;
    TextScreen s;
    WriteAt(s, 5, 5, 7, 0, "MODEL");
    t->Present(s);
    link.Mark('M');
    t->Restore();
    t->ClearOutside();
    link.Mark('A');
    t->WriteOutside("Gr\x81\xE1" "e\nPress any key to continue...");
    link.Mark('B');  // the test types ahead now, then the key
    t->WaitKeyOutside();
    link.Mark('C');
    t->Resume();
    // Neither what was typed ahead nor the rest of the key's sequence is left.
    const bool leftOver = t->KeyPressed();
    link.Say(leftOver ? "left;" : "none;");
    const Key next = t->ReadKey();
    link.Say(next == Key::Char('q') ? "q;" : "other;");
    t->Restore();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  EXPECT_TRUE(Contains(child.Step('M'), "MODEL"));
  const std::string cleared = child.Step('A');
  EXPECT_TRUE(Contains(cleared, "\x1b[?1049l")) << "back on the normal screen";
  EXPECT_TRUE(Contains(cleared, "\x1b[H\x1b[2J")) << "which is cleared";
  EXPECT_FALSE(Contains(cleared, "MODEL"));

  const std::string written = child.Step('B', [&] { child.Type("typed ahead"); });
  // A line ends in "\r\n" whatever mode the last program left (the normal
  // mode makes it "\r\r\n").
  EXPECT_TRUE(Contains(written, "Gr\xC3\xBC\xC3\x9F" "e\r") &&
              Contains(written, "\r\nPress any key to continue..."))
      << testing::PrintToString(written);
  // The child now drops what was typed ahead and waits for a key of its own.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  child.Type("\x1b[1;5A");  // Ctrl-Up: one key of six bytes
  const std::string asked = child.Step('C');
  EXPECT_FALSE(Contains(asked, "[1;5A")) << "the key is not echoed";
  EXPECT_EQ(child.Said(), "none");
  child.Type("q");
  EXPECT_EQ(child.Said(), "q");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesLendTest, ResumeTakesTheForegroundBackAndReadsTheSizeAnew) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
    if (!t) return 2;
    TextScreen s;
    WriteAt(s, 5, 5, 7, 0, "MODEL");
    t->Present(s);
    t->Restore();
    // An interactive shell: a process group of its own in the foreground,
    // ended without giving the foreground back.
    const pid_t shell = fork();
    if (shell == 0) {
      signal(SIGTTOU, SIG_IGN);
      setpgid(0, 0);
      tcsetpgrp(STDIN_FILENO, getpgrp());
      _exit(0);
    }
    waitpid(shell, nullptr, 0);
    link.Say(tcgetpgrp(STDIN_FILENO) == getpgrp() ? "fg;" : "bg;");
    link.Mark('A');  // the test makes the terminal smaller; nobody here hears of it
    t->Resume();     // from the background, SIGTTOU would stop the child here
    link.Mark('B');
    link.Say(tcgetpgrp(STDIN_FILENO) == getpgrp() ? "fg;" : "bg;");
    t->Restore();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(child.Said(), "bg");
  child.Step('A', [&] { child.Resize(20, 80); });
  const std::string resumed = child.Step('B');
  EXPECT_TRUE(Contains(resumed, "TALVOR needs 80x25, this terminal is 80x20"))
      << testing::PrintToString(resumed);
  EXPECT_EQ(child.Said(), "fg");
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace talvor
