#include <gtest/gtest.h>

#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

using ConsoleServices = ConsoleTest;

TEST_F(ConsoleServices, WarningInTheWarnColourWithTwoRoundsOfSound) {
  con.scheme.Set(static_cast<int>(Element::Warn), 12);
  con.ShowWarning("Numeric value expected");
  EXPECT_EQ(Row(1), " Warning: Numeric value expected !");
  EXPECT_EQ(screen.At(2, 1).attr, 0x0C);
  EXPECT_EQ(screen.At(34, 1).attr, 0x0C);
  EXPECT_EQ(screen.TextAttr() & 0x0F, 7) << "back to NormText";
  EXPECT_EQ(screen.WhereY(), 2);
  EXPECT_EQ(screen.TakeBells(), 2);

  con.soundEnabled = false;
  con.ShowWarning("quiet");
  EXPECT_EQ(Row(2), " Warning: quiet !");
  EXPECT_EQ(screen.TakeBells(), 0) << "SOUND OFF silences the warning";
}

TEST_F(ConsoleServices, WarningWithoutColourInHighIntensity) {
  con.colorEnabled = false;
  screen.SetTextAttr(0x07);
  con.ShowWarning("Dos error");
  EXPECT_EQ(Row(1), " Warning: Dos error !");
  EXPECT_EQ(screen.At(5, 1).attr, 0x0F);
  EXPECT_EQ(screen.TextAttr(), 0x07);
}

TEST_F(ConsoleServices, ColouredWritingFallsBackToNormText) {
  con.scheme.Set(static_cast<int>(Element::NormText), 10);
  con.WriteColored("ab", 14);
  con.WriteLnColored("cd", 3);
  con.Write("e");
  EXPECT_EQ(Row(1), "abcd");
  EXPECT_EQ(screen.At(1, 1).attr & 0x0F, 14);
  EXPECT_EQ(screen.At(3, 1).attr & 0x0F, 3);
  EXPECT_EQ(screen.At(1, 2).attr & 0x0F, 10);

  con.colorEnabled = false;
  screen.SetTextAttr(0x07);
  con.WriteColored("f", 14);
  con.SetForeground(Element::Warn);
  con.WriteLnColored("g", 1);
  EXPECT_EQ(Row(2), "efg");
  EXPECT_EQ(screen.At(2, 2).attr, 0x07);
  EXPECT_EQ(screen.At(3, 2).attr, 0x07);
}

TEST_F(ConsoleServices, ConfirmIsYesOnlyForY) {
  struct Case {
    Key key;
    bool yes;
  } cases[] = {{Key::Char('y'), true},     {Key::Char('Y'), true}, {Key::Char(13), false},
               {Key::Char('n'), false},    {Key::Char(0x1B), false}, {Key::Ext(21), false}};
  int row = 1;
  for (const Case& c : cases) {
    At(clock.NowNs() + 2'000'000'000, c.key);  // answered two seconds later
    EXPECT_EQ(con.Confirm("Clear all channels"), c.yes) << int(c.key.ch) << '/' << int(c.key.scan);
    EXPECT_EQ(Row(row), " Clear all channels , are you sure ? (Y\xB3N)");
    EXPECT_EQ(screen.WhereY(), row + 1);
    ++row;
  }
}

TEST_F(ConsoleServices, PollKeyNeverWaits) {
  const int64_t start = clock.NowNs();
  EXPECT_EQ(con.PollKey(), PollResult::KeyNone);
  At(start + 1'000'000, Key::Char(3));
  EXPECT_EQ(con.PollKey(), PollResult::KeyNone) << "a key not yet arrived is not there";
  EXPECT_EQ(clock.NowNs(), start);
  EXPECT_EQ(waits, 0);

  clock.Advance(1'000'000);
  Press(Key::Char('a'));
  Press(Key::Ext(keys::kDel));
  Press(Key::Ext(keys::kUp));
  Press(Key::Char(13));
  const PollResult expected[] = {PollResult::KeyAbort, PollResult::KeyOther, PollResult::KeyDelete,
                                 PollResult::KeyOther, PollResult::KeyOther, PollResult::KeyNone};
  for (PollResult r : expected) EXPECT_EQ(static_cast<int>(con.PollKey()), static_cast<int>(r));
  EXPECT_EQ(static_cast<int>(PollResult::KeyDelete), 9);
  EXPECT_EQ(static_cast<int>(PollResult::KeyNone), 10);
  EXPECT_EQ(static_cast<int>(PollResult::KeyOther), 11);
  EXPECT_EQ(static_cast<int>(PollResult::KeyAbort), 12);
}

TEST_F(ConsoleServices, PauseForKeyWaitsThenErasesItsLine) {
  con.WriteLn("above");
  const int64_t keyAt = clock.NowNs() + 5'000'000'000;
  At(keyAt, Key::Char(' '));
  con.PauseForKey();
  EXPECT_EQ(clock.NowNs(), keyAt);
  EXPECT_LE(waits, 2) << "the pause sleeps until the key, it does not poll";
  EXPECT_EQ(keys.Queued(), 0) << "the key is used up";
  EXPECT_EQ(Rows(), std::vector<std::string>{"above"});
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 2);
}

