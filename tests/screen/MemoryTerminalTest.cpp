#include "screen/MemoryTerminal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace talvor {
namespace {

// Clock times are in nanoseconds, so 100 * kMs is a tenth of a second.
constexpr int64_t kMs = 1'000'000;
// As a deadline this means a wait without end; adding to it would overflow.
constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

TEST(MemoryTerminalTest, PresentDrawsOnlyAChangedModel) {
  TextScreen s;
  MemoryTerminal t;
  t.Present(s);
  EXPECT_EQ(t.Presents(), 1);
  // The first Present draws even an untouched screen, since the terminal has shown nothing yet.
  EXPECT_EQ(t.Draws(), 1);
  t.Present(s);
  EXPECT_EQ(t.Presents(), 2);
  EXPECT_EQ(t.Draws(), 1);
  s.Put(3, 2, "hi", 0x1E);
  s.GotoXY(10, 4);
  s.SetCursorShape(CursorShape::Hidden);
  EXPECT_EQ(t.Shown(3, 2).ch, ' ');  // nothing reaches the terminal before Present
  t.Present(s);
  // Three changes since the last Present make one draw.
  EXPECT_EQ(t.Draws(), 2);
  EXPECT_EQ(t.Shown(3, 2), (Cell{'h', 0x1E}));
  // Columns count from 1 and string offsets from 0, so column 3 is offset 2.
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
  // Read after Resume, so that the difference below belongs to the next Present alone.
  const int draws = t.Draws();
  t.Present(s);
  EXPECT_EQ(t.Draws(), draws + 1);
  EXPECT_EQ(t.Shown(1, 1).ch, 'x');
}

class ScriptedKeyboardTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of declaration: the clock must exist before the keyboard
  // that moves it and before t0 reads it.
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
  // WaitKey and KeyPressed left the key in the queue, and reading a key that has arrived takes no
  // time.
  EXPECT_EQ(keys.ReadKey(), Key::Char('a'));
  EXPECT_EQ(clock.NowNs(), t0 + 100 * kMs);
}

TEST_F(ScriptedKeyboardTest, ReadKeyAdvancesToTheNextArrivalAndRunsBeforeWait) {
  int waits = 0;
  keys.beforeWait = [&] { ++waits; };
  keys.PushAfter(Key::Ext(keys::kF1), 2000 * kMs);
  // The delay counts from the key pushed before, not from now: 2000 + 10 puts this key at 2010 ms,
  // behind F1.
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

TEST_F(ScriptedKeyboardTest, AKeyForEverAnswersEveryKindOfWaitAlike) {
  keys.whenExhausted = WhenExhausted::KeyForEver(Key::Char(keys::kCtrlC));
  keys.Type("a");
  EXPECT_EQ(keys.ReadKey(), Key::Char('a'));
  const int64_t now = clock.NowNs();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(keys.KeyPressed());
    EXPECT_TRUE(keys.WaitKey(kForever));
    EXPECT_EQ(keys.ReadKey(), Key::Char(keys::kCtrlC));
  }
  EXPECT_EQ(clock.NowNs(), now) << "the key is there already; nobody sleeps for it";
  // Keys pushed later come first, at their time; the key for ever comes after them.
  keys.Push(Key::Char(keys::kEsc), now + 10 * kMs);
  // A queued key that has not arrived yet holds back the key for ever, so there is nothing to read
  // until its time.
  EXPECT_FALSE(keys.KeyPressed());
  EXPECT_TRUE(keys.WaitKey(kForever));
  EXPECT_EQ(clock.NowNs(), now + 10 * kMs);
  EXPECT_EQ(keys.ReadKey(), Key::Char(keys::kEsc));
  EXPECT_EQ(keys.ReadKey(), Key::Char(keys::kCtrlC));
}

TEST_F(ScriptedKeyboardTest, PastTheEndEveryKindOfWaitThrowsAfterTheBound) {
  keys.whenExhausted = WhenExhausted::ThrowAfter(3);
  EXPECT_THROW(keys.ReadKey(), std::runtime_error) << "a read would block for ever";
  // The read that threw used up none of the bound: this poll is the first of the three allowed,
  // the wait the second, the next poll the third, and the wait after that throws.
  EXPECT_FALSE(keys.KeyPressed());
  EXPECT_FALSE(keys.WaitKey(t0 + 100 * kMs));
  EXPECT_EQ(clock.NowNs(), t0 + 100 * kMs) << "a wait with a deadline sleeps to it";
  EXPECT_FALSE(keys.KeyPressed());
  EXPECT_THROW(keys.WaitKey(t0 + 200 * kMs), std::runtime_error);
  EXPECT_THROW(keys.KeyPressed(), std::runtime_error);

  // A key pushed afterwards is read, and the count starts again behind it.
  keys.PushAfter(Key::Char('x'), 5 * kMs);
  EXPECT_EQ(keys.ReadKey(), Key::Char('x'));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(keys.WaitKey(clock.NowNs() + kMs)) << i;
  EXPECT_THROW(keys.WaitKey(clock.NowNs() + kMs), std::runtime_error);
}

TEST_F(ScriptedKeyboardTest, ByDefaultALoopThatWaitsForAKeyNeverGivenEnds) {
  // The shape of every "press any key" loop: poll, then sleep until a key.
  int rounds = 0;
  EXPECT_THROW(
      {
        while (!keys.KeyPressed()) {
          keys.WaitKey(kForever);
          ++rounds;
        }
      },
      std::runtime_error);
  // Only an upper limit, because polls use up the bound as well as waits.
  EXPECT_LE(rounds, WhenExhausted::kDefaultWaits);
  EXPECT_THROW(keys.ReadKey(), std::runtime_error);
}

