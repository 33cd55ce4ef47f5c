// MEMORY against the simulated transceiver: the report, ON, channel selection,
// CLEAR, DUMP and LIST, what the rig received and what the screen shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/rig/RigFixture.h"

namespace talvor::test {
namespace {

using Strings = std::vector<std::string>;

constexpr int64_t kSecond = 1'000'000'000;
const std::string kUsage = " use MEMORY with : CLEAR, ON, DUMP, LIST, ## (Mem.ch.), GET, PUT";
const std::string kPause = " >> Press any key to continue <<";
const std::string kConfirmClear = " Clear all memories , are you sure ? (Y\xB3N)";
const std::string kZeros = "00000000000000000";

// The fixture's table with the program's own MEMORY entry in it.
class MemoryCommandTest : public RigFixture {
 protected:
  MemoryCommandTest() {
    services.dispatch = [this](std::string_view line) { memory.Dispatch(line); };
    // A loop over the channels that never ends fails instead of hanging.
    Core().SetCommandObserver([this](std::string_view) {
      if (++commands > kRunaway) throw std::runtime_error("the rig was sent too many commands");
    });
  }

  void Run(std::string_view line) { memory.Dispatch(line); }

  void Store(int index, int64_t hz, char mode) {
    Core().StoreMemory(index, sim::ChannelData{hz, mode, "00000"});
  }
  // A key that arrives later than anything the command does without waiting.
  void KeyLater(uint8_t ch = 'x') { keys.PushAfter(Key::Char(ch), kSecond); }
  void CtrlCNow() { keys.Type("\x03"); }

  Strings Reads() {
    Strings out;
    for (const std::string& c : Sent())
      if (c.rfind("MR0", 0) == 0) out.push_back(c);
    return out;
  }
  // INFORMATION ON as the command does it.
  void ShowPanel() {
    panel.SetShown(true);
    panel.DrawFrame();
    panel.Refresh();
  }
  // What the screen showed each time the command waited for a key (the same
  // screen seen twice in a row counts once).
  std::vector<Strings> ScreensAtWaits() { return waits; }
  void WatchWaits() {
    keys.beforeWait = [this] {
      if (!Sent().empty()) sentBeforeWait = Sent().back();
      Strings now = Lines();
      if (waits.empty() || waits.back() != now) waits.push_back(now);
    };
  }

  // Runs `line` with LK1 and two channel reads answered, then a silent rig:
  // the exit code the program ended with, 0 when it did not end.
  int EndCodeOf(std::string_view line) {
    port.SetMuteAfter(Core().CommandCount() + 3);
    KeyLater();
    try {
      Run(line);
    } catch (const ProgramEnded& ended) {
      return ended.code;
    }
    return 0;
  }

