// Reading the model limits from TALVOR.ID: small files of the tests' own, and
// every block of the file the program ships.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "app/DescriptionFile.h"
#include "console/Console.h"
#include "base/Clock.h"
#include "console/FileReader.h"
#include "screen/MemoryTerminal.h"
#include "screen/TextScreen.h"
#include "support/TestServices.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;

class DescriptionFileTest : public ::testing::Test {
 protected:
  DescriptionFileTest() {
    char pattern[] = "/tmp/talvor-rigspec-XXXXXX";
    dir = mkdtemp(pattern);
    con.programDir = dir + "/";
    services.exitProgram = [](int code) { FAIL() << "exit " << code; };
    con.services = &services;
  }
  ~DescriptionFileTest() override { fs::remove_all(dir); }

  void WriteFile(const std::string& text, const std::string& name = "TALVOR.ID") {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }
  // Loads for ID004; what was printed goes to `printed`.
  RigSpec Load(const std::string& text, const std::string& identity = "ID004") {
    WriteFile(text);
    return LoadFor(identity);
  }
  RigSpec LoadFor(const std::string& identity) {
    screen.ClrScr();
    RigSpec out;
    printedSomething = LoadRigSpec(identity, con, out);
    printed = Row(1);
    return out;
  }
  // The parser alone on `bytes`, starting from `start`.
  RigSpec Parse(std::string_view bytes, RigSpec start = RigSpec(), const std::string& identity = "ID004") {
    screen.ClrScr();
    printedSomething = ParseRigSpec(bytes, identity, con, start);
    printed = Row(1);
    return start;
  }
  std::string Row(int row) const {
    std::string t = screen.RowText(row);
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  }

  std::string dir;
  FakeClock clock;
  TextScreen screen;
  ScriptedKeyboard keys{clock};
  Console con{screen, keys, clock};
  TestServices services{clock};
  bool printedSomething = false;
  std::string printed;
};

TEST_F(DescriptionFileTest, FrequencyValuesInAnyUnit) {
  for (const char* value : {"30 MHZ", "30MHZ", "30000", "30000 KHZ", "= 30000", "=30M", "30000000 HZ",
                            "0.03 GHZ", "30.0 MHZ", "30,0M", "\t30 \t MH"}) {
    const RigSpec s = Load(std::string("ID004\nMAXRXFREQ ") + value + "\n");
    EXPECT_EQ(s.maxRxFreq, 30000) << value;
    EXPECT_FALSE(printedSomething) << value;
  }
  EXPECT_EQ(Load("ID004\nMAXRXFREQ=30MHZ\n").maxRxFreq, 30000);
  EXPECT_EQ(Load("ID004\nMINRXFREQ 100.9\n").minRxFreq, 100);  // whole kHz, rounded down
}

TEST_F(DescriptionFileTest, EveryKeyword) {
  const RigSpec s = Load(
      "ID004 any words after the identity\n"
      "NAME TS-440\n"
      "MINRXFREQ 100\n"
      "MAXRXFREQ 30000\n"
      "MINTXFREQ 1800\n"
      "MEMCH 100\n"
      "MEMBANKS 2\n"
      "MAXMODES 5\n"
      "DELAY 50\n");
  EXPECT_EQ(s.name, "TS-440");
  EXPECT_EQ(s.minRxFreq, 100);
  EXPECT_EQ(s.maxRxFreq, 30000);
  EXPECT_EQ(s.minTxFreq, 1800);
  EXPECT_EQ(s.memCh, 99);
  EXPECT_EQ(s.memBanks, 2);
  EXPECT_EQ(s.maxModes, 5);
  EXPECT_EQ(s.delay, 50);
  EXPECT_FALSE(printedSomething);
  EXPECT_EQ(printed, "");
}

