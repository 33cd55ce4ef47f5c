// MODE, TX, RX, PTT and INFORMATION against the simulator; the mode tables.
#include <gtest/gtest.h>

#include "rig/Modes.h"
#include "tests/rig/RigFixture.h"

namespace talvor::test {
namespace {

using ModesTest = RigFixture;
using Strings = std::vector<std::string>;

// Drives mode, transmit and panel command lines through the fixture's dispatcher and compares what
// the simulated rig received with what the in-memory screen shows; the first two tests call the
// mode lookups directly. A scenario sets the simulator's state, calls Settle so that a poll brings
// the program's snapshot into line and the log and screen start empty, then runs a line and reads
// Sent, Settings, Lines or Row. Forget empties the log and screen without a poll, which separates
// two runs that must share one snapshot.
TEST(ModeNames, LookupByModeCharacter) {
  const std::pair<char, const char*> table[] = {
      {'0', "   "}, {'1', "LSB"}, {'2', "USB"}, {'3', "CW "}, {'4', "FM "}, {'5', "AM "},
      {'6', "FSK"}, {'7', "CWN"}, {'8', "   "}, {'9', "   "}, {'x', "   "}, {'\0', "   "}};
  for (auto [digit, name] : table) EXPECT_EQ(ModeName(digit), name) << digit;
}

// The text must be the beginning of a mode word, and the first word that fits wins: "F" begins
// both FM and FSK and gives '4', while "FS" fits FSK alone and gives '6'. Text longer than its
// word, such as "LSBX", gives '0'. So does empty text, although it begins every word.
TEST(ParseMode, FirstModeWordTheTextBegins) {
  const std::pair<const char*, char> table[] = {
      {"L", '1'},  {"LS", '1'}, {"LSB", '1'}, {"U", '2'},   {"C", '3'},  {"CW", '3'},
      {"F", '4'},  {"FM", '4'}, {"FS", '6'},  {"FSK", '6'}, {"A", '5'},  {"", '0'},
      {"CWN", '0'}, {"LSBX", '0'}, {"X", '0'}, {"AMX", '0'},
  };
  for (auto [text, digit] : table) EXPECT_EQ(ParseMode(text), digit) << '"' << text << '"';
}

TEST_F(ModesTest, ModeSetsAndReports) {
  const std::tuple<const char*, const char*, const char*> table[] = {
      {"MODE U", "MD2", " OK, Mode set to USB"},
      {"MODE CW", "MD3", " OK, Mode set to CW "},
      {"MO FS", "MD6", " OK, Mode set to FSK"},
      {"MODE L", "MD1", " OK, Mode set to LSB"},
  };
  for (auto [line, md, report] : table) {
    // Settling on every pass keeps the previous row's MD and IF out of the exact comparison with
    // Sent.
    Settle();
    Run(line);
    EXPECT_EQ(Sent(), (Strings{md, "IF"})) << line;
    // The raw row is cut to the report's length, so the blank that ends "CW " is compared too.
    EXPECT_EQ(screen.RowText(1).substr(0, std::string(report).size()), report) << line;
  }
}

// An unknown word is handled like a missing one: no MD goes out, a single IF refreshes the status,
// and the current mode is shown with the possible words.
TEST_F(ModesTest, ModeWithoutAModeWordShowsTheCurrentOne) {
  State().vfoMode[0] = '3';
  Settle();
  for (const char* line : {"MODE", "MODE XYZ"}) {
    Forget();
    Run(line);
    EXPECT_EQ(Sent(), Strings{"IF"}) << line;
    EXPECT_EQ(Lines(), (Strings{" Current Mode CW", " Possible Modes are: LSB, USB, CW, FM, AM ,FSK"}))
        << line;
  }
}

TEST_F(ModesTest, ModeToggleCountsUpToMaxModes) {
  struct Case {
    char from;
    int maxModes;
    const char* line;
  } cases[] = {
      {'1', 6, "MODE USB"}, {'5', 6, "MODE FSK"}, {'6', 6, "MODE LSB"}, {'4', 4, "MODE LSB"},
      {'6', 9, "MODE LSB"},  // no mode word past FSK, whatever the file says
      {'7', 7, "MODE LSB"}, {'8', 6, "MODE LSB"}, {'9', 6, "MODE LSB"}, {'0', 6, "MODE LSB"},
      {'1', 0, "MODE LSB"},
  };
  for (const Case& c : cases) {
    rig.rigSpec.maxModes = static_cast<uint8_t>(c.maxModes);
    rig.state.LearnMode(c.from);  // as last polled: TOGGLE makes no poll
    Forget();
    Run("MODE TOGGLE");
    ASSERT_FALSE(dispatched.empty());
    EXPECT_EQ(WordOf(dispatched.front(), 1, kBlankTab) + " " + WordOf(dispatched.front(), 2, kBlankTab),
              c.line)
        << c.from << "/" << c.maxModes;
  }
}

// Follows the toggle to the end: the poll in Settle brings '6' into the snapshot, the rebuilt line
// sends MD1, and the simulator's own mode changes to '1'.
TEST_F(ModesTest, ModeToggleFromFskSelectsLsb) {
  State().vfoMode[0] = '6';
  Settle();
  Run("MODE T");
  EXPECT_EQ(Settings(), Strings{"MD1"});
  EXPECT_EQ(State().vfoMode[0], '1');
  EXPECT_EQ(Row(1), " OK, Mode set to LSB");
}

// TX is known to key the rig as soon as it is sent: a rig that falls silent
// before the poll after it has told TALVOR so is still unkeyed on the way out.
TEST_F(ModesTest, ARigSilentRightAfterTxIsUnkeyedOnTheWayOut) {
  Tune(sim::kVfoA, 14'250'000);
  State().transmitting = false;
  Settle();
  // TX goes through; nothing answers after it.
  Core().SetCommandObserver([this](std::string_view command) {
    if (command == "TX") port.SetSilent(true);
  });
  try {
    Run("TX");
    FAIL() << "the poll after TX returned";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 1111);
  }
  Core().SetCommandObserver(nullptr);
  const std::vector<std::string> sent = Sent();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[sent.size() - 3], "TX");
  EXPECT_EQ(sent[sent.size() - 2], "IF");
  EXPECT_EQ(sent.back(), "RX");
}

