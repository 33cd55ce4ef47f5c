// MEMORY GET: its kinds of line, includes, notes and split pairs, and PUT's
// file read back into the simulated rig.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "console/FakePanel.h"
#include "link/FakePort.h"
#include "rig/Frequency.h"
#include "memory/MemoryFileFixture.h"
#include "support/TestServices.h"

namespace talvor::test {
namespace {

class MemoryGet : public MemoryFileFixture {
 protected:
  // Writes `lines` (each closed by CR LF) as the file `name` in the test's
  // directory and returns its path.
  std::string File(const std::string& name, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    WriteFile(dir + name, bytes);
    return dir + name;
  }
  // Every note line of a channel, in order.
  std::vector<std::string> Notes(uint8_t channel) {
    std::vector<std::string> notes;
    std::string note = channels.notes.FirstNote(channel);
    if (note.empty()) return notes;
    notes.push_back(note);
    while (!(note = channels.notes.NextNote()).empty()) notes.push_back(note);
    return notes;
  }
  std::string Hz(int64_t hz) { return Digits(hz); }
  // The receive write of a data line without a mode word.
  std::string At(int index, int64_t hz) { return Mw('0', index, Hz(hz) + DefaultMode(hz)); }
};

// Everything PUT wrote comes back at the same index, to 10 Hz, in the same
// mode; a split channel whose transmit half is empty keeps its receive data,
// and the channels after it land where they belong.
TEST_F(MemoryGet, PutThenGetRestoresEveryChannel) {
  struct Filled {
    int index;
    int64_t hz;
    char mode;
    int64_t txHz;  // 0: no transmit data of its own
    char txMode;
  };
  const Filled filled[] = {
      {0, 1'850'000, '3', 0, '0'},      {1, 3'650'125, '1', 0, '0'},   {2, 7'050'000, '1', 0, '0'},
      {7, 10'125'550, '3', 0, '0'},     {8, 14'250'050, '2', 0, '0'},  {9, 14'250'500, '6', 0, '0'},
      {20, 21'300'990, '2', 0, '0'},    {21, 28'600'000, '4', 0, '0'}, {50, 585'000, '5', 0, '0'},
      {89, 29'999'990, '4', 0, '0'},    {90, 14'195'000, '2', 14'215'000, '2'},
      {93, 7'055'000, '1', 0, '0'},     {94, 3'790'000, '1', 3'800'000, '3'},
      {99, 18'100'000, '3', 18'120'000, '6'},
  };
  for (const Filled& f : filled) {
    Store(f.index, f.hz, f.mode);
    if (f.txHz != 0) StoreTx(f.index, f.txHz, f.txMode);
  }
  Put(dir + "ALL");
  ClearRigMemories();
  Forget();

  Get(dir + "ALL");

  std::map<int, const Filled*> byIndex;
  for (const Filled& f : filled) byIndex[f.index] = &f;
  for (int i = 0; i <= 99; ++i) {
    const sim::MemoryChannel& m = Channel(i);
    const auto it = byIndex.find(i);
    if (it == byIndex.end()) {
      EXPECT_TRUE(m.rx.Empty()) << "channel " << i;
      continue;
    }
    const Filled& f = *it->second;
    EXPECT_EQ(m.rx.hz, f.hz / 10 * 10) << "channel " << i;
    EXPECT_EQ(m.rx.mode, f.mode) << "channel " << i;
    EXPECT_EQ(m.tx.hz, f.txHz) << "channel " << i;
    if (f.txHz != 0) {
      EXPECT_EQ(m.tx.mode, f.txMode) << "channel " << i;
    }
  }
  // Channel 93's empty transmit half is the one line that does not read.
  EXPECT_TRUE(Shows(con.Msg(Message::InvalidData) + "00")) << Screen();
  EXPECT_TRUE(Shows(" Stored 14 records from " + dir + "ALL.MEM to memory")) << Screen();
  EXPECT_EQ(Sent().front(), "LK1");
  EXPECT_EQ(Sent().back(), "LK0");
  for (int i = 0; i <= 99; ++i) EXPECT_TRUE(Notes(static_cast<uint8_t>(i)).empty()) << "a file by PUT has no notes";
}

// A transmit line that cannot be read still ends its pair: the channel counts
// with its receive data, the next data line goes to the next channel.
TEST_F(MemoryGet, AnUnreadableTransmitLineEndsThePair) {
  const std::string file = File("PAIR.MEM", {":95", "14250 USB", "XYZ", "7050 LSB", "7060 LSB", "3700"});
  Get(file);
  EXPECT_EQ(Writes(), (std::vector<std::string>{Mw('0', 95, Hz(14'250'000) + "2"), Mw('0', 96, Hz(7'050'000) + "1"),
                                                Mw('1', 96, Hz(7'060'000) + "1"), Mw('0', 97, Hz(3'700'000) + "1")}));
  EXPECT_TRUE(Shows(con.Msg(Message::InvalidData) + "XYZ")) << Screen();
  EXPECT_TRUE(Shows(" Stored 2 records from")) << "97 waits for its transmit half: " << Screen();
}

// Directives: below the channel reached, above MemCh, or no number.
TEST_F(MemoryGet, ChannelDirectivesMoveOnlyForwardAndWithinTheModel) {
  const std::string file = File("DIR.MEM", {":02", "7000", "7001", "7002", ":03", "7003", ":100", ":X", "7004",
                                            "  :07  comment after the word", "7007", ":99", "7099", "7100", "7101"});
  Get(file);
  EXPECT_EQ(Writes(), (std::vector<std::string>{At(2, 7'000'000), At(3, 7'001'000), At(4, 7'002'000),
                                                At(5, 7'003'000), At(6, 7'004'000), At(7, 7'007'000),
                                                At(99, 7'099'000),
                                                Mw('1', 99, Hz(7'100'000) + DefaultMode(7'100'000))}))
      << "7101 comes after MemCh is stored and is not read";
  EXPECT_TRUE(Shows(" Warning: " + con.Msg(Message::InvalidChannel) + ":03 !")) << Screen();
  EXPECT_TRUE(Shows(" Warning: " + con.Msg(Message::InvalidChannel) + ":100 !")) << Screen();
  EXPECT_TRUE(Shows(" Warning: " + con.Msg(Message::InvalidChannel) + ":X !")) << "no number counts as 0: " << Screen();
  EXPECT_TRUE(Shows(" Stored 7 records from")) << Screen();
}

// Data lines: frequencies in any unit, modes by any prefix or the band plan,
// and lines that do not read.
TEST_F(MemoryGet, DataLinesReadFrequencyAndModeAndSkipWhatDoesNotRead) {
  const std::string file = File("DATA.MEM", {"  \t14250,5\tc", "7.05MHZ lsb", "14250 CWN", "21300 FSKX",
                                             "3.5", "14250X USB", "50000", "", "* 14000", "3700 ;note"});
  Get(file);
  EXPECT_EQ(Writes(), (std::vector<std::string>{
                          Mw('0', 0, Hz(14'250'500) + "3"),
                          Mw('0', 1, Hz(7'050'000) + "1"),
                          Mw('0', 2, Hz(14'250'000) + DefaultMode(14'250'000)),
                          Mw('0', 3, Hz(21'300'000) + DefaultMode(21'300'000)),
                          Mw('0', 4, Hz(3'700'000) + "1"),
                      }));
  for (const char* line : {"3.5", "14250X USB", "50000"}) {
    EXPECT_TRUE(Shows(con.Msg(Message::InvalidData) + line)) << line << "\n" << Screen();
  }
  EXPECT_TRUE(Shows(con.Msg(Message::FrequencyOutOfRange))) << Screen();
  EXPECT_TRUE(Shows(" Getting memories from " + dir + "DATA.MEM")) << Screen();
  EXPECT_TRUE(Shows(" Stored 5 records from " + dir + "DATA.MEM to memory")) << Screen();
}

// The Part's note with its continuation, the leading blank, the cut at 67
// characters of the trimmed line, a continuation line without ";" and one
// that itself runs on.
TEST_F(MemoryGet, NotesRunOnOverContinuationLinesAndKeepTheirCase) {
  const std::string longLine = "14250 USB ;" + std::string(60, 'n') + "CUT HERE";
  const std::string file = File("NOTES.MEM", {
                                                 "14250 USB ;20 m net\\",
                                                 ";Sunday",
                                                 "7050 LSB; leading blank",
                                                 "\t  " + longLine,
                                                 "3700 ;first\\",
                                                 "\tas it stands, no ; here\\",
                                                 "last line, 14250 USB",
                                                 "3800 ;",
                                                 "3900 LSB no semicolon",
                                             });
  Get(file);
  EXPECT_EQ(Notes(0), (std::vector<std::string>{"20 m net\\", "Sunday"}));
  EXPECT_EQ(Notes(1), std::vector<std::string>{" leading blank"});
  EXPECT_EQ(Notes(2), std::vector<std::string>{longLine.substr(11, 67 - 11)});
  EXPECT_EQ(Notes(3), (std::vector<std::string>{"first\\", " here\\", "last line, 14250 USB"}));
  EXPECT_TRUE(Notes(4).empty());
  EXPECT_TRUE(Notes(5).empty()) << "a line without \";\" gives no note";
  EXPECT_EQ(Writes().size(), 6u) << "continuation lines are no data lines";
}

// A split channel's notes: the receive line replaces the channel's notes, the
// transmit line adds its own after them only when it has one.
TEST_F(MemoryGet, TheTransmitLineOfAPairAddsItsNoteAndRemovesNone) {
  channels.notes.Append(95, "stale");
  channels.notes.Append(96, "stale");
  channels.notes.Append(7, "other");
  const std::string file = File("SPLIT.MEM", {":95", "14250 USB ;receive", "14300 USB", "7050 ;rx 96", "7060 ;tx 96"});
  Get(file);
  EXPECT_EQ(Notes(95), std::vector<std::string>{"receive"});
  EXPECT_EQ(Notes(96), (std::vector<std::string>{"rx 96", "tx 96"}));
  EXPECT_EQ(Notes(7), std::vector<std::string>{"other"});
}

// A second GET replaces the notes of the channels it stores.
TEST_F(MemoryGet, ASecondGetReplacesTheNotes) {
  Get(File("ONE.MEM", {"14250 ;one a", "7050 ;one b"}));
  Get(File("TWO.MEM", {"14250 ;two a", "7050 ;two b"}));
  EXPECT_EQ(Notes(0), std::vector<std::string>{"two a"});
  EXPECT_EQ(Notes(1), std::vector<std::string>{"two b"});
}

// $I without a name, a missing include, $INCLUDE, and an include that starts
// at :00 while the including file stands at channel 12.
TEST_F(MemoryGet, IncludesReadAnotherFileInPlaceAndGoOnWhereItStopped) {
  File("inner.mem", {":00", "7000 ;inner", "7001"});
  const std::string outer = File("OUTER.MEM", {":12", "$I", "$i " + dir + "MISSING", "$INCLUDE " + dir + "INNER",
                                               "3800", "$I " + dir + "INNER.MEM"});
  Forget();
  Get(outer);
  EXPECT_EQ(Writes(), (std::vector<std::string>{At(12, 7'000'000), At(13, 7'001'000), At(14, 3'800'000),
                                                At(15, 7'000'000), At(16, 7'001'000)}));
  EXPECT_EQ(Notes(12), std::vector<std::string>{"inner"});
  EXPECT_TRUE(Shows(" Warning: Couldn't include file, missing filename !")) << Screen();
  EXPECT_TRUE(Shows(" File " + UpperCase(dir) + "MISSING.MEM doesn't exist")) << Screen();
  EXPECT_TRUE(Shows("  Including file " + dir + "inner.mem")) << Screen();
  EXPECT_TRUE(Shows(" Warning: " + con.Msg(Message::InvalidChannel) + ":00 !")) << Screen();
  EXPECT_TRUE(Shows(" Stored 2 records from " + dir + "inner.mem to memory")) << Screen();
  EXPECT_TRUE(Shows(" Stored 1 records from " + dir + "OUTER.MEM to memory")) << Screen();
  EXPECT_EQ(Count("LK1"), 1) << "only the outer GET locks";
  EXPECT_EQ(Count("LK0"), 1);
  EXPECT_EQ(Sent().back(), "LK0");
  EXPECT_TRUE(con.pickerAllowed) << "put back after the include";
  EXPECT_EQ(channels.files.getDepth, 0);
}

// An include never opens the picker: a pattern or a missing name only says
// that the file doesn't exist, and reading goes on.
TEST_F(MemoryGet, AnIncludeNeverOpensThePicker) {
  File("A.MEM", {"7000"});
  int picks = 0;
  services.pickFile = [&](std::string&) {
    ++picks;
    return false;
  };
  Get(File("OUTER.MEM", {"$I " + dir + "*.MEM", "$I " + dir + "NONE", "3700"}));
  EXPECT_EQ(picks, 0);
  EXPECT_TRUE(Shows(" File " + UpperCase(dir) + "*.MEM doesn't exist")) << Screen();
  EXPECT_EQ(Writes(), std::vector<std::string>{Mw('0', 0, Hz(3'700'000) + "1")});
}

// A file already open further out is skipped with a warning (so a file that
// includes itself ends at once), and a chain deeper than 16 levels stops.
TEST_F(MemoryGet, AFileThatIncludesItselfOrAChainTooDeepIsSkipped) {
  File("SELF.MEM", {"7000", "$I " + dir + "SELF", "7001"});
  Get(dir + "SELF.MEM");
  EXPECT_EQ(Writes().size(), 2u);
  EXPECT_TRUE(Shows(" Warning: File already included: " + dir + "SELF.MEM !")) << Screen();

  File("A.MEM", {"$I " + dir + "B"});
  File("B.MEM", {"3700", "$I " + dir + "A"});
  Forget();
  Get(dir + "A.MEM");
  EXPECT_EQ(Writes().size(), 1u);
  EXPECT_TRUE(Shows(" Warning: File already included: " + dir + "A.MEM !")) << Screen();

  // Levels 1 to 17: each file includes the next.
  for (int level = 1; level <= 17; ++level)
    File("L" + std::to_string(level) + ".MEM", {"7" + TwoDigits(level) + "0", "$I " + dir + "L" + std::to_string(level + 1)});
  Forget();
  Get(dir + "L1.MEM");
  EXPECT_EQ(Writes().size(), 16u) << "levels 1 to 16 are read";
  EXPECT_TRUE(Shows(" Warning: Includes nested more than 16 deep !")) << Screen();
  EXPECT_FALSE(Shows("L17.MEM")) << Screen();
  EXPECT_EQ(channels.files.getDepth, 0);
  EXPECT_TRUE(channels.files.openFiles.empty());
}

// Ctrl-C stops after the line in progress; the summary still comes.
TEST_F(MemoryGet, CtrlCStopsAfterTheCurrentLineAndStillSummarises) {
  std::vector<std::string> lines;
  for (int i = 0; i < 30; ++i) lines.push_back(std::to_string(7000 + i));
  const std::string file = File("LONG.MEM", lines);
  keys.Type("x");  // another key is read and thrown away
  keys.PushAfter(Key::Char(keys::kCtrlC));
  Get(file);
  EXPECT_EQ(Writes().size(), 2u) << "the line read after Ctrl-C is still handled";
  const std::vector<std::string> written = Written();
  ASSERT_GE(written.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(written.end() - 4, written.end()),
            (std::vector<std::string>{" Getting Ch.  1", " MEMORY GET aborted by ^C", "",
                                      " Stored 2 records from " + file + " to memory"}));
  EXPECT_EQ(Sent().back(), "LK0");
}

// After the outermost GET, and only then, the panel is brought up to date, so
// that the station line shows the notes as the store now holds them.
TEST_F(MemoryGet, ThePanelIsRefreshedOnceAfterTheOutermostGet) {
  FakePanel panel(clock);
  con.panel = &panel;
  File("IN.MEM", {"7000"});
  const std::string outer = File("OUT.MEM", {"$I " + dir + "IN", "$I " + dir + "IN"});
  Get(outer);
  EXPECT_EQ(panel.forcedRefreshes, 0) << "not shown";
  panel.shown = true;
  Get(outer);
  EXPECT_EQ(panel.forcedRefreshes, 1);
}

// A file that exists and cannot be read ends the program with its errno; the
// final message names it. Exit code 1 (EPERM) prints too.
TEST_F(MemoryGet, AFileThatCannotBeReadEndsTheProgramNamingIt) {
  const std::string file = File("BAD.MEM", {"7000"});
  for (int error : {EIO, EPERM}) {
    MemoryFileReader reader;
    reader.Fail(file, error);
    con.fileReader = &reader;
    ExitChain fresh;
    EndInProcess(fresh, finalLines);
    fresh.port = &port;
    fresh.link = &link;
    fresh.rig = &rig;
    fresh.memoryFiles = &channels.files;
    fresh.handlerInPlace = true;
    services.fileFailed = [&fresh](int e, const std::string& name) { fresh.FileFailed(e, name); };
    finalLines.clear();
    const std::optional<int> code = Ends([&] { Get(file); });
    con.fileReader = &con.diskFiles;
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, error);
    EXPECT_EQ(finalLines, (std::vector<std::string>{"Exitcode is : " + std::to_string(error),
                                                     " File " + file + ": " + std::strerror(error)}));
    EXPECT_EQ(channels.files.getDepth, 0);
  }
}

// A name on disk in UTF-8 is shown in code page 437 ("ä" as 84h).
TEST_F(MemoryGet, AUtf8NameIsShownInCodePage437) {
  const std::string file = File("F\xC3\xA4hre.MEM", {"7000"});
  Get(file);
  EXPECT_TRUE(Shows(" Getting memories from " + dir + "F\x84hre.MEM")) << Screen();
  EXPECT_EQ(Writes().size(), 1u);
}

// The example files shipped in data/: every kind of line, an include of the
// second file by a name relative to the current directory, no complaint.
TEST_F(MemoryGet, TheShippedExampleReadsWithoutAComplaint) {
  const std::string data = std::string(std::getenv("TALVOR_SOURCE")) + "/data";
  std::vector<char> cwd(4096);
  ASSERT_NE(::getcwd(cwd.data(), cwd.size()), nullptr);
  ASSERT_EQ(::chdir(data.c_str()), 0);
  Get("EXAMPLE");
  ASSERT_EQ(::chdir(cwd.data()), 0);
  for (Message m : {Message::FrequencyOutOfRange, Message::InvalidChannel, Message::InvalidData})
    EXPECT_FALSE(Shows(con.Msg(m))) << static_cast<int>(m) << "\n" << Screen();
  EXPECT_FALSE(Shows("Warning")) << Screen();
  EXPECT_FALSE(Shows("doesn't exist")) << Screen();
  EXPECT_TRUE(Shows("  Including file ")) << Screen();
  EXPECT_GE(Writes().size(), 10u);
  EXPECT_GE(Count("LK1"), 1);
  bool notes = false;
  for (int i = 0; i <= 99; ++i) notes |= !Notes(static_cast<uint8_t>(i)).empty();
  EXPECT_TRUE(notes);
}

// The TS-950S has mode 7: CWN goes into the file and comes back with the
// band plan's mode, since "CWN" is no mode word.
class CwnRoundTrip : public MemoryFileFixture {
 protected:
  CwnRoundTrip() : MemoryFileFixture(*sim::FindModel("008")) {}
};

TEST_F(CwnRoundTrip, ComesBackWithTheBandPlansMode) {
  Store(4, 7'010'000, '7');
  Store(5, 14'020'000, '7');
  Put(dir + "CWN");
  EXPECT_EQ(ReadFile(dir + "CWN.MEM"), "* This file was generated by the TALVOR 'MEMORY PUT' command.\r\n"
                                       "\r\n:04\r\n7010\tCWN\t\r\n14020\tCWN\t\r\n"
                                       "\r\n* End of file\r\n");
  ClearRigMemories();
  Get(dir + "CWN.MEM");
  EXPECT_EQ(Channel(4).rx.hz, 7'010'000);
  EXPECT_EQ(Channel(4).rx.mode, DefaultMode(7'010'000));
  EXPECT_EQ(Channel(5).rx.mode, DefaultMode(14'020'000));
  EXPECT_NE(Channel(4).rx.mode, '7');
}

// Four banks of 64 (MemCh 255): labels as wide as the index, and the loops end.
const sim::RigModel kFourBanks{.id = "004", .name = "BANKS", .channels = 256, .banks = 4, .splitFrom = 256,
                               .rx = {sim::FrequencyRange{100'000, 30'000'000}}};

class MemoryFileWithBanks : public MemoryFileFixture {
 protected:
  MemoryFileWithBanks() : MemoryFileFixture(kFourBanks) {
    rig.limits.memCh = 255;
    rig.limits.memBanks = 4;
  }
};

TEST_F(MemoryFileWithBanks, LabelsAreAsWideAsTheIndexAndEveryChannelIsReached) {
  Store(5, 7'050'000, '1');
  Store(100, 14'250'000, '2');
  Store(255, 3'700'000, '1');
  Put(dir + "BANKS");
  const std::string bytes = ReadFile(dir + "BANKS.MEM");
  EXPECT_NE(bytes.find("\r\n:05\r\n7050\tLSB\t\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\r\n:100\r\n14250\tUSB\t\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\r\n:255\r\n3700\tLSB\t\r\n"), std::string::npos) << bytes;
  EXPECT_EQ(Count(Mr('0', 255)), 1);

  ClearRigMemories();
  Get(dir + "BANKS.MEM");
  EXPECT_EQ(Channel(5).rx.hz, 7'050'000);
  EXPECT_EQ(Channel(100).rx.hz, 14'250'000);
  EXPECT_EQ(Channel(255).rx.hz, 3'700'000);
  EXPECT_EQ(Channel(255).rx.mode, '1');
}

// A send that does not get out (the line held off by CTS) ends GET and the
// program with 1111 instead of waiting its time-out on every channel.
TEST(MemoryGetHeldOff, ASendThatFailsEndsTheProgramWith1111) {
  FakeClock clock;
  FakePort port(clock);
  ScriptedKeyboard keys(clock);
  Context ctx(clock, port, keys);
  ExitChain chain;
  TestServices services{clock, &ctx};
  ctx.con.services = &services;
  std::vector<std::string> lines;
  EndInProcess(chain, lines);
  chain.port = &port;
  chain.link = &ctx.link;
  chain.rig = &ctx.rig;
  chain.memoryFiles = &ctx.channels.files;
  chain.handlerInPlace = true;
  services.exitProgram = [&chain](int code) { chain.Exit(code); };
  ctx.rig.limits = HfSpec("004");
  char pattern[] = "/tmp/talvor-memfile.XXXXXX";
  const std::string dir = std::string(::mkdtemp(pattern)) + "/";
  WriteFile(dir + "HELD.MEM", "7000\r\n7001\r\n7002\r\n");
  port.HoldCts(true);
  const int64_t start = clock.NowNs();
  int code = 0;
  try {
    talvor::MemoryGet(ctx.channels, Line("GET", dir + "HELD.MEM"));
  } catch (const ProgramEnded& ended) {
    code = ended.code;
  }
  std::filesystem::remove_all(dir);
  EXPECT_EQ(code, 1111);
  EXPECT_EQ(lines, std::vector<std::string>{" *** Error: No response during timeout period !"});
  // "LK1" and the first "MW" each wait out the send time-out; the way out
  // tries nothing more on a line that is held off.
  EXPECT_EQ(clock.NowNs() - start, 2 * TicksToNs(kSendTimeoutTicks));
  port.HoldCts(false);
  EXPECT_EQ(port.wire(), "");
}

}  // namespace
}  // namespace talvor::test