TEST_F(DescriptionFileTest, NamesAndMemoryLayouts) {
  struct Case {
    const char* lines;
    const char* name;
    int memCh, memBanks;
  } cases[] = {
      {"NAME ABCDEFGH", "ABCDEF", 99, 1},
      {"NAME AB CD", "AB", 99, 1},
      {"name = ts-790", "TS-790", 99, 1},
      {"MEMCH 100", "Uknown", 99, 1},
      {"MEMCH 40", "Uknown", 39, 1},
      {"MEMCH 0", "Uknown", 99, 1},  // 0 - 1 is 255 channels' worth: fitted to 100
      {"MEMCH XYZ", "Uknown", 99, 1},
      {"MEMCH 100\nMEMBANKS 3", "Uknown", 98, 3},
      {"MEMCH 100\nMEMBANKS 9", "Uknown", 98, 9},
      {"MEMCH 100\nMEMBANKS 0", "Uknown", 99, 1},
      {"MEMCH 5\nMEMBANKS 9", "Uknown", 4, 5},
  };
  for (const Case& c : cases) {
    const RigSpec s = Load(std::string("ID004\n") + c.lines + "\n");
    EXPECT_EQ(s.name, c.name) << c.lines;
    EXPECT_EQ(s.memCh, c.memCh) << c.lines;
    EXPECT_EQ(s.memBanks, c.memBanks) << c.lines;
  }
}

TEST_F(DescriptionFileTest, CommentsAndBlankLinesStayInsideTheBlock) {
  const RigSpec s = Load(
      "* top comment\n"
      "ID004\n"
      "NAME ONE\n"
      "\n"
      "   \t \n"
      "   * an indented comment\n"
      "*MAXRXFREQ 1\n"
      "MAXRXFREQ 20000\n");
  EXPECT_EQ(s.name, "ONE");
  EXPECT_EQ(s.maxRxFreq, 20000);
}

TEST_F(DescriptionFileTest, ALineBeginningWithIdEndsTheBlock) {
  const RigSpec s = Load(
      "ID004\n"
      "NAME ONE\n"
      "IDENT\n"
      "MAXRXFREQ 20000\n"
      "ID005 R-5000\n"
      "NAME OTHER\n");
  EXPECT_EQ(s.name, "ONE");
  EXPECT_EQ(s.maxRxFreq, 9999999);
  EXPECT_FALSE(printedSomething);
}

TEST_F(DescriptionFileTest, TheNextHeaderIsNoValueToCheck) {
  const RigSpec s = Load("ID004\nNAME ONE\nID005 R-5000\nNAME OTHER\n");
  EXPECT_EQ(s.name, "ONE");
  EXPECT_FALSE(printedSomething) << printed;
}

TEST_F(DescriptionFileTest, ALaterHeaderReopensTheBlockAndOverrides) {
  const RigSpec s = Load(
      "ID004\nNAME ONE\nMINTXFREQ 1800\n"
      "ID005\nNAME OTHER\n"
      "id004\nname two\n");
  EXPECT_EQ(s.name, "TWO");
  EXPECT_EQ(s.minTxFreq, 1800);
}

TEST_F(DescriptionFileTest, HeaderMatchesTheWholeFirstWordOnly) {
  const char* file = "ID0045\nNAME WRONG\nXID004\nNAME WRONG\n  id004\tTS-440\nNAME RIGHT\n";
  EXPECT_EQ(Load(file).name, "RIGHT");
  EXPECT_EQ(LoadFor("ID00").name, "Uknown");
}

TEST_F(DescriptionFileTest, NoBlockForTheIdentityGivesTheDefaultsSilently) {
  const RigSpec s = Load("ID001\nNAME TS-940\nMAXRXFREQ 20000\n", "ID004");
  EXPECT_EQ(s.name, "Uknown");
  EXPECT_EQ(s.maxRxFreq, 9999999);
  EXPECT_EQ(s.minRxFreq, 30);
  EXPECT_FALSE(printedSomething);
  EXPECT_EQ(printed, "");
  // A failed identity exchange leaves the connection test's answer, which no block heads.
  EXPECT_EQ(LoadFor("?").name, "Uknown");
}

TEST_F(DescriptionFileTest, InvalidKeywordKeepsTheDefaults) {
  const RigSpec s = Load("ID004\nNAME ONE\nMAXRXFREQ 20000\nMEMORY 10\nMINTXFREQ 1800\n");
  EXPECT_EQ(printed, "Invalid keyword in RIGDEFS !");
  EXPECT_EQ(Row(2), "");
  EXPECT_TRUE(printedSomething);
  EXPECT_EQ(s.name, "Uknown");
  EXPECT_EQ(s.maxRxFreq, 9999999);
  EXPECT_EQ(s.minTxFreq, 0);
}