// Without split the frequency must lie strictly above the limit: 1 800 000 Hz is refused and 1 800
// 010 Hz passes.
TEST_F(ModesTest, TxWithoutSplitNeedsAFrequencyAboveTheLimit) {
  struct Case {
    int64_t hz;
    bool allowed;
  } cases[] = {{1'800'000, false}, {1'799'000, false}, {1'800'010, true}, {14'250'000, true}};
  for (const Case& c : cases) {
    Tune(sim::kVfoA, c.hz);
    // An allowed case leaves the simulator transmitting, so each case starts from receive.
    State().transmitting = false;
    Settle();
    Run("TX");
    if (c.allowed) {
      EXPECT_EQ(Settings(), Strings{"TX"}) << c.hz;
      EXPECT_EQ(Lines(), Strings{" OK, Transceiver switched to TX Mode ..."}) << c.hz;
    } else {
      EXPECT_EQ(Settings(), Strings{}) << c.hz;
      EXPECT_EQ(Lines(), Strings{" Warning: Frequency is too low for transmitter ! !"}) << c.hz;
    }
    EXPECT_EQ(Sent().back(), "IF") << c.hz;  // the status is updated either way
  }
}

// In split the transmitter takes the other VFO, and the limit holds for it.
// Above 1 GHz the other VFO counts with its gigahertz digits, as the current
// frequency and a memory channel do: 1.1 GHz is above a 144 MHz limit.
TEST_F(ModesTest, TxWithSplitLooksAtTheOtherVfo) {
  const int32_t hfLimit = rig.rigSpec.minTxFreq;
  struct Case {
    int32_t minTxKHz;  // 0: the scenario's own limit
    int function;
    int64_t vfoA, vfoB;
    bool allowed;
  } cases[] = {
      {0, sim::kVfoA, 500'000, 1'800'000, true},  // B at exactly the limit
      {0, sim::kVfoA, 14'000'000, 1'799'000, false},
      {0, sim::kVfoB, 1'800'000, 500'000, true},
      {0, sim::kVfoB, 1'700'000, 14'000'000, false},
      {144'000, sim::kVfoA, 145'000'000, 1'100'000'000, true},
      {144'000, sim::kVfoB, 1'100'000'000, 1'143'000'000, true},
      {144'000, sim::kVfoA, 1'100'000'000, 143'999'000, false},
      {144'000, sim::kVfoB, 1'000'000'000, 145'000'000, true},
  };
  for (const Case& c : cases) {
    rig.rigSpec.minTxFreq = c.minTxKHz != 0 ? c.minTxKHz : hfLimit;
    State().vfoHz[0] = c.vfoA;
    State().vfoHz[1] = c.vfoB;
    Core().SetFunction(c.function);
    State().split = true;
    State().transmitting = false;
    rig.state.Forget();
    Settle();
    Run("TX");
    EXPECT_EQ(Settings(), c.allowed ? Strings{"TX"} : Strings{}) << c.vfoA << "/" << c.vfoB;
  }
}

TEST_F(ModesTest, TxWithSplitInMemoryModeReadsTheChannelsTransmitData) {
  Core().StoreMemory(95, sim::ChannelData{500'000, '2', "00000"});
  Core().StoreMemoryTx(95, sim::ChannelData{1'800'000, '2', "00000"});
  TuneMemory(95, 500'000);
  State().split = true;
  Settle();
  Run("TX");
  // MR1195 asks for the transmit data (kind 1) of channel 95 in bank 1. Settings drops only the
  // MR0 queries, so this one stays visible before TX.
  EXPECT_EQ(Settings(), (Strings{"MR1195", "TX"}));
  State().transmitting = false;
  Core().StoreMemoryTx(95, sim::ChannelData{1'790'000, '2', "00000"});
  // No poll here: the second TX must ask for the channel's transmit data again, and it finds the 1
  // 790 000 Hz stored since.
  Forget();
  Run("TX");
  EXPECT_EQ(Settings(), Strings{"MR1195"});
}

TEST_F(ModesTest, RxAndPttBothWays) {
  Tune(sim::kVfoA, 14'250'000);
  Settle();
  Run("PTT");
  EXPECT_EQ(Settings(), Strings{"TX"});
  EXPECT_TRUE(State().transmitting);
  Forget();
  Run("PTT");
  // PTT polls first to learn which way to switch, then sends RX, then polls again to update the
  // status.
  EXPECT_EQ(Sent(), (Strings{"IF", "RX", "IF"}));
  EXPECT_EQ(Lines(), Strings{" OK, Transceiver switched to RX Mode ..."});
  EXPECT_FALSE(State().transmitting);
  // Below the transmit limit PTT runs the TX test and sends nothing.
  Tune(sim::kVfoA, 1'000'000);
  Settle();
  Run("PTT");
  EXPECT_EQ(Settings(), Strings{});
}

TEST_F(ModesTest, InformationSwitchesThePanel) {
  Settle();
  Run("INFORMATION");
  EXPECT_EQ(Row(1), " INFORMATION is OFF");
  Run("IN ON");
  EXPECT_TRUE(panel.Shown());
  EXPECT_EQ(Sent().front(), "IF");                   // the refresh polls
  EXPECT_NE(Row(1), " INFORMATION is OFF");          // the frame is drawn over the screen
  EXPECT_EQ(screen.WindowRect().top, 20);            // commands scroll below it
  Forget();
  // The panel's frame fills the rows above the window, so the answer is looked for in the last row
  // that holds anything.
  Run("IF");
  EXPECT_EQ(Lines().back(), " IF is ON");
  Run("IF T");
  EXPECT_FALSE(panel.Shown());
  EXPECT_EQ(Lines(), Strings{});  // the whole screen, cleared
  EXPECT_EQ(screen.WindowRect(), (Rect{1, 1, 80, 25}));
  Run("IF X");
  EXPECT_EQ(Lines(), Strings{" you can use one of these parameters:  ON, OFF, TOGGLE"});
}

TEST_F(ModesTest, InformationOnAgainRedrawsAndOffWhileHiddenClears) {
  Settle();
  Run("INFORMATION ON");
  const std::string frameTop = Row(1);
  // Spoils the top row of the frame, so an ON that did nothing because the panel is already shown
  // would fail.
  screen.Put(1, 1, "@@@@", 0x07);
  Forget();
  Run("INFORMATION ON");
  EXPECT_EQ(Row(1), frameTop);
  EXPECT_EQ(Sent().front(), "IF");
  Run("IF OFF");
  // Gives the second OFF something to clear; on an empty screen the check would pass even if OFF
  // did nothing.
  con.Write("left over");
  Run("IF OFF");  // already hidden: the whole screen is cleared all the same
  EXPECT_EQ(Lines(), Strings{});
  EXPECT_EQ(screen.WindowRect(), (Rect{1, 1, 80, 25}));
}

// Called directly rather than through a command line; VR goes out alone, with no status query
// before or after it.
TEST_F(ModesTest, SendVoice) {
  SendVoice(rig);
  EXPECT_EQ(Sent(), Strings{"VR"});
}

}  // namespace
}  // namespace talvor::test