TEST_F(ScriptedKeyboardTest, AWaitWithoutEndSleepsToTheLastTimeWithoutWrappingRound) {
  keys.whenExhausted = WhenExhausted::ThrowAfter(10);
  EXPECT_FALSE(keys.WaitKey(kForever));
  EXPECT_EQ(clock.NowNs(), t0 + (int64_t{1} << 62)) << "far on, not to the end of time";
  // From here another step of 2^62 ns would overflow, so the wait must stop at the largest time; a
  // further wait finds the clock already there and leaves it.
  clock.AdvanceTo(kForever - 5 * kMs);
  EXPECT_FALSE(keys.WaitKey(kForever));
  EXPECT_EQ(clock.NowNs(), kForever);
  EXPECT_FALSE(keys.WaitKey(kForever));
  EXPECT_EQ(clock.NowNs(), kForever);
}

TEST_F(ScriptedKeyboardTest, DiscardNewArrivalsKeepsKeysThatCameWithTheOneRead) {
  keys.Type("abc");  // arrive together, now
  keys.Push(Key::Char('d'), t0 + 30 * kMs);  // typed while 'a' is handled
  keys.Push(Key::Char('e'), t0 + 80 * kMs);
  keys.Push(Key::Char('f'), t0 + 500 * kMs);  // still in the future
  EXPECT_EQ(keys.ReadKey(), Key::Char('a'));
  clock.Advance(100 * kMs);  // handling the key takes a while
  // 'a' was read at t0 and it is now t0 + 100 ms: 'd' at 30 and 'e' at 80 came in between and go,
  // while 'b' and 'c' at 0 and 'f' at 500 stay.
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
  // The blocking read moved the clock to 100 ms, and arrivals are judged from there, not from when
  // the read began: 'b' at 100 stays, 'c' at 150 goes.
  keys.DiscardNewArrivals();
  EXPECT_EQ(keys.Queued(), 1);
  EXPECT_EQ(keys.ReadKey(), Key::Char('b'));
}

// A key taken from the middle of the queue leaves the rest in order; a key
// not yet arrived cannot be taken.
TEST_F(ScriptedKeyboardTest, TakeWaitingTakesTheFirstOfThatKeyAlone) {
  keys.Type("a\x03" "b\x03");
  keys.Push(Key::Char('c'), t0 + 10 * kMs);
  keys.Push(Key::Char(keys::kCtrlC), t0 + 20 * kMs);
  EXPECT_TRUE(keys.TakeWaiting(Key::Char(keys::kCtrlC)));
  EXPECT_FALSE(keys.TakeWaiting(Key::Char('c'))) << "not there yet";
  EXPECT_EQ(keys.Queued(), 5);
  EXPECT_EQ(clock.NowNs(), t0) << "never waits";
  std::string read;
  for (int i = 0; i < 5; ++i) read.push_back(static_cast<char>(keys.ReadKey().ch));
  EXPECT_EQ(read, "ab\x03" "c\x03");
  EXPECT_FALSE(keys.TakeWaiting(Key::Char('a')));
}

// The wait for a new key passes over the keys already waiting and ends at the
// next arrival, or sleeps to its deadline.
TEST_F(ScriptedKeyboardTest, WaitNewKeyEndsOnlyForAKeyThatWasNotWaiting) {
  int waits = 0;
  keys.beforeWait = [&] { ++waits; };
  keys.Type("ab");
  keys.Push(Key::Char('c'), t0 + 100 * kMs);
  EXPECT_FALSE(keys.WaitNewKey(t0 + 50 * kMs));
  EXPECT_EQ(clock.NowNs(), t0 + 50 * kMs);
  EXPECT_TRUE(keys.WaitNewKey(t0 + 500 * kMs));
  EXPECT_EQ(clock.NowNs(), t0 + 100 * kMs);
  EXPECT_FALSE(keys.WaitNewKey(t0 + 300 * kMs)) << "c is waiting now, nothing comes behind it";
  EXPECT_EQ(clock.NowNs(), t0 + 300 * kMs);
  EXPECT_EQ(keys.Queued(), 3) << "no key taken";
  EXPECT_EQ(waits, 3);

  // Past the end of the script: the bound holds here as for every other wait.
  for (int i = 0; i < 3; ++i) keys.ReadKey();
  keys.whenExhausted = WhenExhausted::ThrowAfter(1);
  EXPECT_FALSE(keys.WaitNewKey(clock.NowNs() + kMs));
  EXPECT_THROW(keys.WaitNewKey(clock.NowNs() + kMs), std::runtime_error);
  // A key for ever is waiting already: nothing newer comes, and it is taken
  // as often as asked for.
  keys.whenExhausted = WhenExhausted::KeyForEver(Key::Char(keys::kCtrlC));
  const int64_t now = clock.NowNs();
  EXPECT_FALSE(keys.WaitNewKey(now + 70 * kMs));
  EXPECT_EQ(clock.NowNs(), now + 70 * kMs);
  EXPECT_TRUE(keys.TakeWaiting(Key::Char(keys::kCtrlC)));
  EXPECT_TRUE(keys.TakeWaiting(Key::Char(keys::kCtrlC)));
  EXPECT_FALSE(keys.TakeWaiting(Key::Char('x')));
}

TEST_F(ScriptedKeyboardTest, DiscardAllDropsWhatHasArrived) {
  keys.Type("xy");
  keys.Push(Key::Char('z'), t0 + 10 * kMs);
  // Unlike DiscardNewArrivals this also drops keys of the current burst; 'z' is kept because it is
  // still 10 ms away.
  keys.DiscardAll();
  EXPECT_FALSE(keys.KeyPressed());
  EXPECT_EQ(keys.ReadKey(), Key::Char('z'));
}

}  // namespace
}  // namespace talvor