TEST_F(ConsoleServices, PauseAndRedrawOnlyWithTheStatusScreen) {
  int redraws = 0;
  panel.onRedraw = [&] { ++redraws; };
  Press(Key::Char('x'));
  con.Write("partial");
  con.PauseAndRedraw();
  EXPECT_EQ(redraws, 0);
  EXPECT_EQ(keys.Queued(), 1);
  EXPECT_EQ(Rows(), std::vector<std::string>{"partial"});

  panel.shown = true;
  con.PauseAndRedraw();
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(keys.Queued(), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"partial", " >> Press any key to continue <<"}));
}

TEST_F(ConsoleServices, PausesEndWhenTheScriptIsUsedUp) {
  int redraws = 0;
  panel.onRedraw = [&] { ++redraws; };
  panel.shown = true;
  // Whatever key comes next ends the pause, Ctrl-C as much as any other; the
  // pause tells which it was.
  for (Key next : {Key::Char(keys::kCtrlC), Key::Char(keys::kEsc)}) {
    keys.whenExhausted = WhenExhausted::KeyForEver(next);
    screen.ClrScr();
    con.WriteLn("above");
    EXPECT_EQ(con.PauseForKey(), next.ch == keys::kCtrlC) << int(next.ch);
    EXPECT_EQ(Rows(), std::vector<std::string>{"above"}) << int(next.ch);
    EXPECT_EQ(screen.WhereX(), 1);
    con.PauseAndRedraw();
    EXPECT_EQ(Row(3), " >> Press any key to continue <<");
  }
  EXPECT_EQ(redraws, 2);

  // With no key to come, the pause fails the test instead of waiting for ever.
  for (bool redraw : {false, true}) {
    keys.whenExhausted = WhenExhausted::ThrowAfter(5);
    waits = 0;
    try {
      redraw ? con.PauseAndRedraw() : static_cast<void>(con.PauseForKey());
      ADD_FAILURE() << "the pause returned without a key";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("ScriptedKeyboard"), std::string::npos) << e.what();
    }
    EXPECT_LE(waits, 6) << "the keyboard's bound ended it";
  }
  EXPECT_EQ(redraws, 2);
  keys.whenExhausted = WhenExhausted();
  EXPECT_THROW(con.PauseForKey(), std::runtime_error) << "by default as well";
}

TEST_F(ConsoleServices, SleepUsesTheWiredSleepAndWholeScreenClears) {
  int64_t until = 0;
  services.sleepUntil = [&](int64_t deadline) { until = deadline; };
  con.SleepMs(250);
  EXPECT_EQ(until, clock.NowNs() + 250'000'000);
  until = 0;
  con.SleepMs(0);
  EXPECT_EQ(until, 0);

  screen.Window(1, 20, 80, 25);
  con.WriteLn("in the command area");
  con.UseWholeScreen();
  EXPECT_EQ(screen.WindowRect(), (Rect{1, 1, 80, 25}));
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

}  // namespace
}  // namespace talvor::test