  static constexpr int kRunaway = 2000;
  int commands = 0;
  std::vector<Strings> waits;
  std::string sentBeforeWait;  // the last command out when a wait began
  Dispatcher memory{con, BuildCommandTable(ctx)};
};

// A DUMP cell: every one is 19 characters wide.
std::string Cell(std::string text) {
  text.resize(19, ' ');
  return text;
}
std::string DumpRow(std::string a, std::string b, std::string c, std::string d) {
  std::string row = Cell(a) + Cell(b) + Cell(c) + Cell(d);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

TEST_F(MemoryCommandTest, ReportsMemoryModeAndTheSelectedChannel) {
  TuneMemory(12, 7'050'000);
  Settle();
  Run("MEMORY");
  EXPECT_EQ(Lines(), Strings{" MEMORY-Mode is ON. Selected Memorychannel is 12"});
  Tune(sim::kVfoB, 7'050'000);
  Core().SelectChannel(3);
  Forget();
  Run("MEMORY");
  EXPECT_EQ(Lines(), Strings{" MEMORY-Mode is OFF. Selected Memorychannel is 3"});
}

TEST_F(MemoryCommandTest, OnSelectsMemoryWithoutAnotherPoll) {
  Settle();
  Run("MEMORY ON");
  EXPECT_EQ(Lines(), Strings{" Ok, Memory Mode active"});
  EXPECT_EQ(Sent(), Strings{"FN2"});
  EXPECT_EQ(State().rxFunction, sim::kMemory);
  rig.rigSpec.LearnIdentity("009");
  Forget();
  Run("MEMORY O");
  EXPECT_EQ(Sent(), (Strings{"FR2", "FT2"}));
}

TEST_F(MemoryCommandTest, WordsThatAreNeitherSubCommandNorChannelNumberGetTheUsage) {
  Settle();
  // "$10" is a number to ParseNumber, "OF" begins no sub-command: neither selects a channel.
  for (const char* word : {"OF", "OFF", "1A", "$10", "+", "-", "5.0", "CLEARX", "X"}) {
    Forget();
    Run(std::string("MEMORY ") + word);
    EXPECT_EQ(Lines(), Strings{kUsage}) << word;
    EXPECT_TRUE(Sent().empty()) << word;
  }
}

TEST_F(MemoryCommandTest, SubCommandsByTheirFirstLetters) {
  Settle();
  keys.Type("nnn");
  for (const char* word : {"C", "CL", "CLEAR"}) {
    Forget();
    Run(std::string("MEMORY ") + word);
    EXPECT_EQ(Lines(), (Strings{kConfirmClear, " NO Memories cleared"})) << word;
  }
  for (int page = 0; page < 4; ++page) KeyLater();
  Run("MEMORY L");
  EXPECT_EQ(Reads().size(), 100u) << "L is LIST";
  Forget();
  KeyLater();
  Run("MEMORY D");
  EXPECT_EQ(Reads().size(), 100u) << "D is DUMP";
}

TEST_F(MemoryCommandTest, SelectingAChannel) {
  TuneMemory(3, 7'050'000);
  Store(7, 14'250'000, '2');
  Settle();
  Run("MEMORY 7");
  ASSERT_FALSE(Sent().empty());
  EXPECT_EQ(Sent().front(), "MC107");
  EXPECT_EQ(Settings(), Strings{"MC107"});
  EXPECT_EQ(Count("IF"), 2) << "one poll to see the mode, and UpdateStatus's";
  EXPECT_EQ(Lines(), Strings{" Ok, switched to Memorychannel 7"});
  EXPECT_EQ(State().channel, 7);
  EXPECT_EQ(rig.state.Status().channel, 7);

  // The number is echoed as typed; the sign belongs to it.
  struct Case {
    const char* word;
    const char* sent;
  } cases[] = {{"+05", "MC105"}, {"0", "MC100"}, {"99", "MC199"}};
  for (const Case& c : cases) {
    Forget();
    Run(std::string("MEMORY ") + c.word);
    EXPECT_EQ(Settings(), Strings{c.sent}) << c.word;
    EXPECT_EQ(Lines(), Strings{std::string(" Ok, switched to Memorychannel ") + c.word}) << c.word;
  }
}

TEST_F(MemoryCommandTest, SelectingAChannelOutsideMemoryModeWarnsAfterSending) {
  Tune(sim::kVfoA, 14'250'000);
  Settle();
  Run("MEMORY 12");
  EXPECT_EQ(Settings(), Strings{"MC112"});
  EXPECT_EQ(Lines(), (Strings{" Ok, switched to Memorychannel 12",
                              " Warning: MEMORY-Mode currently not active !"}));
  EXPECT_EQ(State().channel, 12);
}

TEST_F(MemoryCommandTest, ChannelNumbersOutOfRangeSendNothing) {
  Settle();
  for (const char* word : {"100", "-1", "255", "256", "99999999999999999999"}) {
    Forget();
    Run(std::string("MEMORY ") + word);
    EXPECT_EQ(Lines(), Strings{" Error, numeric value out of range [00-99]"}) << word;
    EXPECT_TRUE(Sent().empty()) << word;
  }
  rig.rigSpec.memCh = 39;
  Forget();
  Run("MEMORY 40");
  EXPECT_EQ(Lines(), Strings{" Error, numeric value out of range [00-39]"});
  Forget();
  Run("MEMORY 39");
  EXPECT_EQ(Settings(), Strings{"MC139"});
}

TEST_F(MemoryCommandTest, ClearDeclinedSendsNothingAndKeepsTheNotes) {
  Store(5, 7'050'000, '1');
  channels.notes.Append(5, "Net");
  Settle();
  for (const Key key : {Key::Char('n'), Key::Char('N'), Key::Char(keys::kEnter), Key::Char('x'),
                        Key::Ext(keys::kDel)}) {
    Forget();
    keys.PushAfter(key);
    Run("MEMORY CLEAR");
    EXPECT_EQ(Lines(), (Strings{kConfirmClear, " NO Memories cleared"})) << int(key.ch);
    EXPECT_TRUE(Sent().empty());
  }
  EXPECT_EQ(Core().state().memories[5].rx.hz, 7'050'000);
  EXPECT_EQ(channels.notes.FirstNote(5), "Net");
}

TEST_F(MemoryCommandTest, ClearConfirmedEmptiesEveryChannelAndEveryNote) {
  for (const char answer : {'y', 'Y'}) {
    Store(0, 7'050'000, '1');
    Store(50, 14'250'000, '2');
    Store(95, 21'000'000, '3');
    Core().StoreMemoryTx(95, sim::ChannelData{21'100'000, '3', "00000"});
    Store(99, 28'500'000, '2');
    // The channel of the store's last record loses it too.
    channels.notes.Append(0, "zero");
    channels.notes.Append(50, "fifty a");
    channels.notes.Append(50, "fifty b");
    channels.notes.Append(99, "last");
    Settle();
    keys.Type(std::string(1, answer));
    Run("MEMORY CLEAR");
    Strings expected;
    for (int i = 0; i < 100; ++i) expected.push_back("MW01" + TwoDigits(i) + kZeros);
    EXPECT_EQ(Sent(), expected) << answer;
    for (int i = 0; i < 100; ++i) {
      EXPECT_TRUE(State().memories[i].rx.Empty()) << i;
      EXPECT_TRUE(State().memories[i].tx.Empty()) << i;
    }
    EXPECT_TRUE(channels.notes.Empty());
    // Each progress line overwrites the one before; a complete run adds nothing.
    EXPECT_EQ(Lines(), (Strings{kConfirmClear, " Ok, clearing all Memories", " Clearing Ch. 99"}));
    // It stays: the prompt that follows is written on the line below.
    EXPECT_EQ(screen.WhereX(), 1);
    con.Write("TS440 CI > ");
    EXPECT_EQ(Lines(), (Strings{kConfirmClear, " Ok, clearing all Memories", " Clearing Ch. 99", "TS440 CI >"}));
  }
}

TEST_F(MemoryCommandTest, CtrlCStopsClearAfterTheChannelInProgress) {
  struct Case {
    const char* keys;
    std::size_t cleared;
    const char* lastProgress;
  } cases[] = {
      {"Y\x03", 1, " Clearing Ch.  0"},
      // Another key is read and dropped; the Ctrl-C after it stops the run.
      {"Yx\x03", 2, " Clearing Ch.  1"},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 100; ++i) Store(i, 7'000'000 + 1000 * i, '1');
    channels.notes.Append(1, "one");
    channels.notes.Append(2, "two");
    Settle();
    keys.Type(c.keys);
    Run("MEMORY CLEAR");
    EXPECT_EQ(Sent().size(), c.cleared) << c.keys;
    EXPECT_EQ(Lines(), (Strings{kConfirmClear, " Ok, clearing all Memories", c.lastProgress,
                                " MEMORY CLEAR aborted by ^C"}))
        << c.keys;
    EXPECT_TRUE(State().memories[c.cleared - 1].rx.Empty());
    EXPECT_EQ(State().memories[c.cleared].rx.hz, 7'000'000 + 1000 * int64_t(c.cleared));
    EXPECT_EQ(channels.notes.FirstNote(2), "two") << "a channel not reached keeps its note";
    channels.notes.RemoveChannel(1);
    channels.notes.RemoveChannel(2);
  }
}

TEST_F(MemoryCommandTest, ClearRefreshesThePanelSoThatTheStationLineLosesItsNote) {
  TuneMemory(0, 14'250'000);
  channels.notes.Append(0, "Club station DL0XX");
  ShowPanel();
  ASSERT_EQ(screen.RowText(17).substr(11, 18), "Club station DL0XX");
  Forget();
  keys.Type("y");
  Run("MEMORY CLEAR");
  EXPECT_EQ(screen.RowText(17).substr(11, 18), std::string(18, ' '));
  ASSERT_GE(Sent().size(), 101u);
  EXPECT_EQ(Sent()[99], "MW0199" + kZeros);
  EXPECT_EQ(Sent()[100], "IF") << "the refresh reads the rig again";

  // Without the panel there is nothing to refresh.
  panel.SetShown(false);
  Forget();
  keys.Type("y");
  Run("MEMORY CLEAR");
  ASSERT_FALSE(Sent().empty());
  EXPECT_EQ(Sent().back(), "MW0199" + kZeros);
}

// MemCh 255 (four banks of 64) is the last index an 8-bit counter can hold.
TEST_F(MemoryCommandTest, RunsOverTheChannelsEndOnAModelWith256Channels) {
  rig.rigSpec.memCh = 255;
  rig.rigSpec.memBanks = 4;
  Settle();
  keys.Type("y");
  Run("MEMORY CLEAR");
  ASSERT_EQ(Sent().size(), 256u);
  EXPECT_EQ(Sent()[63], "MW0163" + kZeros);
  EXPECT_EQ(Sent()[64], "MW0200" + kZeros);
  EXPECT_EQ(Sent().back(), "MW0463" + kZeros);

  Forget();
  keys.whenExhausted = WhenExhausted::KeyForEver(Key::Char(' '));
  Run("MEMORY LIST");
  ASSERT_EQ(Reads().size(), 256u);
  EXPECT_EQ(Reads().back(), "MR0463");
  EXPECT_EQ(Sent().back(), "LK0");
}

TEST_F(MemoryCommandTest, DumpShowsTheHundredCellGrid) {
  Store(0, 7'050'000, '1');
  Store(14, 14'250'000, '2');
  Store(75, 28'500'050, '6');
  Store(99, 3'500'000, '3');
  Store(26, 145'000'000, '4');
  Settle();
  WatchWaits();
  KeyLater();
  Run("MEMORY DUMP");

  Strings reads = Reads();
  ASSERT_EQ(reads.size(), 100u);
  EXPECT_EQ((Strings{reads.begin(), reads.begin() + 5}),
            (Strings{"MR0100", "MR0125", "MR0150", "MR0175", "MR0101"}))
      << "row by row: r, r + 25, r + 50, r + 75";
  EXPECT_EQ(Sent().front(), "LK1");
  EXPECT_EQ(Sent().back(), "LK0");
  EXPECT_EQ(sentBeforeWait, "LK0") << "the rig is unlocked before the key is awaited";

  ASSERT_EQ(ScreensAtWaits().size(), 1u) << "one wait for a key, after the grid";
  const Strings grid = ScreensAtWaits()[0];
  ASSERT_EQ(grid.size(), 25u) << "25 rows on 25 lines, unscrolled";
  EXPECT_EQ(grid[0], DumpRow("00: 07.050.00 LSB", "25:", "50:", "75: 28.500.05 FSK"));
  EXPECT_EQ(grid[1], DumpRow("01:", "26: 45.000.00 FM", "51:", "76:"))
      << "tens and units of MHz only";
  EXPECT_EQ(grid[14], DumpRow("14: 14.250.00 USB", "39:", "64:", "89:"));
  EXPECT_EQ(grid[24], DumpRow("24:", "49:", "74:", "99: 03.500.00 CW"));
  EXPECT_EQ(keys.Queued(), 0) << "the key ended the dump";
}

// A cell reaches the screen while the command for the next one is out, not
// between its answer and that command: when the rig hears the read of the
// third cell, the screen shows the first but not yet the second. LIST's lines
// likewise; the grid and the list come out whole all the same.
TEST_F(MemoryCommandTest, DumpAndListShowAChannelWhileTheNextCommandIsOut) {
  Store(0, 7'050'000, '1');
  Store(25, 14'250'000, '2');
  Store(1, 21'000'000, '3');
  struct Case {
    const char* line;
    std::string third;   // the read after the first two
    std::string first;   // what the first shows
    std::string second;  // what the second shows
    int keys;            // DUMP's key at its end, LIST's at its four pages
  };
  const Case cases[] = {
      {"MEMORY DUMP", "MR0150", "00: 07.050.00 LSB", "25: 14.250.00 USB", 1},
      {"MEMORY LIST", "MR0102", "00: 07.050.00 LSB", "01: 21.000.00 CW", 4},
  };
  for (const Case& c : cases) {
    Settle();
    for (int k = 0; k < c.keys; ++k) KeyLater();
    std::string screenAtThird;
    Core().SetCommandObserver([&](std::string_view command) {
      ++commands;
      if (command == c.third) {
        for (const std::string& row : Lines()) screenAtThird += row + "\n";
      }
    });
    Run(c.line);
    EXPECT_NE(screenAtThird.find(c.first), std::string::npos) << c.line << "\n" << screenAtThird;
    EXPECT_EQ(screenAtThird.find(c.second), std::string::npos) << c.line << "\n" << screenAtThird;
    EXPECT_EQ(Reads().size(), 100u) << c.line;
    EXPECT_EQ(keys.Queued(), 0) << c.line;
  }
}

TEST_F(MemoryCommandTest, DumpAsksOnlyForTheModelsChannels) {
  rig.rigSpec.memCh = 39;
  Store(39, 7'050'000, '1');
  Store(60, 14'250'000, '2');
  Settle();
  KeyLater();
  Run("MEMORY DUMP");
  Strings reads = Reads();
  std::sort(reads.begin(), reads.end());
  Strings expected;
  for (int i = 0; i <= 39; ++i) expected.push_back("MR01" + TwoDigits(i));
  EXPECT_EQ(reads, expected);
  EXPECT_EQ(Row(15), DumpRow("14:", "39: 07.050.00 LSB", "64:", "89:"));
  EXPECT_EQ(Row(11), DumpRow("10:", "35:", "60:", "85:")) << "a cell above MemCh is left empty";
}

TEST_F(MemoryCommandTest, CtrlCStopsDumpAfterTheRowInProgress) {
  Store(50, 7'050'000, '1');
  Settle();
  CtrlCNow();
  KeyLater();
  Run("MEMORY DUMP");
  EXPECT_EQ(Sent(), (Strings{"LK1", "MR0100", "MR0125", "MR0150", "MR0175", "LK0"}));
  EXPECT_EQ(Lines(), (Strings{DumpRow("00:", "25:", "50: 07.050.00 LSB", "75:"), "",
                              " MEMORY DUMP aborted by ^C"}));
  EXPECT_EQ(keys.Queued(), 0);
}

TEST_F(MemoryCommandTest, ListAndDumpOnIdentity003SelectVfoAAndUnlock) {
  rig.rigSpec.LearnIdentity("003");
  for (const char* line : {"MEMORY DUMP", "MEMORY LIST"}) {
    Settle();
    CtrlCNow();
    if (line == std::string("MEMORY DUMP")) KeyLater();
    Run(line);
    ASSERT_GE(Sent().size(), 3u) << line;
    EXPECT_EQ((Strings{Sent()[0], Sent()[1], Sent()[2]}), (Strings{"FN0", "LK0", "MR0100"}))
        << line;
    EXPECT_EQ(Sent().back(), "LK0") << line;
    EXPECT_EQ(Count("LK1"), 0) << line;
  }
}

TEST_F(MemoryCommandTest, ARigThatStopsAnsweringEndsDumpWith1111) {
  Settle();
  EXPECT_EQ(EndCodeOf("MEMORY DUMP"), 1111);
  EXPECT_EQ(Reads().size(), 3u) << "nothing is asked after the failed read";
}

TEST_F(MemoryCommandTest, ARigThatStopsAnsweringEndsListWith1111) {
  Settle();
  EXPECT_EQ(EndCodeOf("MEMORY LIST"), 1111);
  EXPECT_EQ(Reads().size(), 3u) << "nothing is asked after the failed read";
}

TEST_F(MemoryCommandTest, ListShowsChannelsWithTheirNotes) {
  rig.rigSpec.memCh = 19;
  Store(3, 7'050'000, '1');
  Store(14, 14'250'000, '2');
  Store(15, 21'000'000, '3');
  Store(5, 7'070'000, '1');
  channels.notes.Append(3, "three");
  channels.notes.Append(14, "first");
  channels.notes.Append(14, "second");
  channels.notes.Append(14, "third");
  channels.notes.Append(5, std::string(67, 'N'));
  Settle();
  Run("MEMORY LIST");
  Strings expected;
  for (int i = 0; i < 20; ++i) {
    if (i == 3) expected.push_back("03: 07.050.00 LSB  three");
    else if (i == 5) expected.push_back("05: 07.070.00 LSB  " + std::string(60, 'N'));
    else if (i == 14)
      expected.insert(expected.end(), {"14: 14.250.00 USB  first", "second", "third"});
    else if (i == 15) expected.push_back("15: 21.000.00 CW");
    else expected.push_back(TwoDigits(i) + ":");
  }
  EXPECT_EQ(Lines(), expected) << "lines cut to 79 columns never wrap";
  EXPECT_EQ(Sent().front(), "LK1");
  EXPECT_EQ(Sent().back(), "LK0");
  EXPECT_EQ(Reads().size(), 20u);
}

TEST_F(MemoryCommandTest, ListPausesWhenAPageIsFull) {
  channels.notes.Append(10, "first");
  channels.notes.Append(10, "second");
  channels.notes.Append(10, "third");
  Store(10, 14'250'000, '2');
  // 102 lines: with 24 a page, four pauses.
  for (int i = 0; i < 4; ++i) KeyLater();
  Settle();
  WatchWaits();
  Run("MEMORY LIST");
  const std::vector<Strings> pages = ScreensAtWaits();
  ASSERT_EQ(pages.size(), 4u);
  // The notes count as lines: the first page ends at channel 21.
  const std::string firstAndLast[4][2] = {
      {"00:", "21:"}, {"22:", "45:"}, {"46:", "69:"}, {"70:", "93:"}};
  for (int p = 0; p < 4; ++p) {
    ASSERT_EQ(pages[p].size(), 25u) << p;
    EXPECT_EQ(pages[p][0], firstAndLast[p][0]) << p;
    EXPECT_EQ(pages[p][23], firstAndLast[p][1]) << p;
    EXPECT_EQ(pages[p][24], kPause) << p;
  }
  EXPECT_EQ(pages[0][10], "10: 14.250.00 USB  first");
  EXPECT_EQ(pages[0][12], "third");
  const Strings end = Lines();
  EXPECT_EQ(end.back(), "99:");
  for (const std::string& row : end) EXPECT_NE(row, kPause) << "the pause line is erased";
  EXPECT_EQ(keys.Queued(), 0);
}

// Ctrl-C at the page pause stops the listing there, as between channels: no
// line of the next page, no further channel read, and the rig unlocked.
TEST_F(MemoryCommandTest, CtrlCAtThePagePauseStopsTheList) {
  Store(10, 14'250'000, '2');
  KeyLater(keys::kCtrlC);
  Settle();
  WatchWaits();
  Run("MEMORY LIST");
  ASSERT_EQ(ScreensAtWaits().size(), 1u) << "one pause";
  const Strings lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Strings(lines.end() - 3, lines.end()), (Strings{"23:", "", " MEMORY LIST aborted by ^C"}));
  for (const std::string& row : lines) EXPECT_NE(row, "24:") << "nothing of the next page";
  EXPECT_LE(Reads().size(), 26u);
  EXPECT_EQ(Sent().back(), "LK0");
}

TEST_F(MemoryCommandTest, ListPageFollowsTheScreenHeight) {
  screen.Resize(43);
  for (int i = 0; i < 2; ++i) KeyLater();
  Settle();
  WatchWaits();
  Run("MEMORY LIST");
  const std::vector<Strings> pages = ScreensAtWaits();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0][41], "41:");
  EXPECT_EQ(pages[0][42], kPause);
  EXPECT_EQ(pages[1][41], "83:");
}

