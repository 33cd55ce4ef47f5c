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
// mode, without a complaint; a split channel whose transmit half is empty
// comes back transmitting where it receives, and the channels after it land
// where they belong.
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
    if (i < 90) {
      EXPECT_TRUE(m.tx.Empty()) << "channel " << i;
    } else if (f.txHz != 0) {
      EXPECT_EQ(m.tx.hz, f.txHz) << "channel " << i;
      EXPECT_EQ(m.tx.mode, f.txMode) << "channel " << i;
    } else {
      EXPECT_EQ(m.tx.hz, f.hz) << "channel " << i;
      EXPECT_EQ(m.tx.mode, f.mode) << "channel " << i;
    }
  }
  for (Message m : {Message::FrequencyOutOfRange, Message::InvalidChannel, Message::InvalidData})
    EXPECT_FALSE(Shows(con.Msg(m))) << static_cast<int>(m) << "\n" << Screen();
  EXPECT_FALSE(Shows(" Warning: ")) << Screen();
  EXPECT_TRUE(Shows(" Stored 14 records from " + dir + "ALL.MEM to memory")) << Screen();
  EXPECT_EQ(Sent().front(), "LK1");
  EXPECT_EQ(Sent().back(), "LK0");
  for (int i = 0; i <= 99; ++i) EXPECT_TRUE(Notes(static_cast<uint8_t>(i)).empty()) << "a file by PUT has no notes";
}

// A transmit line that cannot be read still ends its pair: the channel counts
// with its receive data, the next data line goes to the next channel. A
// section that ends with its receive line (at the end of the file here)
// transmits where it receives, and says so.
TEST_F(MemoryGet, AnUnreadableTransmitLineEndsThePair) {
  const std::string file = File("PAIR.MEM", {":95", "14250 USB", "XYZ", "7050 LSB", "7060 LSB", "3700"});
  Get(file);
  EXPECT_EQ(Writes(), (std::vector<std::string>{Mw('0', 95, Hz(14'250'000) + "2"), Mw('0', 96, Hz(7'050'000) + "1"),
                                                Mw('1', 96, Hz(7'060'000) + "1"), Mw('0', 97, Hz(3'700'000) + "1"),
                                                Mw('1', 97, Hz(3'700'000) + "1")}));
  EXPECT_TRUE(Shows(con.Msg(Message::InvalidData) + "XYZ")) << Screen();
  EXPECT_TRUE(Shows(" Warning: Channel 97" + std::string(" has no transmit line, receive frequency stored for transmit !")))
      << Screen();
  EXPECT_TRUE(Shows(" Stored 3 records from")) << Screen();
}