TEST_F(DescriptionFileTest, InvalidKeywordOutsideTheBlockIsNoMatter) {
  const RigSpec s = Load("MEMORY 10\nID001\nNAME A\nID004\nNAME B\n");
  EXPECT_EQ(s.name, "B");
  EXPECT_FALSE(printedSomething);
}

TEST_F(DescriptionFileTest, MissingFileIsReportedAndGivesTheDefaults) {
  RigSpec out;
  out.name = "BEFORE";
  printedSomething = LoadRigSpec("ID004", con, out);
  const std::string expected = " File " + dir + "/TALVOR.ID doesn't exist";
  EXPECT_TRUE(printedSomething);
  EXPECT_EQ(Row(1) + Row(2), expected);  // the long name may wrap
  EXPECT_EQ(out.name, "Uknown");
}

TEST_F(DescriptionFileTest, FileNameIsFoundWhateverItsCase) {
  WriteFile("ID004\nNAME LOWER\n", "talvor.id");
  EXPECT_EQ(LoadFor("ID004").name, "LOWER");
}

TEST_F(DescriptionFileTest, LineEndsOfEveryKindAreNoPartOfAValue) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    const std::string e = eol;
    const RigSpec s = Load("* comment" + e + "ID004" + e + "NAME TS-440" + e + "MEMCH 100" + e +
                           "MAXRXFREQ 30 MHZ" + e + "DELAY 50" + e + "ID005" + e + "NAME NO" + e);
    EXPECT_EQ(s.name, "TS-440") << int(eol[0]);
    EXPECT_EQ(s.memCh, 99) << int(eol[0]);
    EXPECT_EQ(s.maxRxFreq, 30000) << int(eol[0]);
    EXPECT_EQ(s.delay, 50) << int(eol[0]);
    EXPECT_FALSE(printedSomething) << int(eol[0]);
  }
  // The last line needs no line end.
  EXPECT_EQ(Load("ID004\r\nNAME LAST").name, "LAST");
}

TEST_F(DescriptionFileTest, ADosEndOfFileMarkEndsTheFile) {
  // DOS editors close a text file with Ctrl-Z; nothing after it is read.
  const RigSpec s = Load("ID004\r\nNAME TS-440\r\nMEMCH 40\r\n\x1a");
  EXPECT_EQ(s.name, "TS-440");
  EXPECT_EQ(s.memCh, 39);
  EXPECT_FALSE(printedSomething) << printed;
  EXPECT_EQ(Load("ID004\nNAME ONE\n\x1aNAME TWO\nMEMORY 1\n").name, "ONE");
  EXPECT_FALSE(printedSomething) << printed;
}

TEST_F(DescriptionFileTest, ValuesThatAreNoFrequency) {
  // 2 147 484 kHz in hertz is too big for 32 bits and reads as 0.
  EXPECT_EQ(Load("ID004\nMAXRXFREQ 2147484\n").maxRxFreq, 0);
  EXPECT_FALSE(printedSomething);
  EXPECT_EQ(Load("ID004\nMAXRXFREQ 2147483\n").maxRxFreq, 2147483);
  // A unit that is no beginning of a unit name: read as GHz and checked.
  const RigSpec s = Load("ID004\nMAXRXFREQ 30 MEGA\n");
  EXPECT_EQ(s.maxRxFreq, 0);
  EXPECT_EQ(printed, " frequency out of range or not numerical !");
  EXPECT_TRUE(printedSomething);
  EXPECT_EQ(Load("ID004\nMAXMODES SIX\n").maxModes, 0);
}

TEST_F(DescriptionFileTest, KeptToTheirWidths) {
  const RigSpec s = Load("ID004\nMAXMODES 257\nDELAY 65537\nMEMBANKS 258\n");
  EXPECT_EQ(s.maxModes, 1);
  EXPECT_EQ(s.delay, 1);
  EXPECT_EQ(s.memBanks, 2);
}

