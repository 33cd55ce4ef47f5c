// The status panel against the simulated transceiver: what a refresh asks the
// rig, what it writes where, and the clock between refreshes.
#include "rig/StatusView.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "screen/StatusPanel.h"
#include "console/CommandLoop.h"
#include "tests/rig/RigFixture.h"

namespace talvor::test {
namespace {

constexpr uint8_t Attr(int fg, int bg, bool blink = false) {
  return static_cast<uint8_t>(fg | (bg << 4) | (blink ? 0x80 : 0));
}

// Field cells that a refresh of a changed state rewrites (column, row).
struct Spot {
  int column, row;
};
constexpr Spot kFieldSpots[] = {{67, 8}, {48, 8}, {32, 8}, {23, 15}, {69, 15}, {8, 15},
                                {39, 15}, {55, 15}, {9, 8}, {9, 10}, {9, 12}, {10, 5},
                                {51, 11}, {12, 17}};

class StatusViewTest : public RigFixture {
 protected:
  StatusViewTest() {
    con.wallClock = [this] { return wall; };
    Tune(sim::kVfoA, 14'250'000);
    State().vfoHz[sim::kVfoB] = 7'050'000;
    State().vfoMode[sim::kVfoA] = '2';
  }

  // INFORMATION ON as the command does it.
  void ShowPanel() {
    panel.SetShown(true);
    panel.DrawFrame();
    panel.Refresh();
  }
  std::string Cells(int column, int row, int n) const {
    return screen.RowText(row).substr(column - 1, n);
  }
  void MarkFields() {
    for (const Spot& s : kFieldSpots) screen.Put(s.column, s.row, "@", 0x4E);
  }
  int MarkedFields() const {
    int n = 0;
    for (const Spot& s : kFieldSpots) n += screen.At(s.column, s.row).ch == '@';
    return n;
  }
  std::vector<Cell> AllCells() const {
    std::vector<Cell> out;
    for (int r = 1; r <= screen.Rows(); ++r)
      for (int c = 1; c <= 80; ++c) out.push_back(screen.At(c, r));
    return out;
  }

