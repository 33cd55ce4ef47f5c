// Bad parameters typed at the prompt, one row each: the line, what the screen
// shows afterwards, what the transceiver received, and where a row names one,
// the file picker's pattern or a further effect. Every row runs on a station of
// its own (the program's whole command table over the simulator, the picker
// recorded and cancelled), in a directory that holds a few files and
// directories named like the files the commands look for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/CommandTable.h"
#include "console/Dispatcher.h"
#include "screen/Primitives.h"
#include "tests/rig/RigFixture.h"

namespace talvor::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class Station;

struct Case {
  std::string name;  // the row's name in the test list
  std::string line;  // as typed at the prompt
  Strings shows;     // the screen's rows afterwards, exactly
  Strings sends;     // the settings the rig received (the queries left out)
  std::string picker = {};  // the pattern the picker was opened on; empty: not opened
  // Anything else the row changes or must leave alone.
  std::function<void(Station&)> check = {};
  bool memoryMode = false;  // the rig on memory channel 10 instead of VFO A
};

void PrintTo(const Case& row, std::ostream* os) {
  *os << '"';
  for (char c : row.line) *os << (c == '\0' ? std::string("\\0") : std::string(1, c));
  *os << '"';
}

const std::string kUse = " you can use one of these parameters:  ON, OFF, TOGGLE";
const std::string kRitUse = " you can use one of these parameters:  ON, OFF, CLEAR, UP #, DOWN #, TOGGLE";
const std::string kUpDown = " Use UP/DOWN [CONT, ##]";
const std::string kOutOfRange = " frequency out of range or not numerical !";
const std::string kBadKey = "Invalid F-Key number !";
const std::string kMemoryUsage = " use MEMORY with : CLEAR, ON, DUMP, LIST, ## (Mem.ch.), GET, PUT";
const std::string kChannelRange = " Error, numeric value out of range [00-99]";
const std::string kNumeric = " Warning: Numeric value expected !";
const std::string kNotActive = " Warning: MEMORY-Mode currently not active !";
const std::string kPutTerminated = "MEMORY PUT terminated";

Strings Rit(const char* direction, int steps) {
  return Strings(static_cast<std::size_t>(steps), direction);
}

// Message 46 and the sixteen colour names below it.
Strings ColourList() {
  Strings lines{"Invalid color, possible colors are:"};
  for (int c = 0; c < 16; ++c) lines.push_back(" " + std::string(ColorName(c)));
  return lines;
}