TEST_F(DescriptionFileTest, AProgramDirectoryOfAnyLengthFindsTheFile) {
  // The name was once cut to 79 characters: from a directory of 74 on, the file
  // was not found, and the default limits let TX key the rig below the model's
  // transmit range.
  for (std::size_t length : {73u, 74u, 79u, 80u, 120u, 300u}) {
    std::string path = dir + "/";
    while (path.size() < length) {
      std::size_t part = std::min<std::size_t>(length - path.size(), 101);
      if (length - path.size() - part == 1) --part;  // leave no room for a part of one "/"
      path += std::string(part - 1, static_cast<char>('a' + path.size() % 26)) + "/";
    }
    ASSERT_EQ(path.size(), length);
    fs::create_directories(path);
    std::ofstream(path + "TALVOR.ID", std::ios::binary) << "ID004\nNAME TS-440\nMINTXFREQ 1800\n";
    con.programDir = path;
    const RigSpec s = LoadFor("ID004");
    EXPECT_FALSE(printedSomething) << length << ": " << printed;
    EXPECT_EQ(s.name, "TS-440") << length;
    EXPECT_EQ(s.minTxFreq, 1800) << length;
  }
}

TEST_F(DescriptionFileTest, TheFoundFileIsReadThroughTheConsolesReader) {
  WriteFile("ID004\nNAME DISK\n", "talvor.id");
  MemoryFileReader files;
  files.Put(dir + "/talvor.id", "ID004\r\nNAME MEMORY\r\n");
  con.fileReader = &files;
  EXPECT_EQ(LoadFor("ID004").name, "MEMORY");
  EXPECT_EQ(files.reads, std::vector<std::string>{dir + "/talvor.id"}) << "the name as found on disk";
}

TEST_F(DescriptionFileTest, AFileThatCannotBeReadEndsTheProgramWithItsErrno) {
  WriteFile("ID004\nNAME DISK\n");
  MemoryFileReader files;
  con.fileReader = &files;
  std::vector<int> exits;
  services.exitProgram = [&](int code) { exits.push_back(code); };
  for (int error : {EIO, EACCES, EISDIR}) {
    files.Fail(dir + "/TALVOR.ID", error);
    RigSpec out;
    out.name = "BEFORE";
    EXPECT_FALSE(LoadRigSpec("ID004", con, out)) << error;
    EXPECT_EQ(out.name, "BEFORE") << error;
  }
  EXPECT_EQ(exits, (std::vector<int>{EIO, EACCES, EISDIR}));
}

TEST_F(DescriptionFileTest, ParserEndsTheFileAtTheDosMarkEvenInsideALine) {
  const RigSpec s = Parse("ID004\r\nNAME TS-440\rMEMCH 40\n\r\nDELAY 5\x1a" "0\r\nMAXMODES 4\r\n");
  EXPECT_EQ(s.name, "TS-440");
  EXPECT_EQ(s.memCh, 39);
  EXPECT_EQ(s.delay, 5) << "what stands before the mark is the last line";
  EXPECT_EQ(s.maxModes, 6);
  EXPECT_FALSE(printedSomething) << printed;
}

TEST_F(DescriptionFileTest, ParserOfAnEmptyFileGivesTheDefaultsSilently) {
  // An empty file, unlike a missing one, is nothing to report.
  RigSpec before;
  before.name = "BEFORE";
  before.minTxFreq = 1800;
  for (std::string_view bytes : {std::string_view(""), std::string_view("\x1aID004\nNAME X\n"),
                                 std::string_view("\r\n\r\n")}) {
    const RigSpec s = Parse(bytes, before);
    EXPECT_EQ(s.name, "Uknown") << bytes.size();
    EXPECT_EQ(s.minTxFreq, 0) << bytes.size();
    EXPECT_FALSE(printedSomething) << bytes.size();
  }
}

TEST_F(DescriptionFileTest, ParserLeavesTheLimitsItWasGivenOnAnInvalidKeyword) {
  RigSpec before;
  before.name = "BEFORE";
  before.minTxFreq = 1800;
  before.maxRxFreq = 30000;
  const RigSpec s = Parse("ID004\r\nNAME ONE\r\nMINTXFREQ 50000\r\nMEMORY 10\r\n", before);
  EXPECT_TRUE(printedSomething);
  EXPECT_EQ(printed, "Invalid keyword in RIGDEFS !");
  EXPECT_EQ(s.name, "BEFORE");
  EXPECT_EQ(s.minTxFreq, 1800);
  EXPECT_EQ(s.maxRxFreq, 30000);
}