  std::time_t wall = 1'700'000'000;
};

TEST_F(StatusViewTest, InformationOnShowsTheRigOnThePanel) {
  channels.notes.Append(0, "Club station DL0XX");
  ShowPanel();
  EXPECT_EQ(Cells(9, 8, 12), "   14.250.00") << "VFO A";
  EXPECT_EQ(Cells(9, 10, 12), "    7.050.00") << "VFO B";
  EXPECT_EQ(Cells(71, 2, 8), ClockText(wall));
  EXPECT_EQ(Cells(67, 8, 5), "+0.00");
  EXPECT_EQ(Cells(48, 8, 3), "off");
  EXPECT_EQ(Cells(32, 8, 3), "off");
  EXPECT_EQ(Cells(23, 15, 2), "00");
  EXPECT_EQ(Cells(8, 15, 3), "USB");
  EXPECT_EQ(Cells(39, 15, 3), "off");
  EXPECT_EQ(Cells(55, 15, 3), "off");
  EXPECT_EQ(Cells(69, 15, 8), "Receive ");
  EXPECT_EQ(Cells(12, 17, 18), "Club station DL0XX");
  // 14 250 kHz on the 30 MHz scale fills columns 10 to 38.
  for (int col = 10; col <= 70; ++col)
    EXPECT_EQ(screen.At(col, 5).ch, col <= 38 ? 219 : ' ') << "bar column " << col;
  EXPECT_EQ(screen.At(51, 11).ch, 179) << "marker under the 0";
  EXPECT_EQ(Cells(9, 4, 63), " 0         5        10        15        20        25        30 ");

  EXPECT_EQ(screen.At(9, 8).attr, Attr(11, 1)) << "VFO A in use: VFOActive on InfoBack";
  EXPECT_EQ(screen.At(9, 10).attr, Attr(3, 1)) << "VFO B: VFOInActive";
  EXPECT_EQ(screen.At(71, 2).attr, Attr(12, 1)) << "Clock";
  EXPECT_EQ(screen.WindowRect(), (Rect{1, 20, 80, 25}));
  EXPECT_EQ(screen.CursorColumn(), 1) << "the top left of the command area";
  EXPECT_EQ(screen.CursorRow(), 20);
  EXPECT_EQ(screen.GetCursorShape(), CursorShape::Normal);
  EXPECT_EQ(screen.TextAttr(), Attr(7, 0));
  for (int row = 19; row <= 25; ++row) EXPECT_EQ(Row(row), "");
  EXPECT_EQ(panel.Drawn(), panel.Fields()) << "the fields show the state as it stands";
}

TEST_F(StatusViewTest, AnIdleRefreshAsksIfOnceAndWritesOnlyTheClock) {
  ShowPanel();
  screen.Write("typed so far");
  MarkFields();
  Core().ClearLog();
  const int column = screen.CursorColumn(), row = screen.CursorRow();
  std::vector<Cell> before = AllCells();

  ++wall;
  panel.Refresh();
  EXPECT_EQ(Sent(), std::vector<std::string>{"IF"});
  EXPECT_EQ(MarkedFields(), static_cast<int>(std::size(kFieldSpots))) << "no field rewritten";
  EXPECT_EQ(Cells(71, 2, 8), ClockText(wall));
  std::vector<Cell> after = AllCells();
  for (std::size_t i = 0; i < after.size(); ++i) {
    const int c = static_cast<int>(i % 80) + 1, r = static_cast<int>(i / 80) + 1;
    if (r == 2 && c >= 71 && c <= 78) continue;
    EXPECT_EQ(after[i], before[i]) << "cell " << c << "," << r;
  }
  EXPECT_EQ(screen.CursorColumn(), column) << "the cursor is back where it was";
  EXPECT_EQ(screen.CursorRow(), row);
  EXPECT_EQ(screen.GetCursorShape(), CursorShape::Normal);
}

TEST_F(StatusViewTest, ForceRefreshRewritesEveryField) {
  ShowPanel();
  MarkFields();
  Core().ClearLog();
  panel.ForceRefresh();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"IF", "FA", "FB", "MR0100"}));
  EXPECT_EQ(MarkedFields(), 0);
  EXPECT_EQ(Cells(9, 8, 12), "   14.250.00");
}

TEST_F(StatusViewTest, ChangesShowAtTheNextRefresh) {
  ShowPanel();
  State().rit = true;
  State().offsetHz = -120;
  State().scanning = true;
  Tune(sim::kVfoB, 21'345'670);
  State().vfoMode[sim::kVfoB] = '4';
  Core().ClearLog();
  panel.Refresh();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"IF", "FA", "FB", "MR0100"}))
      << "a new frequency re-reads the VFOs and the memory";
  EXPECT_EQ(Cells(48, 8, 3), "on ");
  EXPECT_EQ(screen.At(48, 8).attr, Attr(4, 1)) << "RitOn";
  EXPECT_EQ(Cells(67, 8, 5), "-0.12");
  EXPECT_EQ(screen.At(67, 8).attr, Attr(14, 1)) << "RitActive";
  EXPECT_EQ(screen.At(51 - 12 / 5, 11).ch, 179);
  EXPECT_EQ(screen.At(51, 11).ch, ' ');
  EXPECT_EQ(Cells(39, 15, 3), "on ");
  EXPECT_EQ(Cells(9, 10, 12), "   21.345.67");
  EXPECT_EQ(screen.At(9, 10).attr, Attr(11, 1)) << "VFO B is now the one in use";
  EXPECT_EQ(screen.At(9, 8).attr, Attr(3, 1));
  EXPECT_EQ(Cells(8, 15, 3), "FM ");
  EXPECT_EQ(screen.At(8, 15).attr, Attr(14, 1)) << "AMFM";
  // 21 345 kHz at 500 kHz a column.
  EXPECT_EQ(screen.At(52, 5).ch, 219);
  EXPECT_EQ(screen.At(53, 5).ch, ' ');
}