class Station : public RigFixture, public ::testing::WithParamInterface<Case> {
 protected:
  Station() {
    services.dispatch = [this](std::string_view line) { full.Dispatch(line); };
    con.pickerAllowed = true;
    services.pickFile = [this](std::string& name) {
      picked.push_back(name);
      name.clear();
      return false;
    };
    con.programRunner = &programs;
    char pattern[] = "/tmp/talvor-badparam.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    dir = made ? made : "/tmp";
    was = fs::current_path();
    fs::current_path(dir);
    // Directories where the commands look for files, and one file of each kind.
    for (const char* d : {"SUB", "SUB.RUN", "SUB.MEM"}) fs::create_directory(d);
    std::ofstream("ONE.RUN") << "SOUND OFF\r\n";
    std::ofstream("ONE.MEM") << "7050\tLSB\t\r\n";
    Tune(sim::kVfoA, 14'250'000);
  }
  ~Station() override {
    fs::current_path(was);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

 public:
  Dispatcher full{con, BuildCommandTable(ctx)};
  RecordingProgramRunner programs;
  Strings picked;
  std::string dir;
  fs::path was;
  int64_t startNs = 0;

  Rig& TheRig() { return rig; }
  Console& Con() { return con; }
  int64_t Elapsed() { return clock.NowNs() - startNs; }
};

TEST_P(Station, BadParameterGetsItsMessageOrEffect) {
  const Case& row = GetParam();
  if (row.memoryMode) TuneMemory(10, 7'050'000);
  Settle();
  startNs = clock.NowNs();
  try {
    full.Dispatch(row.line);
  } catch (const ProgramEnded& ended) {
    ADD_FAILURE() << "the program ended with " << ended.code;
  }
  EXPECT_EQ(Lines(), row.shows);
  EXPECT_EQ(Settings(), row.sends);
  EXPECT_EQ(picked, row.picker.empty() ? Strings{} : Strings{row.picker});
  if (row.check) row.check(*this);
}

std::string RowName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

constexpr int64_t kMsNs = 1'000'000;

// UP and DOWN: the count is ParseNumber of the word, taken as 16 bits without
// a sign; a word that gives 0 is message 60.
const Case kCounts[] = {
    {"NoWordIsOneStep", "UP", {" 1 step(s) up"}, {"UP"}},
    {"BlanksOnlyAreNoWord", "DOWN     ", {" 1 step(s) down"}, {"DN"}},
    {"TabSeparatesTheCount", "UP\t2", {" 2 step(s) up"}, {"UP", "UP"}},
    {"Zero", "UP 0", {kUpDown}, {}},
    {"MinusZero", "UP -0", {kUpDown}, {}},
    {"Letters", "UP X", {kUpDown}, {}},
    {"TheWordOfTheMessage", "UP CONT", {kUpDown}, {}},
    {"Wildcard", "DOWN *", {kUpDown}, {}},
    {"DigitsThenALetter", "UP 2X", {kUpDown}, {}},
    {"DecimalSeparator", "UP 1.5", {kUpDown}, {}},
    {"TrailingComma", "UP 2,", {kUpDown}, {}},
    {"PlusSign", "UP +2", {" 2 step(s) up"}, {"UP", "UP"}},
    {"Hexadecimal", "UP $2", {" 2 step(s) up"}, {"UP", "UP"}},
    {"SixteenBitsWrapToZero", "UP 65536", {kUpDown}, {}},
    {"SixteenBitsWrapToOne", "UP 65537", {" 1 step(s) up"}, {"UP"}},
    {"MinusWrapsToOne", "DOWN -65535", {" 1 step(s) down"}, {"DN"}},
    {"BeyondThirtyTwoBits", "UP 2147483648", {kUpDown}, {}},
    {"ThirtyTwoBitsWrapToTwo", "UP 4294967298", {kUpDown}, {}},
    {"ElevenDigitsStillRead", "UP 00000000002", {" 2 step(s) up"}, {"UP", "UP"}},
    {"OnlyElevenCharactersCount", "UP 000000000002", {kUpDown}, {}},
    {"MoreThanHalfTheChannelsInMemoryMode",
     "UP 51",
     {" Warning: You can't make more than half of MaxMem steps in Memory-Mode ! !"},
     {},
     {},
     {},
     true},
    {"HalfTheChannelsWrapBackInMemoryMode", "DOWN 65587",
     {" Warning: You can't make more than half of MaxMem steps in Memory-Mode ! !"}, {}, {}, {}, true},
};
INSTANTIATE_TEST_SUITE_P(UpDown, Station, ::testing::ValuesIn(kCounts), RowName);

// RIT UP and DOWN: the count is 16 bits without a sign, 0 becomes 1, anything
// above 120 becomes 120.
const Case kRitSteps[] = {
    {"Zero", "RIT UP 0", {" OK, RIT incremented 1 step(s)"}, Rit("RU", 1)},
    {"Letters", "RIT UP X", {" OK, RIT incremented 1 step(s)"}, Rit("RU", 1)},
    {"JustAbove", "RIT UP 121", {" OK, RIT incremented 120 step(s)"}, Rit("RU", 120)},
    {"SixteenBitsWrapToZero", "RIT UP 65536", {" OK, RIT incremented 1 step(s)"}, Rit("RU", 1)},
    {"SixteenBitsWrapTo120", "RIT UP 65656", {" OK, RIT incremented 120 step(s)"}, Rit("RU", 120)},
    {"Largest", "RIT DOWN 2147483647", {" OK, RIT decremented 120 step(s)"}, Rit("RD", 120)},
    {"BeyondThirtyTwoBits", "RIT DOWN 2147483648", {" OK, RIT decremented 1 step(s)"}, Rit("RD", 1)},
    {"MinusOne", "RIT DOWN -1", {" OK, RIT decremented 120 step(s)"}, Rit("RD", 120)},
    {"Hexadecimal", "RIT D $3", {" OK, RIT decremented 3 step(s)"}, Rit("RD", 3)},
    {"WordLongerThanUp", "RIT UPWARDS 3", {kRitUse}, {}},
    {"Number", "RIT 2", {kRitUse}, {}},
    {"XitTakesNoSteps", "XIT UP 3", {kUse}, {}},
};
INSTANTIATE_TEST_SUITE_P(RitSteps, Station, ::testing::ValuesIn(kRitSteps), RowName);

// WAIT: the low 16 bits of the number, in milliseconds; no number, no pause.
auto Waited(int64_t ms) {
  return [ms](Station& s) { EXPECT_EQ(s.Elapsed(), ms * kMsNs); };
}
const Case kWaits[] = {
    {"NoWord", "WAIT", {}, {}, {}, Waited(0)},
    {"Letters", "WAIT X", {}, {}, {}, Waited(0)},
    {"Exponent", "WAIT 1E3", {}, {}, {}, Waited(0)},
    {"SixteenBitsWrapToZero", "WAIT 65536", {}, {}, {}, Waited(0)},
    {"SixteenBitsWrapToOne", "WAIT 65537", {}, {}, {}, Waited(1)},
    {"MinusOne", "WAIT -1", {}, {}, {}, Waited(65535)},
    {"Hexadecimal", "WAIT $FFFF", {}, {}, {}, Waited(65535)},
    {"BeyondThirtyTwoBits", "WAIT 2147483648", {}, {}, {}, Waited(0)},
};
INSTANTIATE_TEST_SUITE_P(Wait, Station, ::testing::ValuesIn(kWaits), RowName);

// STEP: a number sets the low 16 bits and leaves AUTORANGE; anything else is
// the warning, and AUTORANGE stays.
auto Step(int hz, bool autoRange) {
  return [hz, autoRange](Station& s) {
    EXPECT_EQ(s.TheRig().tuningStep, hz);
    EXPECT_EQ(s.TheRig().autoRange, autoRange);
  };
}
const Case kSteps[] = {
    {"BlanksOnlyAsk", "STEP   ", {" Step is: AUTORANGE"}, {}, {}, Step(0, true)},
    {"Zero", "STEP 0", {" OK, Step value set to 0"}, {}, {}, Step(0, false)},
    {"SixteenBitsWrap", "STEP 65536", {" OK, Step value set to 0"}, {}, {}, Step(0, false)},
    {"MinusOne", "STEP -1", {" OK, Step value set to 65535"}, {}, {}, Step(65535, false)},
    {"Hexadecimal", "STEP $1F4", {" OK, Step value set to 500"}, {}, {}, Step(500, false)},
    {"BeyondThirtyTwoBits", "STEP 2147483648", {kNumeric}, {}, {}, Step(0, true)},
    {"Letters", "STEP X", {kNumeric}, {}, {}, Step(0, true)},
    {"Unit", "STEP 5K", {kNumeric}, {}, {}, Step(0, true)},
    {"Wildcard", "STEP ?", {kNumeric}, {}, {}, Step(0, true)},
    {"LongerThanAutorange", "STEP AUTORANGES", {kNumeric}, {}, {}, Step(0, true)},
};
INSTANTIATE_TEST_SUITE_P(Step, Station, ::testing::ValuesIn(kSteps), RowName);

// MEMORY with a channel number: a sign and decimal digits; out of 0 to MemCh
// the range message, anything else the usage text. Nothing wraps to 8 bits.
const Case kChannels[] = {
    {"BlanksOnlyReport", "MEMORY    ", {" MEMORY-Mode is OFF. Selected Memorychannel is 0"}, {}},
    {"JustAbove", "MEMORY 100", {kChannelRange}, {}},
    {"MinusOne", "MEMORY -1", {kChannelRange}, {}},
    {"EightBitsDoNotWrap", "MEMORY 256", {kChannelRange}, {}},
    {"SixteenBitsDoNotWrap", "MEMORY 65541", {kChannelRange}, {}},
    {"BeyondThirtyTwoBits", "MEMORY 99999999999999999", {kChannelRange}, {}},
    {"PlusSignAsTyped", "MEMORY +5", {" Ok, switched to Memorychannel +5", kNotActive}, {"MC105"}},
    {"LeadingZeros", "MEMORY 0007", {" Ok, switched to Memorychannel 0007", kNotActive}, {"MC107"}},
    {"Hexadecimal", "MEMORY $10", {kMemoryUsage}, {}},
    {"DigitsThenALetter", "MEMORY 5X", {kMemoryUsage}, {}},
    {"SignAlone", "MEMORY -", {kMemoryUsage}, {}},
    {"Separator", "MEMORY 1,5", {kMemoryUsage}, {}},
    {"Wildcard", "MEMORY *", {kMemoryUsage}, {}},
    {"NoSubCommand", "MEMORY OF", {kMemoryUsage}, {}},
};
INSTANTIATE_TEST_SUITE_P(MemoryChannel, Station, ::testing::ValuesIn(kChannels), RowName);

// SET FKEY: the key number is ParseNumber of its word and must be 1 to 10.
auto Macro(int group, int key, std::optional<std::string> text) {
  return [group, key, text](Station& s) { EXPECT_EQ(s.Con().fkeys.Slot(group, key), text); };
}
auto NoMacro() {
  return [](Station& s) {
    for (int g = 0; g < FKeyTable::kGroups; ++g)
      for (int k = 1; k <= 10; ++k) EXPECT_FALSE(s.Con().fkeys.Slot(g, k)) << g << " " << k;
  };
}
const Case kFKeys[] = {
    {"Zero", "SET FKEY 0 X", {kBadKey}, {}, {}, NoMacro()},
    {"Eleven", "SET FKEY 11 X", {kBadKey}, {}, {}, NoMacro()},
    {"SixteenBitsDoNotWrap", "SET FKEY 65537 X", {kBadKey}, {}, {}, NoMacro()},
    {"ThirtyTwoBitsDoNotWrap", "SET FKEY 4294967297 X", {kBadKey}, {}, {}, NoMacro()},
    {"MinusOne", "SET FKEY -1 X", {kBadKey}, {}, {}, NoMacro()},
    {"DecimalSeparator", "SET FKEY 1. X", {kBadKey}, {}, {}, NoMacro()},
    {"Letters", "SET FKEY X X", {kBadKey}, {}, {}, NoMacro()},
    {"ModifierWithoutNumber", "SET FKEY SHIFT- X", {kBadKey}, {}, {}, NoMacro()},
    {"ModifierAndBlank", "SET FKEY SHIFT 3 X", {kBadKey}, {}, {}, NoMacro()},
    {"UnknownModifier", "SET FKEY META-3 X", {kBadKey}, {}, {}, NoMacro()},
    {"PlusSign", "SET FKEY +1 X", {}, {}, {}, Macro(0, 1, "X")},
    {"Hexadecimal", "SET FKEY $A X", {}, {}, {}, Macro(0, 10, "X")},
    {"TextCutTo47", "SE F 1 " + std::string(53, 'T'), {}, {}, {}, Macro(0, 1, std::string(47, 'T'))},
};
INSTANTIATE_TEST_SUITE_P(SetFKey, Station, ::testing::ValuesIn(kFKeys), RowName);

// SET COLOR: elements and colours by the beginning of their names, never by number.
auto NormTextStays() {
  return [](Station& s) { EXPECT_EQ(s.Con().scheme[Element::NormText], 7); };
}
const Case kColours[] = {
    {"ColourNumber", "SET COLOR NORMTEXT 14", ColourList(), {}, {}, NormTextStays()},
    {"ColourWildcard", "SET COLOR NORMTEXT *", ColourList(), {}, {}, NormTextStays()},
    {"ElementWildcard", "SET COLOR * RED", {"Invalid screen element*"}, {}, {}, NormTextStays()},
    {"ElementNumber", "SET COLOR 1 RED", {"Invalid screen element1"}, {}, {}, NormTextStays()},
    {"NoColour", "SET COLOR NORMTEXT", {"No Color specified !"}, {}, {}, NormTextStays()},
    {"NoSubCommand", "SET", {"Need more parameters !"}, {}, {}, NormTextStays()},
    {"OtherSubCommand", "SET COLOUR", {"Use SET with : COLOR, FKEY"}, {}, {}, NormTextStays()},
};
INSTANTIATE_TEST_SUITE_P(SetColor, Station, ::testing::ValuesIn(kColours), RowName);

// The switch words: only ON, 1, OF, OFF, 0 and the beginnings of TOGGLE.
auto SoundStaysOff() {
  return [](Station& s) { EXPECT_FALSE(s.Con().soundEnabled); };
}
const Case kSwitches[] = {
    {"LeadingZero", "SOUND 01", {kUse}, {}, {}, SoundStaysOff()},
    {"MinusOne", "SOUND -1", {kUse}, {}, {}, SoundStaysOff()},
    {"Two", "LOCK 2", {kUse}, {}},
    {"LongerThanOn", "SCAN ONN", {kUse}, {}},
    {"LongerThanToggle", "SPLIT TOGGLES", {kUse}, {}},
    {"Wildcard", "INFORMATION *", {kUse}, {}},
    {"BlanksOnlyAsk", "SCAN    ", {" SCAN is OFF"}, {}},
};
INSTANTIATE_TEST_SUITE_P(Switches, Station, ::testing::ValuesIn(kSwitches), RowName);

// Frequencies: ParseFrequency with the range check of 30 to 30 000 kHz;
// message 62 and nothing sent for anything it does not read.
const Case kFrequencies[] = {
    {"MinusSign", "VFO -14250", {kOutOfRange}, {}},
    {"PlusSign", "VFO +14250", {kOutOfRange}, {}},
    {"TwoSeparators", "VFO 14250.5.5", {kOutOfRange}, {}},
    {"ShownAsOnThePanel", "VFO 14.250.000", {kOutOfRange}, {}},
    {"Exponent", "VFO 1E4", {kOutOfRange}, {}},
    {"UnitTooLong", "VFO 14250KHZZ", {kOutOfRange}, {}},
    {"Hexadecimal", "VFO $3000", {kOutOfRange}, {}},
    {"Wildcard", "VFO *", {kOutOfRange}, {}},
    {"SeparatorAlone", "VFO .", {kOutOfRange}, {}},
    {"Zero", "VFO 0", {kOutOfRange}, {}},
    {"BelowTheRange", "VFO 29", {kOutOfRange}, {}},
    {"AboveTheRange", "VFO 30001", {kOutOfRange}, {}},
    {"BeyondThirtyTwoBitsOfHertz", "VFO 2147484", {kOutOfRange}, {}},
    {"TwentyDigits", "VFO 99999999999999999999", {kOutOfRange}, {}},
    {"FiftyDigits", "VFO " + std::string(50, '9'), {kOutOfRange}, {}},
    {"KilohertzWithAComma", "VFO 14,250", {kOutOfRange}, {}},
    {"ForVfoB", "VFO B -7050", {kOutOfRange}, {}},
    {"ThirdVfo", "VFO C 7050", {kOutOfRange}, {}},
    {"AtTheTop", "VFO 30000", {" OK, frequency loaded into VFO A"}, {"FA00030000000", "MD5"}},
    {"AtTheBottom", "VFO 30", {" OK, frequency loaded into VFO A"}, {"FA00000030000", "MD2"}},
    {"TrailingSeparator", "VFO 14250,", {" OK, frequency loaded into VFO A"}, {"FA00014250000", "MD2"}},
    {"ManyLeadingZeros", "VFO 00000000000000014250", {" OK, frequency loaded into VFO A"},
     {"FA00014250000", "MD2"}},
};
INSTANTIATE_TEST_SUITE_P(Frequency, Station, ::testing::ValuesIn(kFrequencies), RowName);

// MODE: a word that names no mode shows the current one and the list.
const Strings kModeList{" Current Mode USB", " Possible Modes are: LSB, USB, CW, FM, AM ,FSK"};
const Case kModes[] = {
    {"Digit", "MODE 2", kModeList, {}},
    {"Wildcard", "MODE *", kModeList, {}},
    {"LongerThanAName", "MODE USBX", kModeList, {}},
};
INSTANTIATE_TEST_SUITE_P(Mode, Station, ::testing::ValuesIn(kModes), RowName);

// File names: no name, wildcards, "..", directories where a file is looked
// for, and names cut by the line's 60 characters. A missing file at the
// prompt opens the picker on the matching files of its directory.
auto SoundOff() {
  return [](Station& s) { EXPECT_FALSE(s.Con().soundEnabled); };
}
auto NothingWritten() {
  return [](Station& s) {
    Strings names;
    for (const auto& e : fs::directory_iterator(s.dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Strings{"ONE.MEM", "ONE.RUN", "SUB", "SUB.MEM", "SUB.RUN"}));
  };
}
// The one program DIR ran, "<dir>" standing for the station's directory and
// "<parent>" for the one it is in.
auto Listed(Strings argv) {
  return [argv](Station& s) {
    Strings expected = argv;
    for (std::string& a : expected) {
      if (a == "<parent>") a = fs::path(s.dir).parent_path().string() + "/";
      if (a.starts_with("<dir>")) a = s.dir + a.substr(5);
    }
    EXPECT_EQ(s.programs.runs, std::vector<Strings>{expected});
  };
}
const std::string kLong(56, 'L');
// `before`, a NUL byte, then `after`.
std::string Nul(const std::string& before, const std::string& after) { return before + '\0' + after; }  // with "RUN " the line's 60 characters
const Case kNames[] = {
    {"RunWithoutName", "RUN", {}, {}, "*.RUN"},
    {"RunBlanksOnly", "RUN     ", {}, {}, "*.RUN"},
    {"RunWildcard", "RUN *", {}, {}, "*.RUN"},
    {"RunWildcardThatMatches", "RUN O*", {}, {}, "O*.RUN"},
    {"RunParentDirectory", "RUN ..", {}, {}, "*.RUN"},
    {"RunParentDirectoryWithSlash", "RUN ../", {}, {}, "../*.RUN"},
    {"RunNameOfADirectory", "RUN SUB", {}, {}, "*.RUN"},
    {"RunADirectoryWithTheExtension", "RUN SUB.RUN", {}, {}, "*.RUN"},
    {"RunIntoADirectory", "RUN SUB/", {}, {}, "SUB/*.RUN"},
    {"RunMissingDirectory", "RUN /NO-SUCH-DIRECTORY/X", {}, {}, "/NO-SUCH-DIRECTORY/*.RUN"},
    {"RunNameCutAtTheLine", "RUN " + kLong + "MORE", {}, {}, "*.RUN"},
    {"RunFoundWithoutRegardToCase", "run one", {"RUN>>> SOUND OFF", " OK, SOUND is OFF"}, {}, {}, SoundOff()},
    {"GetWithoutName", "MEMORY GET", {}, {}, "*.MEM"},
    {"GetParentDirectory", "MEMORY GET ../", {}, {}, "../*.MEM"},
    {"GetADirectoryWithTheExtension", "MEMORY GET SUB.MEM", {}, {}, "*.MEM"},
    {"GetWildcard", "MEMORY GET ?NE", {}, {}, "?NE.MEM"},
    {"PutADirectory", "MEMORY PUT SUB.MEM",
     {" Warning: Not a regular file: " + fs::path("SUB.MEM").string() + " !", kPutTerminated},
     {}, {}, NothingWritten()},
    {"PutIntoAMissingDirectory", "MEMORY PUT /NO-SUCH-DIRECTORY/X",
     {" Warning: Invalid drive or directory. !", kPutTerminated}, {}, {}, NothingWritten()},
    {"PutWithoutNameOpensThePicker", "MEMORY PUT", {kPutTerminated}, {}, "*.MEM", NothingWritten()},
    {"PutIntoADirectoryOpensThePicker", "MEMORY PUT SUB/", {kPutTerminated}, {}, "SUB/*.MEM",
     NothingWritten()},
    // DIR hands ls the path found on disk, or as typed when there is none.
    {"DirParentDirectory", "DIR ..", {}, {}, {}, Listed({"ls", "-l", "--", "<parent>"})},
    {"DirNameOfADirectory", "dir sub", {}, {}, {}, Listed({"ls", "-l", "--", "<dir>/SUB"})},
    {"DirWildcard", "DIR S*", {}, {}, {},
     Listed({"ls", "-ld", "--", "<dir>/SUB", "<dir>/SUB.MEM", "<dir>/SUB.RUN"})},
    {"DirMissingDirectory", "DIR /NO-SUCH-DIRECTORY/X", {}, {}, {},
     Listed({"ls", "-l", "--", "/NO-SUCH-DIRECTORY/X"})},
    // A NUL byte (from a script or a memory file) ends a name where the system
    // reads it: the name before it must not stand for the whole.
    {"RunNameWithANul", Nul("RUN ONE.RUN", "X"), {}, {}, Nul("*.RUN", "X"), SoundStaysOff()},
    {"GetNameWithANul", Nul("MEMORY GET ONE.MEM", "X"), {}, {}, Nul("*.MEM", "X")},
    {"PutNameWithANul", Nul("MEMORY PUT NEW", "X"),
     {" Warning: Invalid drive or directory. !", kPutTerminated}, {}, {}, NothingWritten()},
    {"PutOverAFileWithANul", Nul("MEMORY PUT ONE.MEM", "X"),
     {" Warning: Invalid drive or directory. !", kPutTerminated}, {}, {}, NothingWritten()},
};
INSTANTIATE_TEST_SUITE_P(FileNames, Station, ::testing::ValuesIn(kNames), RowName);

}  // namespace
}  // namespace talvor::test