TEST_F(MemoryCommandTest, CtrlCStopsListAfterTheChannelInProgress) {
  Store(0, 7'050'000, '1');
  channels.notes.Append(0, "a");
  channels.notes.Append(0, "b");
  Settle();
  CtrlCNow();
  Run("MEMORY LIST");
  EXPECT_EQ(Sent(), (Strings{"LK1", "MR0100", "LK0"}));
  EXPECT_EQ(Lines(), (Strings{"00: 07.050.00 LSB  a", "b", "", " MEMORY LIST aborted by ^C"}));
}

TEST_F(MemoryCommandTest, ListAndDumpDrawThePanelAgainAfterTheirKey) {
  for (const char* line : {"MEMORY LIST", "MEMORY DUMP"}) {
    rig.rigSpec.memCh = 9;
    Store(0, 7'050'000, '1');
    ShowPanel();
    Forget();
    WatchWaits();
    KeyLater();
    Run(line);
    ASSERT_FALSE(waits.empty()) << line;
    EXPECT_EQ(screen.WindowRect(), (Rect{1, 20, 80, 25})) << line;
    EXPECT_EQ(Row(8).substr(8, 12), "   14.250.00") << line << ": VFO A on the panel";
    EXPECT_EQ(keys.Queued(), 0) << line;
    waits.clear();
  }
  // LIST ends with message 120 under the list before the panel comes back.
  rig.rigSpec.memCh = 9;
  Forget();
  WatchWaits();
  KeyLater();
  Run("MEMORY LIST");
  ASSERT_FALSE(waits.empty());
  const Strings before = waits.front();
  ASSERT_GE(before.size(), 3u);
  EXPECT_EQ((Strings{before.end() - 3, before.end()}), (Strings{"09:", "", kPause}));
}

