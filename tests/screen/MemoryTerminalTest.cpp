#include "screen/MemoryTerminal.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace talvor {
namespace {

constexpr int64_t kMs = 1'000'000;

TEST(MemoryTerminalTest, PresentDrawsOnlyAChangedModel) {
  TextScreen s;
  MemoryTerminal t;
  t.Present(s);
  EXPECT_EQ(t.Presents(), 1);
  EXPECT_EQ(t.Draws(), 1);
  t.Present(s);
  EXPECT_EQ(t.Presents(), 2);
  EXPECT_EQ(t.Draws(), 1);
  s.Put(3, 2, "hi", 0x1E);
  s.GotoXY(10, 4);
  s.SetCursorShape(CursorShape::Hidden);
  EXPECT_EQ(t.Shown(3, 2).ch, ' ');  // nothing reaches the terminal before Present
  t.Present(s);
  EXPECT_EQ(t.Draws(), 2);
  EXPECT_EQ(t.Shown(3, 2), (Cell{'h', 0x1E}));
  EXPECT_EQ(t.ShownRow(2).substr(2, 2), "hi");
  EXPECT_EQ(t.ShownCursorColumn(), 10);
  EXPECT_EQ(t.ShownCursorRow(), 4);
  EXPECT_EQ(t.ShownCursorShape(), CursorShape::Hidden);
}

TEST(MemoryTerminalTest, BellsSoundOnceEachAtPresent) {
  TextScreen s;
  MemoryTerminal t;
  s.Write("\a\a");
  t.Present(s);
  EXPECT_EQ(t.Bells(), 2);
  t.Present(s);
  EXPECT_EQ(t.Bells(), 2);
  s.RingBell();
  t.Present(s);
  EXPECT_EQ(t.Bells(), 3);
  EXPECT_EQ(t.Draws(), 1);  // a bell alone is no picture change
}

TEST(MemoryTerminalTest, NothingIsDrawnWhileRestoredAndAllAfterResume) {
  TextScreen s;
  MemoryTerminal t;
  t.Present(s);
  t.Restore();
  t.Restore();
  EXPECT_EQ(t.Restores(), 1);
  EXPECT_TRUE(t.Restored());
  s.Put(1, 1, "x", 0x07);
  t.Present(s);
  EXPECT_EQ(t.Shown(1, 1).ch, ' ');
  t.Resume();
  EXPECT_FALSE(t.Restored());
  const int draws = t.Draws();
  t.Present(s);
  EXPECT_EQ(t.Draws(), draws + 1);
  EXPECT_EQ(t.Shown(1, 1).ch, 'x');
}

class ScriptedKeyboardTest : public ::testing::Test {
 protected:
  FakeClock clock;
  ScriptedKeyboard keys{clock};
  int64_t t0 = clock.NowNs();
};

TEST_F(ScriptedKeyboardTest, KeysWaitUntilTheirArrival) {
  keys.Push(Key::Char('a'), t0 + 100 * kMs);
  EXPECT_FALSE(keys.KeyPressed());
  EXPECT_FALSE(keys.WaitKey(t0 + 50 * kMs));
  EXPECT_EQ(clock.NowNs(), t0 + 50 * kMs);  // slept to the deadline
  EXPECT_TRUE(keys.WaitKey(t0 + 500 * kMs));
  EXPECT_EQ(clock.NowNs(), t0 + 100 * kMs);  // woke at the arrival
  EXPECT_TRUE(keys.KeyPressed());
  EXPECT_EQ(keys.ReadKey(), Key::Char('a'));
  EXPECT_EQ(clock.NowNs(), t0 + 100 * kMs);
}

TEST_F(ScriptedKeyboardTest, ReadKeyAdvancesToTheNextArrivalAndRunsBeforeWait) {
  int waits = 0;
  keys.beforeWait = [&] { ++waits; };
  keys.PushAfter(Key::Ext(keys::kF1), 2000 * kMs);
  keys.PushAfter(Key::Char('b'), 10 * kMs);
  EXPECT_EQ(keys.ReadKey(), Key::Ext(keys::kF1));
  EXPECT_EQ(clock.NowNs(), t0 + 2000 * kMs);
  EXPECT_EQ(keys.ReadKey(), Key::Char('b'));
  EXPECT_EQ(clock.NowNs(), t0 + 2010 * kMs);
  EXPECT_EQ(waits, 2);
}

TEST_F(ScriptedKeyboardTest, AnExhaustedScriptThrowsOrAsksTheTest) {
  EXPECT_THROW(keys.ReadKey(), std::runtime_error);
  keys.whenExhausted = WhenExhausted::KeyForEver(Key::Ext(keys::kAltX));
  EXPECT_EQ(keys.ReadKey(), Key::Ext(keys::kAltX));
}

TEST_F(ScriptedKeyboardTest, DiscardNewArrivalsKeepsKeysThatCameWithTheOneRead) {
  keys.Type("abc");  // arrive together, now
  keys.Push(Key::Char('d'), t0 + 30 * kMs);  // typed while 'a' is handled
  keys.Push(Key::Char('e'), t0 + 80 * kMs);
  keys.Push(Key::Char('f'), t0 + 500 * kMs);  // still in the future
  EXPECT_EQ(keys.ReadKey(), Key::Char('a'));
  clock.Advance(100 * kMs);  // handling the key takes a while
  keys.DiscardNewArrivals();
  EXPECT_EQ(keys.ReadKey(), Key::Char('b'));
  EXPECT_EQ(keys.ReadKey(), Key::Char('c'));
  EXPECT_EQ(keys.ReadKey(), Key::Char('f'));
}

TEST_F(ScriptedKeyboardTest, DiscardNewArrivalsAfterABlockingRead) {
  keys.Push(Key::Char('a'), t0 + 100 * kMs);
  keys.Push(Key::Char('b'), t0 + 100 * kMs);  // same burst as 'a'
  keys.Push(Key::Char('c'), t0 + 150 * kMs);
  EXPECT_EQ(keys.ReadKey(), Key::Char('a'));
  clock.Advance(100 * kMs);
  keys.DiscardNewArrivals();
  EXPECT_EQ(keys.Queued(), 1);
  EXPECT_EQ(keys.ReadKey(), Key::Char('b'));
}

TEST_F(ScriptedKeyboardTest, DiscardAllDropsWhatHasArrived) {
  keys.Type("xy");
  keys.Push(Key::Char('z'), t0 + 10 * kMs);
  keys.DiscardAll();
  EXPECT_FALSE(keys.KeyPressed());
  EXPECT_EQ(keys.ReadKey(), Key::Char('z'));
}

}  // namespace
}  // namespace talvor