// FM and AM stand out in their own colour; a mode the rig reports that is no
// digit leaves the field blank.
TEST_F(StatusViewTest, ModeNameAndItsColour) {
  struct Case {
    char mode;
    const char* name;
    int color;
  } cases[] = {{'1', "LSB", 2}, {'2', "USB", 2}, {'3', "CW ", 2}, {'4', "FM ", 14},
               {'5', "AM ", 14}, {'6', "FSK", 2}, {'7', "CWN", 2}, {'X', "   ", 2}};
  ShowPanel();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    State().vfoMode[sim::kVfoA] = c.mode;
    panel.Refresh();
    EXPECT_EQ(Cells(8, 15, 3), c.name);
    EXPECT_EQ(screen.At(8, 15).attr, Attr(c.color, 1));
  }
}

TEST_F(StatusViewTest, MemoryChannelInTwoDigits) {
  const struct {
    int index;
    const char* shown;
  } cases[] = {{5, "05"}, {42, "42"}, {0, "00"}, {99, "99"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    TuneMemory(c.index, 7'050'000);
    ShowPanel();
    EXPECT_EQ(Cells(23, 15, 2), c.shown);
    EXPECT_EQ(screen.At(23, 15).attr, Attr(3, 1)) << "MemChanel";
    EXPECT_EQ(Cells(9, 12, 12), "    7.050.00");
  }
}

TEST_F(StatusViewTest, TransmitBlinksRedAndMonochromeBright) {
  ShowPanel();
  State().transmitting = true;
  panel.Refresh();
  EXPECT_EQ(Cells(69, 15, 8), "Transmit");
  EXPECT_EQ(screen.At(69, 15).attr, Attr(4, 1, true));
  EXPECT_EQ(screen.At(40, 15).attr & 0x70, 0x10) << "the panel background is blue";
  EXPECT_EQ(screen.TextAttr(), Attr(7, 0)) << "no blink left for the command area";

  con.colorEnabled = false;
  ShowPanel();
  EXPECT_EQ(Cells(69, 15, 8), "Transmit");
  EXPECT_EQ(screen.At(69, 15).attr, Attr(15, 0, true));
  EXPECT_EQ(screen.At(9, 8).attr, Attr(15, 0)) << "the VFO in use stands out";
  EXPECT_EQ(screen.At(9, 10).attr, Attr(7, 0));
  EXPECT_EQ(screen.TextAttr(), Attr(7, 0));
}

TEST_F(StatusViewTest, RedrawStatusOnlyWhenShown) {
  screen.Write("command output");
  panel.Follow(Reaction::ScreenUsed);
  EXPECT_EQ(Sent(), std::vector<std::string>{});
  EXPECT_EQ(Row(1), "command output");

  panel.SetShown(true);
  con.scheme.Set(static_cast<int>(Element::InfoBack), 4);
  panel.Follow(Reaction::ScreenUsed);
  EXPECT_EQ(screen.At(1, 1).ch, 201) << "the frame is drawn";
  EXPECT_EQ(screen.At(1, 1).attr, Attr(7, 4)) << "in the scheme as it is now";
  EXPECT_EQ(Cells(9, 8, 12), "   14.250.00") << "and the fields";
  EXPECT_EQ(Sent(), (std::vector<std::string>{"IF", "FA", "FB", "MR0100"}));
}

TEST_F(StatusViewTest, DrawStatusFrameTakesTheScaleFromTheLimits) {
  rig.rigSpec.minRxFreq = 30;
  rig.rigSpec.maxRxFreq = 9'999'999;
  panel.SetShown(true);
  panel.DrawFrame();
  EXPECT_EQ(panel.Scale().scaleStart, 0);
  EXPECT_EQ(panel.Scale().scaleEnd, 10002);
  EXPECT_EQ(panel.Scale().kHzPerCell, 166700);
  EXPECT_FALSE(panel.Drawn()) << "every field is to be written again";
  panel.Refresh();
  EXPECT_EQ(screen.At(10, 5).ch, 219);
  EXPECT_EQ(screen.At(11, 5).ch, ' ') << "14 250 kHz is only the first column";
}

TEST_F(StatusViewTest, TickClockWritesTheClockWithoutAPoll) {
  ShowPanel();
  Core().ClearLog();
  const uint64_t generation = screen.Generation();
  panel.TickClock();
  EXPECT_EQ(screen.Generation(), generation) << "same second: nothing written";
  ++wall;
  panel.TickClock();
  EXPECT_EQ(Cells(71, 2, 8), ClockText(wall));
  EXPECT_EQ(screen.At(71, 2).attr, Attr(12, 1));
  EXPECT_EQ(Sent(), std::vector<std::string>{});
  EXPECT_EQ(screen.TextAttr(), Attr(7, 0));
  EXPECT_EQ(screen.CursorRow(), 20);

  panel.SetShown(false);
  con.UseWholeScreen();
  ++wall;
  panel.TickClock();
  EXPECT_EQ(Row(2), "") << "no panel, no clock";
}

// The wall clock turns its second at a phase of its own against the monotonic
// clock. Sleeping until the time TickClock names must show every second, soon
// after it turns, with about one wake-up a second once the phase is known.
TEST_F(StatusViewTest, TickClockFollowsTheTurnOfTheSecond) {
  for (int64_t phase : {0LL, 1LL, 123'456'789LL, 500'000'000LL, 999'999'999LL}) {
    SCOPED_TRACE(phase);
    panel.ForgetClockPhase();
    panel.SetShown(true);
    const int64_t start = clock.NowNs();
    auto wallAt = [&](int64_t ns) { return static_cast<std::time_t>((ns + phase) / 1'000'000'000); };
    con.wallClock = [&] { return wallAt(clock.NowNs()); };
    std::time_t shown = wallAt(start);
    int wakes = 0, lateWakes = 0;
    while (clock.NowNs() < start + 30'000'000'000LL) {
      int64_t next = panel.TickClock();
      ASSERT_GT(next, clock.NowNs());
      std::time_t now = wallAt(clock.NowNs());
      ASSERT_LE(now - shown, 1) << "a second was skipped";
      if (now != shown) {
        // When this second began on the monotonic clock.
        int64_t began = now * 1'000'000'000LL - phase;
        if (clock.NowNs() > start + 10'000'000'000LL) {
          EXPECT_LE(clock.NowNs() - began, 20'000'000) << "written late";
        }
        shown = now;
      }
      EXPECT_EQ(Cells(71, 2, 8), ClockText(now));
      if (clock.NowNs() > start + 10'000'000'000LL) ++lateWakes;
      ++wakes;
      clock.AdvanceTo(next);
    }
    EXPECT_LE(lateWakes, 20 * 3) << "about one wake-up a second once settled";
  }
}

// New colours redraw the frame and the fields; the command area, with the
// confirmation of SET COLOR and what stood there before, stays.
TEST_F(StatusViewTest, SetColorRedrawsThePanelAndKeepsTheCommandArea) {
  ShowPanel();
  con.WriteLn(" earlier output");
  Run("SET COLOR INFOBACK RED");
  EXPECT_EQ(Row(20), " earlier output");
  EXPECT_EQ(Row(21), " OK, InfoBack now set to RED");
  EXPECT_EQ(screen.At(1, 1).ch, 201) << "the frame is drawn";
  EXPECT_EQ(screen.At(1, 1).attr, Attr(7, 4)) << "on the new background";
  EXPECT_EQ(Cells(9, 8, 12), "   14.250.00") << "and the fields";
  EXPECT_EQ(screen.WindowRect(), (Rect{1, 20, 80, 25}));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 22) << "the cursor stays under the confirmation";
}

// A held tuning key: each step's own poll is what the panel shows, at once and
// without an exchange of its own.
TEST_F(StatusViewTest, ATuningKeyShowsTheStatusItsStepRead) {
  ShowPanel();
  Core().ClearLog();
  keys.Push(Key::Ext(keys::kPgUp), clock.NowNs());
  keys.Push(Key::Ext(keys::kPgUp), clock.NowNs() + 100'000'000);
  keys.Push(Key::Char(keys::kEnter), clock.NowNs() + 200'000'000);
  ReadCommandLine(con);
  EXPECT_EQ(Settings(), (std::vector<std::string>{"FA00015250000", "FA00016250000"}));
  EXPECT_EQ(Count("IF"), 2) << "one poll a step, none for the panel";
  // The second step read 15.250 MHz before it sent 16.250 MHz; no idle second
  // has passed for a refresh of its own.
  EXPECT_EQ(Cells(9, 8, 12), "   15.250.00");
}

}  // namespace
}  // namespace talvor::test
