#include <gtest/gtest.h>

#include "console/CommandLoop.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr uint8_t kEnter = keys::kEnter;

class LineEditorTest : public ConsoleTest {
 protected:
  std::string Read() { return ReadCommandLine(con); }
  void Ctrl(uint8_t c) { Press(Key::Char(c)); }
  void Ext(uint8_t scan) { Press(Key::Ext(scan)); }

};

TEST_F(LineEditorTest, EnterEndsTheLineAndTheScreenLine) {
  Type("vfo 14250\r");
  EXPECT_EQ(Read(), "vfo 14250") << "the case typed is kept";
  EXPECT_EQ(con.previousLine, "vfo 14250");
  EXPECT_EQ(Row(1), "vfo 14250");
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 2);

  Type("\r");
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(con.previousLine, "");
}

TEST_F(LineEditorTest, BackspaceAndEsc) {
  con.Write("P> ");
  Type("ABC");
  Ctrl(keys::kBackspace);
  Type("D");
  Ctrl(kEnter);
  EXPECT_EQ(Read(), "ABD");
  EXPECT_EQ(Row(1), "P> ABD");

  con.Write("P> ");
  Ctrl(keys::kBackspace);  // nothing to remove: the prompt stays
  Type("HELLO");
  Ctrl(keys::kEsc);
  Type("BYE");
  Ctrl(kEnter);
  EXPECT_EQ(Read(), "BYE");
  EXPECT_EQ(Row(2), "P> BYE");
}

TEST_F(LineEditorTest, SixtyCharactersThenAClickAndBackspaceStillWorks) {
  const std::string sixty(60, 'W');
  Type(sixty + "XY");
  Ctrl(keys::kBackspace);
  Type("Z");
  Ctrl(kEnter);
  const std::string expected = std::string(59, 'W') + "Z";
  EXPECT_EQ(Read(), expected);
  EXPECT_EQ(Row(1), expected);
  EXPECT_EQ(screen.TakeBells(), 2) << "one click for each refused key";
}

TEST_F(LineEditorTest, SoundOffDoesNotSilenceTheClick) {
  con.soundEnabled = false;
  Type(std::string(61, 'a') + "\r");
  EXPECT_EQ(Read().size(), 60u);
  EXPECT_EQ(screen.TakeBells(), 1);
}

TEST_F(LineEditorTest, CtrlRAppendsThePreviousLine) {
  Ctrl(keys::kCtrlR);
  Ctrl(kEnter);
  EXPECT_EQ(Read(), "IDENT") << "before the first line";
  EXPECT_EQ(Row(1), "IDENT");

  con.previousLine = "ABCDEFGHIJKLMNOPQRST";
  Type(std::string(50, 'x'));
  Ctrl(keys::kCtrlR);
  Ctrl(keys::kCtrlR);  // the line is full: nothing more is added
  Ctrl(kEnter);
  const std::string expected = std::string(50, 'x') + "ABCDEFGHIJ";
  EXPECT_EQ(Read(), expected);
  EXPECT_EQ(Row(2), expected) << "only the ten added characters are printed";
  EXPECT_EQ(screen.TakeBells(), 0);
}

TEST_F(LineEditorTest, ControlCharactersAreText) {
  Type("A");
  Ctrl(keys::kCtrlC);
  Ctrl(keys::kTab);
  Type("B\r");
  EXPECT_EQ(Read(), "A\x03\tB");
}

TEST_F(LineEditorTest, HotKeysLeaveTheLineAlone) {
  std::vector<uint8_t> tuned;
  int voice = 0, repaints = 0;
  services.tuningKey = [&](uint8_t scan) { tuned.push_back(scan); };
  services.sendVoice = [&] { ++voice; };
  services.repaint = [&] { ++repaints; };
  Type("AB");
  for (uint8_t scan : {keys::kHome, keys::kEnd, keys::kPgUp, keys::kPgDn, keys::kUp, keys::kDown,
                       keys::kLeft, keys::kRight, keys::kDel, uint8_t{133}, keys::kF1})
    Ext(scan);
  Ctrl(keys::kCtrlV);
  Ctrl(keys::kCtrlL);
  Type("C\r");
  EXPECT_EQ(Read(), "ABC");
  EXPECT_EQ(tuned, (std::vector<uint8_t>{keys::kHome, keys::kEnd, keys::kPgUp, keys::kPgDn, keys::kUp,
                                         keys::kDown, keys::kLeft, keys::kRight}));
  EXPECT_EQ(voice, 1);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(Row(1), "ABC");
  EXPECT_FALSE(con.quitRequested);
}