TEST_F(DescriptionFileTest, ParserChecksAnUnknownUnitAgainstTheLimitsItWasGiven) {
  // "MEGA" is no beginning of a unit name: read as GHz and range-checked.
  EXPECT_EQ(Parse("ID004\nMAXRXFREQ 0.05 MEGA\n").maxRxFreq, 50000);
  EXPECT_FALSE(printedSomething) << printed;
  RigSpec shortwave;
  shortwave.maxRxFreq = 30000;
  EXPECT_EQ(Parse("ID004\nMAXRXFREQ 0.05 MEGA\n", shortwave).maxRxFreq, 0);
  EXPECT_EQ(printed, " frequency out of range or not numerical !");
}

// Every block of the shipped file, against the model table it was written from.
TEST_F(DescriptionFileTest, ShippedFileHoldsEveryModelOfTheFamily) {
  const char* source = std::getenv("TALVOR_SOURCE");
  ASSERT_NE(source, nullptr) << "TALVOR_SOURCE names the source tree";
  con.programDir = std::string(source) + "/data/";
  struct Model {
    const char* id;
    const char* name;
    int32_t minRx, maxRx, minTx;
    int memCh;
    int maxModes;
  } models[] = {
      {"ID001", "TS-940", 150, 30000, 1800, 40, 6},
      {"ID002", "TS-811", 430000, 450000, 430000, 40, 4},
      {"ID003", "TS-711", 144000, 148000, 144000, 40, 4},
      {"ID004", "TS-440", 100, 30000, 1800, 100, 6},
      {"ID005", "R-5000", 100, 30000, 2000000, 100, 6},
      {"ID006", "TS-680", 500, 54000, 1800, 31, 5},
      {"ID007", "TS-790", 144000, 450000, 144000, 59, 4},
      {"ID008", "TS-950", 100, 30000, 1800, 100, 6},
      {"ID009", "TS-850", 100, 30000, 1800, 100, 6},
      {"ID010", "TS-450", 500, 30000, 1800, 100, 6},
      {"ID011", "TS-690", 500, 54000, 1800, 100, 6},
  };
  for (const Model& m : models) {
    const RigSpec s = LoadFor(m.id);
    EXPECT_FALSE(printedSomething) << m.id << ": " << printed;
    EXPECT_EQ(s.name, m.name) << m.id;
    EXPECT_EQ(s.minRxFreq, m.minRx) << m.id;
    EXPECT_EQ(s.maxRxFreq, m.maxRx) << m.id;
    EXPECT_EQ(s.minTxFreq, m.minTx) << m.id;
    EXPECT_EQ(s.memCh, m.memCh - 1) << m.id;
    EXPECT_EQ(s.memBanks, 1) << m.id;
    EXPECT_EQ(s.maxModes, m.maxModes) << m.id;
    EXPECT_EQ(s.delay, 0) << m.id;
  }
  // The receiver refuses TX everywhere.
  const RigSpec r5000 = LoadFor("ID005");
  EXPECT_GT(r5000.minTxFreq, r5000.maxRxFreq);
}

bool SameModelFields(const RigSpec& a, const RigSpec& b) {
  return a.functionSelect == b.functionSelect && a.splitControl == b.splitControl &&
         a.transferOnVfoA == b.transferOnVfoA && a.narrowCw == b.narrowCw &&
         a.firstSplitChannel == b.firstSplitChannel && a.memoryLayout == b.memoryLayout &&
         a.modeNames == b.modeNames;
}

// The old models' blocks name their differences as their identities always
// had them: the shipped file and a block without the keywords agree.
TEST_F(DescriptionFileTest, ShippedOldModelsKeepWhatTheirIdentitiesGave) {
  con.programDir = std::string(std::getenv("TALVOR_SOURCE")) + "/data/";
  for (const char* digits : {"001", "002", "003", "004", "005", "006", "007", "008", "009", "010", "011"}) {
    const RigSpec shipped = LoadFor(std::string("ID") + digits);
    RigSpec learnt;
    learnt.LearnIdentity(digits);
    EXPECT_TRUE(SameModelFields(shipped, learnt)) << digits;
    EXPECT_EQ(shipped.idDigits, digits);
  }
  EXPECT_EQ(LoadFor("ID008").functionSelect, FunctionSelect::Apart);
  EXPECT_TRUE(LoadFor("ID003").transferOnVfoA);
}