// A model with fewer channels than its description file claims answers "?"
// for the ones it does not have.
class MemoryOnASmallRigTest : public MemoryCommandTest {
 protected:
  MemoryOnASmallRigTest() {
    link.SetPort(small);
    small.core().SetCommandObserver([this](std::string_view) {
      if (++commands > kRunaway) throw std::runtime_error("the rig was sent too many commands");
    });
  }
  SimPort small{*sim::FindModel("001"), &clock};
};

TEST_F(MemoryOnASmallRigTest, AnswersThatAreNoMemoryRecordShowAsEmptyChannels) {
  ASSERT_EQ(small.core().model().channels, 40);
  small.core().StoreMemory(39, sim::ChannelData{7'050'000, '1', "00000"});
  KeyLater();
  Run("MEMORY DUMP");
  EXPECT_EQ(small.core().Execute("MR0140"), "?;");
  EXPECT_EQ(Row(15), DumpRow("14:", "39: 07.050.00 LSB", "64:", "89:"));
  EXPECT_EQ(Row(16), DumpRow("15:", "40:", "65:", "90:"));
  EXPECT_EQ(Row(25), DumpRow("24:", "49:", "74:", "99:"));

  keys.whenExhausted = WhenExhausted::KeyForEver(Key::Char(' '));
  Run("MEMORY LIST");
  const Strings end = Lines();
  ASSERT_GE(end.size(), 4u);
  EXPECT_EQ((Strings{end.end() - 4, end.end()}), (Strings{"96:", "97:", "98:", "99:"}));
}

}  // namespace
}  // namespace talvor::test