TEST_F(LineEditorTest, FunctionKeyTextReplacesTheLineWithoutEcho) {
  ASSERT_TRUE(con.fkeys.StoreMacro(1, 3, "lock on"));  // Shift-F3
  Type("XYZ");
  Ext(keys::kF1 + 1);  // F2 holds nothing
  Ext(keys::kShiftF1 + 2);
  Type("never read\r");
  EXPECT_EQ(Read(), "lock on");
  EXPECT_EQ(con.previousLine, "lock on");
  EXPECT_EQ(Row(1), "XYZ");
  EXPECT_EQ(screen.WhereY(), 2);
}

TEST_F(LineEditorTest, AltXEndsTheLineWithWhatWasTyped) {
  Type("LOCK ON");
  Ext(keys::kAltX);
  Type("X\r");
  EXPECT_EQ(Read(), "LOCK ON");
  EXPECT_TRUE(con.quitRequested);
  EXPECT_EQ(keys.Queued(), 2);
}

TEST_F(LineEditorTest, HeldArrowSendsOneStepPerKeyHandled) {
  // Typematic repeat every 30 ms for 600 ms; each step takes 200 ms on the link.
  const int64_t t0 = clock.NowNs();
  for (int i = 0; i < 20; ++i) At(t0 + i * 30 * kMs, Key::Ext(keys::kUp));
  At(t0 + 1000 * kMs, Key::Char(kEnter));
  std::vector<int64_t> steps;
  services.tuningKey = [&](uint8_t scan) {
    EXPECT_EQ(scan, keys::kUp);
    steps.push_back(clock.NowNs() - t0);
    clock.Advance(200 * kMs);
  };
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(steps, (std::vector<int64_t>{0, 210 * kMs, 420 * kMs}));
}

TEST_F(LineEditorTest, PastedLineArrivesWhole) {
  Type("vfo 14195.5\rnext");
  EXPECT_EQ(Read(), "vfo 14195.5");
  EXPECT_EQ(keys.Queued(), 4) << "the rest of the paste waits for the next line";
  Type("\r");
  EXPECT_EQ(Read(), "next");
}

class IdleRefreshTest : public LineEditorTest {
 protected:
  IdleRefreshTest() {
    panel.shown = true;
    panel.IdleTimer().StartTimer();
    panel.onRefresh = [this] { refreshes.push_back(clock.NowNs() - t0); };
    panel.onClockTick = [this] {
      ticks.push_back(clock.NowNs() - t0);
      return clock.NowNs() + kSecond;
    };
  }
  const int64_t t0 = clock.NowNs();
  static constexpr int64_t kSecond = 1000 * kMs;
  std::vector<int64_t> refreshes;
  std::vector<int64_t> ticks;
};

TEST_F(IdleRefreshTest, RefreshAfterMoreThanEighteenIdleTicks) {
  At(t0 + 3000 * kMs, Key::Char(kEnter));
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(refreshes, (std::vector<int64_t>{TicksToNs(19), 2 * TicksToNs(19)}));
  EXPECT_EQ(ticks, (std::vector<int64_t>{0, kSecond, 2 * kSecond})) << "the panel clock goes on every second";
  EXPECT_LE(waits, 12) << "the editor sleeps until the next deadline";
}

TEST_F(IdleRefreshTest, NoRefreshWhileTyping) {
  for (int i = 1; i <= 6; ++i) At(t0 + i * 500 * kMs, Key::Char('a'));
  At(t0 + 3400 * kMs, Key::Char(kEnter));
  EXPECT_EQ(Read(), "aaaaaa");
  EXPECT_TRUE(refreshes.empty());
}

TEST_F(IdleRefreshTest, NothingPeriodicWithoutTheStatusScreen) {
  panel.shown = false;
  At(t0 + 5000 * kMs, Key::Char(kEnter));
  EXPECT_EQ(Read(), "");
  EXPECT_TRUE(refreshes.empty());
  EXPECT_TRUE(ticks.empty());
  EXPECT_EQ(waits, 2) << "one wait for the one key, then its reading";
}

}  // namespace
}  // namespace talvor::test
