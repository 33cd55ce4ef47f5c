// What the ncurses backend sends to a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screen/NcursesTerminal.h"
#include "screen/Primitives.h"
#include "screen/PtyChild.h"

namespace talvor {
namespace {

using pty::ChildLink;
using pty::Contains;
using pty::PollWait;
using pty::PtyChild;
using pty::ChildTerminal;
using pty::TerminalMode;

TEST(NcursesTerminalTest, SendsOnlyTheDifferenceAndRestoresTheTerminal) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    const std::string modeBefore = TerminalMode();
    auto t = ChildTerminal(clock);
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

// The panel's clock turning a second, as an idle refresh leaves the model: the
// terminal gets one write holding the move to the digit, its colours, the
// digit and the move back to the prompt (and ncurses' return to its normal
// attributes). A screen drawn from scratch goes out in one write too, when
// the terminal has room for it. (ncurses' own writes go into memory.)
TEST(NcursesTerminalTest, AnUpdateReachesTheTerminalInOneWrite) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
    if (!t) return 2;
    TextScreen s;
    constexpr uint8_t kClock = 0x1C;  // light red on blue
    s.Put(71, 2, "12:00:00", kClock);
    WriteAt(s, 1, 20, 7, 0, "TS-440 CI > ");
    s.GotoXY(13, 20);
    uint64_t before = t->TerminalWrites();
    t->Present(s);
    const uint64_t first = t->TerminalWrites() - before;
    link.Mark('A');
    s.Put(78, 2, "1", kClock);
    before = t->TerminalWrites();
    t->Present(s);
    const uint64_t second = t->TerminalWrites() - before;
    link.Mark('B');
    link.Say(std::to_string(first) + " " + std::to_string(second) + ";");
    t->Restore();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  const std::string drawn = child.Step('A');
  EXPECT_TRUE(Contains(drawn, "12:00:00"));
  const std::string tick = child.Step('B');
  EXPECT_EQ(tick, "\x1b[2;78H\x1b[38;5;203m\x1b[48;5;19m1\x1b[20;13H\x1b[39;49m\x1b(B\x1b[m")
      << testing::PrintToString(tick);
  EXPECT_EQ(child.Said(), "1 1") << "write() calls for the first screen and for the tick";
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesTerminalTest, ScrollingTheCommandAreaIsSentAsAScroll) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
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
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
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
  EXPECT_EQ(child.Step('B', [&] { child.Resize(25, 80); }), "");
  const std::string picture = child.Step('C');
  EXPECT_TRUE(Contains(picture, "PICTURE"));
  EXPECT_TRUE(Contains(picture, "more"));
  EXPECT_EQ(child.Step('D'), "");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesTerminalTest, TheNoticeIsCutToANarrowTerminal) {
  PtyChild child(24, 30, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
    if (!t) return 2;
    TextScreen s;
    t->Present(s);
    link.Mark('A');
    t->Restore();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  const std::string notice = child.Step('A');
  EXPECT_TRUE(Contains(notice, "TALVOR needs 80x25, this termi")) << testing::PrintToString(notice);
  EXPECT_FALSE(Contains(notice, "nal")) << "nothing wraps onto a second line: "
                                        << testing::PrintToString(notice);
  EXPECT_FALSE(Contains(notice, "30x24")) << testing::PrintToString(notice);
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesTerminalTest, AsciiAndLineDrawingOutsideUtf8) {
  PtyChild child(
      25, 80,
      [](const ChildLink& link) {
        MonotonicClock clock;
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

TEST(NcursesTerminalTest, ColoursMonochromeAndBlink) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
    if (!t || !t->HasColors()) return 2;
    TextScreen s;
    s.Put(1, 1, "Y", 0x1E);  // yellow on blue
    s.Put(1, 2, "N", 0x06);  // brown is not yellow
    t->Present(s);
    link.Mark('A');
    s.Put(1, 3, "B", 0x8F);  // blinking white on black
    t->Present(s);
    link.Mark('B');
    t->SetColorMode(false);
    t->Present(s);
    link.Mark('C');
    s.Put(1, 4, "I", 0x70);  // inverse
    s.Put(1, 5, "H", 0x0F);  // high intensity
    t->Present(s);
    link.Mark('D');
    t->Restore();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  const std::string colour = child.Step('A');
  EXPECT_TRUE(Contains(colour, "\x1b[38;5;227m\x1b[48;5;19mY")) << testing::PrintToString(colour);
  EXPECT_TRUE(Contains(colour, "\x1b[38;5;130m")) << "brown as VGA brown";
  const std::string blink = child.Step('B');
  EXPECT_TRUE(Contains(blink, "\x1b[0;5m") && Contains(blink, "B")) << "blink where the terminal can: " << testing::PrintToString(blink);
  const std::string mono = child.Step('C');
  EXPECT_TRUE(Contains(mono, "Y")) << "a colour switch redraws everything";
  EXPECT_FALSE(Contains(mono, "38;5;")) << "monochrome uses the terminal's own colours";
  const std::string attrs = child.Step('D');
  EXPECT_TRUE(Contains(attrs, "7mI")) << testing::PrintToString(attrs);
  EXPECT_TRUE(Contains(attrs, "1mH")) << testing::PrintToString(attrs);
  EXPECT_EQ(child.Wait(), 0);
}

TEST(NcursesTerminalTest, FewerColoursAndNone) {
  struct Case {
    const char* term;
    bool hasColors;
    uint8_t attr;
    std::vector<std::string> expected;
  } cases[] = {
      // Eight colours: bright foregrounds as bold.
      {"xterm", true, 0x1E, {"\x1b[0;1m", "\x1b[33m", "\x1b[44m"}},
      {"xterm", true, 0x06, {"\x1b[33m"}},
      // No colours: bold, and reverse for inverse and for a blink the terminal lacks.
      {"xterm-mono", false, 0x0F, {"\x1b[1m@"}},
      {"xterm-mono", false, 0x70, {"\x1b[7m@"}},
      {"xterm-mono", false, 0x87, {"\x1b[7m@"}},
      {"xterm-mono", false, 0x07, {"\x1b[2J@"}},
  };
  for (const Case& c : cases) {
    PtyChild child(
        25, 80,
        [&c](const ChildLink& link) {
          MonotonicClock clock;
          std::string why;
          auto t = NcursesTerminal::Create(PollWait(clock), clock, &why);
          if (!t || t->HasColors() != c.hasColors) return 2;
          TextScreen s;
          s.Put(1, 1, "@", c.attr);
          t->Present(s);
          link.Mark('A');
          t->Restore();
          return 0;
        },
        c.term);
    ASSERT_TRUE(child.Started());
    const std::string out = child.Step('A');
    const std::string cell = out.substr(0, out.find('@') + 1);
    for (const std::string& e : c.expected)
      EXPECT_TRUE(Contains(cell, e)) << c.term << " " << int(c.attr) << " "
                                     << testing::PrintToString(cell);
    EXPECT_EQ(child.Wait(), 0) << c.term;
  }
}

TEST(NcursesTerminalTest, ResumeAfterAShellEscapeDrawsTheModelAgain) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
    if (!t) return 2;
    TextScreen s;
    WriteAt(s, 5, 5, 7, 0, "BEFORE");
    t->Present(s);
    t->Restore();
    link.Mark('A');
    s.Put(5, 6, "DURING", 0x07);
    t->Present(s);  // the terminal is the shell's: nothing
    link.Mark('B');
    t->Resume();
    link.Mark('C');
    t->Restore();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.Step('A');
  EXPECT_EQ(child.Step('B'), "");
  const std::string resumed = child.Step('C');
  EXPECT_TRUE(Contains(resumed, "\x1b[?1049h"));
  EXPECT_TRUE(Contains(resumed, "BEFORE"));
  EXPECT_TRUE(Contains(resumed, "DURING"));
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace talvor