// A split section with only its receive line, before a directive, an include
// or the end of the file: a warning names the channel, which then transmits
// where it receives and counts; the next line goes to the next channel.
TEST_F(MemoryGet, ASplitSectionWithItsReceiveLineOnlySaysSo) {
  File("IN.MEM", {"7010 ;inner", "7020"});
  const struct {
    std::vector<std::string> lines;
    std::vector<std::string> writes;
    int stored;
  } table[] = {
      {{":90", "14195 USB"}, {Mw('0', 90, Hz(14'195'000) + "2"), Mw('1', 90, Hz(14'195'000) + "2")}, 1},
      {{":90", "14195 USB", ":95", "7050 LSB", "7060 LSB"},
       {Mw('0', 90, Hz(14'195'000) + "2"), Mw('1', 90, Hz(14'195'000) + "2"), Mw('0', 95, Hz(7'050'000) + "1"),
        Mw('1', 95, Hz(7'060'000) + "1")},
       2},
      {{":90", "14195 USB", ":91"}, {Mw('0', 90, Hz(14'195'000) + "2"), Mw('1', 90, Hz(14'195'000) + "2")}, 1},
      {{":90", "14195 USB", "$I " + dir + "IN"},
       {Mw('0', 90, Hz(14'195'000) + "2"), Mw('1', 90, Hz(14'195'000) + "2"),
        Mw('0', 91, Hz(7'010'000) + DefaultMode(7'010'000)), Mw('1', 91, Hz(7'020'000) + DefaultMode(7'020'000))},
       1},
  };
  for (const auto& c : table) {
    ClearRigMemories();
    Forget();
    const std::string file = File("HALF.MEM", c.lines);
    Get(file);
    EXPECT_EQ(Writes(), c.writes) << c.lines.back();
    EXPECT_TRUE(Shows(" Warning: Channel 90 has no transmit line, receive frequency stored for transmit !"))
        << Screen();
    EXPECT_TRUE(Shows(" Stored " + std::to_string(c.stored) + " records from " + file + " to memory")) << Screen();
    EXPECT_EQ(Channel(90).tx.hz, 14'195'000) << c.lines.back();
  }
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

// A note with its continuation, the leading blank, the cut at 67 characters
// of the note itself (however long the line before it), a continuation line
// without ";" and one that itself runs on.
TEST_F(MemoryGet, NotesRunOnOverContinuationLinesAndKeepTheirCase) {
  const std::string longLine = "14250 USB ;" + std::string(60, 'n') + "CUT HEREx";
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
  EXPECT_EQ(Notes(2), std::vector<std::string>{longLine.substr(11, 67)});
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

// Ctrl-C in an included file stops the whole GET, every level: the abort is
// said once, by the level that saw it, and every level still gives its count.
TEST_F(MemoryGet, CtrlCInAnIncludeStopsEveryLevel) {
  std::vector<std::string> inner;
  for (int i = 0; i < 10; ++i) inner.push_back(std::to_string(7000 + i));
  File("INNER.MEM", inner);
  const std::string outer = File("OUTER.MEM", {"3700", "$I " + dir + "INNER", "3800", "3900", "$I " + dir + "INNER"});
  // Ctrl-C comes at the fourth look at the keyboard: 3700, the include line,
  // then the inner file's first and second line.
  int polls = 0;
  services.serveWaiting = [&] {
    if (++polls == 4) keys.Push(Key::Char(keys::kCtrlC), clock.NowNs());
  };
  Get(outer);
  EXPECT_EQ(Writes(), (std::vector<std::string>{At(0, 3'700'000), At(1, 7'000'000), At(2, 7'001'000)}))
      << "the inner line read with Ctrl-C is handled, nothing after it";
  std::vector<std::string> tail;
  for (const std::string& line : Written())
    if (line.find("aborted") != std::string::npos || line.starts_with(" Stored ")) tail.push_back(line);
  EXPECT_EQ(tail, (std::vector<std::string>{" MEMORY GET aborted by ^C", " Stored 2 records from " + dir + "INNER.MEM to memory",
                                            " Stored 1 records from " + outer + " to memory"}));
  EXPECT_EQ(Sent().back(), "LK0");
  EXPECT_EQ(channels.files.getDepth, 0);
  // The next GET starts afresh.
  Forget();
  Get(File("NEXT.MEM", {"14250"}));
  EXPECT_EQ(Writes(), std::vector<std::string>{At(0, 14'250'000)});
}

// When the channels run out before the lines that would store something, one
// warning names the file and the first line not stored; lines that store
// nothing (PUT's trailer) after the last channel are no loss.
TEST_F(MemoryGet, ChannelsThatRunOutBeforeTheLinesSaySo) {
  rig.rigSpec.memCh = 39;
  std::vector<std::string> list{"* 41 channels and a split section"};
  for (int i = 0; i <= 40; ++i) list.push_back(std::to_string(7000 + i) + " ;ch " + std::to_string(i));
  list.insert(list.end(), {":90", "14195 USB", "14225 USB"});
  const std::string file = File("FORTY1.MEM", list);
  Get(file);
  EXPECT_EQ(Writes().size(), 40u);
  EXPECT_EQ(Written(), (std::vector<std::string>{" Getting memories from " + file,
                                                  " Warning: " + file + " line 42 and after not stored: the last channel is 39 !",
                                                  "", " Stored 40 records from " + file + " to memory"}))
      << Screen();

  // Full to the last channel, then only the trailer: no warning. An include
  // that runs out warns for itself, and the file around it stays quiet.
  std::vector<std::string> full(list.begin(), list.begin() + 41);
  full.insert(full.end(), {"", "* End of file", "  "});
  Forget();
  Get(File("FULL.MEM", full));
  EXPECT_FALSE(Shows(" Warning: ")) << Screen();
  File("INNER.MEM", {":30", "7030", "7031", "7032", "7033", "7034", "7035", "7036", "7037", "7038", "7039", "7040"});
  const std::string outer = File("OUTER.MEM", {"$I " + dir + "INNER", "3700", "3800"});
  Forget();
  Get(outer);
  std::vector<std::string> warnings;
  for (const std::string& line : Written())
    if (line.starts_with(" Warning: ")) warnings.push_back(line);
  EXPECT_EQ(warnings, std::vector<std::string>{" Warning: " + dir + "INNER.MEM line 12 and after not stored: the last channel is 39 !"});
}

// PUT writes the notes it holds as GET reads them, so that GET, PUT and GET
// again keep every note: a blank and ";" after the data line, the lines it
// runs on as continuation lines, a split channel's transmit note on its
// transmit line; a channel without notes is written as without them.
TEST_F(MemoryGet, PutWritesTheNotesAndGetReadsThemBack) {
  const std::string longNote(67, 'L');
  const std::vector<std::string> file = {
      ":00",
      "1840 LSB ;160 m",
      "14250,5 USB;20 m net\\",
      "   ;Sunday 10:00 UTC\\",
      ";  and Monday; if propagation allows",
      "7050 LSB",
      "10116 CW ; leading blank; semicolon",
      "3700 ;" + longNote,
      ":90",
      "14195 USB ;DX station, listening up",
      "14225 USB ;up 30",
      "7055 LSB",
      "7060 LSB ;transmit only",
      "3790 LSB ;both\\",
      ";halves",
      "3800 LSB ;tx\\",
      ";too",
  };
  Get(File("NOTES.MEM", file));
  // A note that ends in a backslash with nothing after it (the end of a file,
  // or a Comment): the line after it must not be taken for its own.
  Store(5, 3'800'000, '1');
  channels.notes.Append(5, "ends in a backslash\\");
  std::map<int, std::vector<std::string>> notes;
  for (int i = 0; i <= 99; ++i) notes[i] = channels.notes.NotesOf(static_cast<uint8_t>(i));

  Put(dir + "OUT.MEM");
  const std::string written = ReadFile(dir + "OUT.MEM");
  EXPECT_EQ(written, "* This file was generated by the TALVOR 'MEMORY PUT' command.\r\n"
                     "\r\n:00\r\n"
                     "1840\tLSB\t ;160 m\r\n"
                     "14250,5\tUSB\t ;20 m net\\\r\n"
                     ";Sunday 10:00 UTC\\\r\n"
                     ";  and Monday; if propagation allows\r\n"
                     "7050\tLSB\t\r\n"
                     "10116\tCW \t ; leading blank; semicolon\r\n"
                     "3700\tLSB\t ;" + longNote + "\r\n"
                     "3800\tLSB\t ;ends in a backslash\\\r\n"
                     ";\r\n"
                     "\r\n:90\r\n"
                     "14195\tUSB\t ;DX station, listening up\r\n"
                     "14225\tUSB\t ;up 30\r\n\r\n"
                     "7055\tLSB\t\r\n"
                     "7060\tLSB\t ;transmit only\r\n\r\n"
                     "3790\tLSB\t ;both\\\r\n"
                     ";halves\r\n"
                     "3800\tLSB\t ;tx\\\r\n"
                     ";too\r\n\r\n"
                     "\r\n* End of file\r\n");

  ClearRigMemories();
  for (int i = 0; i <= 99; ++i) channels.notes.RemoveChannel(static_cast<uint8_t>(i));
  Forget();
  Get(dir + "OUT.MEM");
  for (int i = 0; i <= 99; ++i) {
    std::vector<std::string> expected = notes[i];
    // The backslash at the end of a channel's notes ran on to a line of its
    // own, which PUT writes as ";": one empty note more.
    if (i == 5) expected.push_back("");
    EXPECT_EQ(channels.notes.NotesOf(static_cast<uint8_t>(i)), expected) << "channel " << i;
  }
  EXPECT_EQ(notes[1], (std::vector<std::string>{"20 m net\\", "Sunday 10:00 UTC\\", "  and Monday; if propagation allows"}));
  EXPECT_EQ(notes[4], std::vector<std::string>{longNote});
  EXPECT_EQ(notes[91], (std::vector<std::string>{"", "transmit only"}));
  for (Message m : {Message::FrequencyOutOfRange, Message::InvalidChannel, Message::InvalidData})
    EXPECT_FALSE(Shows(con.Msg(m))) << static_cast<int>(m) << "\n" << Screen();
  EXPECT_FALSE(Shows(" Warning: ")) << Screen();
  // PUT again gives the same file.
  Put(dir + "AGAIN.MEM");
  EXPECT_EQ(ReadFile(dir + "AGAIN.MEM"), written);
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
    rig.rigSpec.memCh = 255;
    rig.rigSpec.memBanks = 4;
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
  chain.Attach(ctx);
  chain.handlerInPlace = true;
  services.exitProgram = [&chain](int code) { chain.Exit(code); };
  ctx.rig.rigSpec = HfSpec("004");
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