TEST_F(DescriptionFileTest, ShippedFileHoldsTodaysRigs) {
  con.programDir = std::string(std::getenv("TALVOR_SOURCE")) + "/data/";
  struct Model {
    const char* id;
    const char* name;
    int32_t minRx, maxRx;
    SplitControl split;
    cat::MemoryLayout memory;
  } models[] = {
      {"ID019", "TS2000", 300, 450000, SplitControl::Apart, cat::MemoryLayout::Later},
      {"ID020", "TS-480", 100, 60000, SplitControl::Apart, cat::MemoryLayout::Later},
      {"ID021", "TS590S", 30, 60000, SplitControl::Apart, cat::MemoryLayout::Later},
      {"ID022", "TS990S", 300, 60000, SplitControl::None, cat::MemoryLayout::None},
      {"ID023", "TS590G", 30, 60000, SplitControl::Apart, cat::MemoryLayout::Later},
      {"ID024", "TS890S", 100, 60000, SplitControl::Apart, cat::MemoryLayout::None},
  };
  for (const Model& m : models) {
    const RigSpec s = LoadFor(m.id);
    EXPECT_FALSE(printedSomething) << m.id << ": " << printed;
    EXPECT_EQ(s.name, m.name) << m.id;
    EXPECT_EQ(s.minRxFreq, m.minRx) << m.id;
    EXPECT_EQ(s.maxRxFreq, m.maxRx) << m.id;
    EXPECT_EQ(s.minTxFreq, 1800) << m.id;
    EXPECT_EQ(s.memCh, 99) << m.id;
    EXPECT_EQ(s.functionSelect, FunctionSelect::Apart) << m.id;
    EXPECT_EQ(s.splitControl, m.split) << m.id;
    EXPECT_EQ(s.memoryLayout, m.memory) << m.id;
    EXPECT_EQ(s.modeNames[7], "CWR") << m.id;
    EXPECT_EQ(s.modeNames[8], "") << m.id;
    EXPECT_EQ(s.modeNames[9], "FSR") << m.id;
  }
}

TEST_F(DescriptionFileTest, ModelFieldsFromTheirKeywords) {
  const RigSpec s = Load(
      "ID004\nVFOSELECT FRFT\nSPLIT = NONE\nTRANSFER VFOA\nNARROWCW YES\nSPLITFROM 0\n"
      "MEMLAYOUT later\nMODENAMES LSB USB CW - AM\n");
  EXPECT_FALSE(printedSomething) << printed;
  EXPECT_EQ(s.functionSelect, FunctionSelect::Apart);
  EXPECT_EQ(s.splitControl, SplitControl::None);
  EXPECT_TRUE(s.transferOnVfoA);
  EXPECT_TRUE(s.narrowCw);
  EXPECT_EQ(s.firstSplitChannel, 0);
  EXPECT_EQ(s.memoryLayout, cat::MemoryLayout::Later);
  EXPECT_EQ(s.modeNames, (std::array<std::string, 10>{"   ", "LSB", "USB", "CW ", "", "AM ", "", "", "", ""}));
}

// A block that names none of them gets what its identity always gave.
TEST_F(DescriptionFileTest, ABlockWithoutModelFieldsGetsItsIdentitysOwn) {
  const RigSpec s = Load("ID008\nNAME X\n", "ID008");
  RigSpec learnt;
  learnt.LearnIdentity("008");
  EXPECT_TRUE(SameModelFields(s, learnt));
  EXPECT_EQ(s.functionSelect, FunctionSelect::Apart);
}

TEST_F(DescriptionFileTest, AModelFieldWithAValueItDoesNotTakeStopsTheFile) {
  for (const char* line : {"SPLIT TB", "VFOSELECT FR", "MEMLAYOUT 23", "MODENAMES LSB USBX",
                           "SPLITFROM -1", "MODENAMES 1 2 3 4 5 6 7 8 9 10"}) {
    const RigSpec s = Load(std::string("ID004\nNAME CHANGED\n") + line + "\n");
    EXPECT_NE(printed.find("Invalid value in RIGDEFS: "), std::string::npos) << line << ": " << printed;
    EXPECT_EQ(s.name, "Uknown") << line << ": a block read in part is not taken";
  }
}

}  // namespace
}  // namespace talvor
