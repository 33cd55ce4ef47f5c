// MEMORY PUT and GET of a .CSV name: CHIRP's generic CSV written from and read
// into the simulated rig, through the same picker, question, replacing file,
// lock, Ctrl-C and failure rules as a memory file.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "rig/Frequency.h"
#include "memory/MemoryCsv.h"
#include "memory/MemoryFileFixture.h"

namespace talvor::test {
namespace {

constexpr std::string_view kShortHeader = "Location,Name,Frequency,Duplex,Offset,Mode,Comment";

class CsvFixture : public MemoryFileFixture {
 protected:
  using MemoryFileFixture::MemoryFileFixture;

  // Writes `lines`, each closed by CR LF, as the file `name` in the test's
  // directory and returns its path.
  std::string File(const std::string& name, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    WriteFile(dir + name, bytes);
    return dir + name;
  }
  std::vector<std::string> Notes(uint8_t channel) {
    std::vector<std::string> notes;
    for (std::string note = channels.notes.FirstNote(channel); !note.empty(); note = channels.notes.NextNote())
      notes.push_back(note);
    return notes;
  }
  void ClearNotes() {
    for (int i = 0; i <= 255; ++i) channels.notes.RemoveChannel(static_cast<uint8_t>(i));
  }
  std::string Hz(int64_t hz) { return Digits(hz); }
  // The warnings and the data complaints on the screen, in order.
  std::vector<std::string> Complaints() {
    std::vector<std::string> out;
    for (const std::string& line : Written())
      if (line.starts_with(" Warning: ") || line == con.Msg(Message::FrequencyOutOfRange) || line.starts_with(con.Msg(Message::InvalidData))) out.push_back(line);
    return out;
  }
  static std::string Warning(const std::string& text) { return " Warning: " + text + " !"; }
};

class MemoryCsv : public CsvFixture {};

// Every filled channel comes back at its index, to the hertz, in its mode; a
// split channel with its transmit frequency; the notes whole. The transmit
// half takes the receive mode (CHIRP has one Mode column), and a channel of
// 90 and above without a split comes back transmitting where it receives.
TEST_F(MemoryCsv, PutThenGetRestoresEveryChannel) {
  struct Filled {
    int index;
    int64_t hz;
    char mode;
    int64_t txHz;  // 0: no transmit data of its own
  };
  const Filled filled[] = {
      {0, 1'850'000, '3', 0},   {1, 3'650'125, '1', 0},   {2, 7'050'000, '1', 0},
      {8, 14'250'055, '2', 0},  {9, 14'085'000, '6', 0},  {21, 28'600'000, '4', 0},
      {50, 585'000, '5', 0},    {89, 29'999'999, '4', 0}, {90, 29'620'000, '4', 29'520'000},
      {93, 7'055'000, '1', 0},  {94, 3'790'000, '1', 3'800'000}, {99, 18'100'000, '3', 18'120'000},
  };
  for (const Filled& f : filled) {
    Store(f.index, f.hz, f.mode);
    if (f.txHz != 0) StoreTx(f.index, f.txHz, f.mode);
  }
  const std::string longNote = "Contest station, " + std::string(50, 'x');
  const std::map<int, std::vector<std::string>> notes = {
      {0, {"Top band, CW"}},
      {1, {"80 m \"ragchew\""}},
      {2, {"two\\", "lines"}},
      {8, {longNote}},
      {21, {"F\x84hre 10 m"}},
      {90, {"10 m repeater"}},
  };
  for (const auto& [index, lines] : notes)
    for (const std::string& line : lines) channels.notes.Append(static_cast<uint8_t>(index), line);

  Put(dir + "ALL.CSV");
  const std::string bytes = ReadFile(dir + "ALL.CSV");
  EXPECT_TRUE(bytes.starts_with(std::string(kCsvHeader) + "\r\n")) << bytes;
  EXPECT_NE(bytes.find("\r\n90,10 m rep,29.620000,split,29.520000,,88.5,88.5,023,NN,FM,5.00,,10 m repeater,,,,\r\n"),
            std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("\r\n2,two line,7.050000,,0.000000,,88.5,88.5,023,NN,LSB,5.00,,two lines,,,,\r\n"),
            std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("\r\n21,F\xC3\xA4hre 10,"), std::string::npos) << "UTF-8: " << bytes;
  EXPECT_TRUE(bytes.ends_with(",,,,\r\n")) << "no trailer after the last row";
  EXPECT_EQ(SplitCsv(bytes).size(), 1 + std::size(filled));

  ClearRigMemories();
  ClearNotes();
  Forget();
  Get(dir + "ALL.CSV");

  std::map<int, const Filled*> byIndex;
  for (const Filled& f : filled) byIndex[f.index] = &f;
  for (int i = 0; i <= 99; ++i) {
    const sim::MemoryChannel& m = Channel(i);
    const auto it = byIndex.find(i);
    if (it == byIndex.end()) {
      EXPECT_TRUE(m.rx.Empty()) << "channel " << i;
      EXPECT_TRUE(Notes(static_cast<uint8_t>(i)).empty()) << "channel " << i;
      continue;
    }
    const Filled& f = *it->second;
    EXPECT_EQ(m.rx.hz, f.hz) << "channel " << i;
    EXPECT_EQ(m.rx.mode, f.mode) << "channel " << i;
    if (i >= 90) {
      EXPECT_EQ(m.tx.hz, f.txHz != 0 ? f.txHz : f.hz) << "channel " << i;
      EXPECT_EQ(m.tx.mode, f.mode) << "channel " << i;
    } else {
      EXPECT_TRUE(m.tx.Empty()) << "channel " << i;
    }
    // A note that runs on comes back on one line, as the Comment holds it.
    const auto noted = notes.find(i);
    const std::vector<std::string> back = i == 2                ? std::vector<std::string>{"two lines"}
                                          : noted == notes.end() ? std::vector<std::string>{}
                                                                 : noted->second;
    EXPECT_EQ(Notes(static_cast<uint8_t>(i)), back) << "channel " << i;
  }
  EXPECT_TRUE(Complaints().empty()) << Screen();
  EXPECT_TRUE(Shows(" Getting memories from " + dir + "ALL.CSV")) << Screen();
  EXPECT_TRUE(Shows(" Stored 12 records from " + dir + "ALL.CSV to memory")) << Screen();
  EXPECT_EQ(Sent().front(), "LK1");
  EXPECT_EQ(Sent().back(), "LK0");
  EXPECT_FALSE(rig.transferLocked);
}

// A rig without filled channels gives the header alone.
TEST_F(MemoryCsv, AnEmptyRigGivesTheHeaderAlone) {
  Put(dir + "NONE.CSV");
  EXPECT_EQ(ReadFile(dir + "NONE.CSV"), std::string(kCsvHeader) + "\r\n");
  EXPECT_TRUE(Shows(" Put memories to " + dir + "NONE.CSV")) << Screen();
}

// The name decides the layout, whatever its case and however it was chosen;
// the picker, the question and the replacing file are those of every PUT.
TEST_F(MemoryCsv, TheExtensionInAnyCaseChoosesTheLayoutAfterPickerAndQuestion) {
  Store(3, 7'050'000, '1');
  Put(dir + "RADIO.CsV");
  EXPECT_TRUE(ReadFile(dir + "RADIO.CsV").starts_with(std::string(kCsvHeader) + "\r\n3,"));

  const std::string existing = dir + "list.csv";
  WriteFile(existing, "earlier\r\n");
  ASSERT_EQ(::chmod(existing.c_str(), 0604), 0);
  std::vector<std::string> patterns;
  services.pickFile = [&](std::string& name) {
    patterns.push_back(name);
    name = existing;
    return true;
  };
  keys.Type("xY");
  Forget();
  Put(dir + "*.CSV");
  EXPECT_EQ(patterns, std::vector<std::string>{dir + "*.CSV"});
  EXPECT_TRUE(Shows(con.Msg(Message::Overwrite) + existing + " ? (Y/N)")) << Screen();
  EXPECT_EQ(ReadFile(existing), std::string(kCsvHeader) + "\r\n" +
                                    "3,,7.050000,,0.000000,,88.5,88.5,023,NN,LSB,5.00,,,,,,\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(existing.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);

  // A name without an extension is still a memory file.
  Forget();
  Put(dir + "PLAIN");
  EXPECT_TRUE(ReadFile(dir + "PLAIN.MEM").starts_with("* This file was generated"));
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"PLAIN.MEM", "RADIO.CsV", "list.csv"}));
}

// Ctrl-C and a rig that stops answering leave the earlier file as it was.
TEST_F(MemoryCsv, CtrlCKeepsTheEarlierFile) {
  for (int i = 0; i < 50; ++i) Store(i, 7'000'000 + i * 1000, '1');
  WriteFile(dir + "KEEP.CSV", "earlier\r\n");
  port.SetAnswerDelay(10'000'000);
  keys.Type("Y");
  keys.Push(Key::Char(keys::kCtrlC), clock.NowNs() + 100'000'000);
  Forget();
  Put(dir + "KEEP.CSV");
  EXPECT_TRUE(Shows(" MEMORY PUT aborted by ^C, keeping file " + dir + "KEEP.CSV")) << Screen();
  EXPECT_EQ(ReadFile(dir + "KEEP.CSV"), "earlier\r\n");
  EXPECT_EQ(Sent().back(), "LK0");
  EXPECT_LT(Sent().size(), 20u);
}

TEST_F(MemoryCsv, ARigThatStopsAnsweringEndsWith1111AndKeepsTheEarlierFile) {
  for (int i = 0; i < 50; ++i) Store(i, 7'000'000 + i * 1000, '1');
  WriteFile(dir + "KEEP.CSV", "earlier\r\n");
  port.SetMuteAfter(20);
  keys.Type("Y");
  const std::optional<int> code = Ends([&] { Put(dir + "KEEP.CSV"); });
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 1111);
  EXPECT_EQ(ReadFile(dir + "KEEP.CSV"), "earlier\r\n");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"KEEP.CSV"});
  EXPECT_TRUE(channels.files.temporaryFile.empty());
}

// Ctrl-C stops GET after the row in hand; the summary still comes.
TEST_F(MemoryCsv, CtrlCStopsGetAfterTheRowInHand) {
  std::vector<std::string> lines{std::string(kShortHeader)};
  for (int i = 0; i < 30; ++i) lines.push_back(std::to_string(i) + ",,7." + std::to_string(100 + i) + ",,,LSB,");
  const std::string file = File("LONG.CSV", lines);
  keys.PushAfter(Key::Char(keys::kCtrlC));
  Get(file);
  EXPECT_EQ(Writes().size(), 1u) << "the row read with Ctrl-C is still stored";
  const std::vector<std::string> written = Written();
  ASSERT_GE(written.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(written.end() - 3, written.end()),
            (std::vector<std::string>{" MEMORY GET aborted by ^C", "", " Stored 1 records from " + file + " to memory"}));
  EXPECT_EQ(Sent().back(), "LK0");
}

// A memory file may include a CSV file: its rows go where their Locations
// say, and the memory file goes on after the highest channel stored.
TEST_F(MemoryCsv, AnIncludedCsvFileIsReadAsCsvAndTheMemoryFileGoesOnAfterIt) {
  File("LIST.CSV", {std::string(kShortHeader), "30,,14.250000,,,USB,", "20,,7.050000,,,LSB,"});
  const std::string outer = File("OUTER.MEM", {":10", "3700", "$I " + dir + "LIST.CSV", "3800 ;after"});
  Get(outer);
  EXPECT_EQ(Writes(), (std::vector<std::string>{Mw('0', 10, Hz(3'700'000) + "1"), Mw('0', 30, Hz(14'250'000) + "2"),
                                                Mw('0', 20, Hz(7'050'000) + "1"), Mw('0', 31, Hz(3'800'000) + "1")}));
  EXPECT_EQ(Notes(31), std::vector<std::string>{"after"});
  EXPECT_TRUE(Shows("  Including file " + dir + "LIST.CSV")) << Screen();
  EXPECT_TRUE(Shows(" Stored 2 records from " + dir + "LIST.CSV to memory")) << Screen();
  EXPECT_EQ(Count("LK1"), 1) << "only the outer GET locks";
  EXPECT_EQ(Sent().back(), "LK0");
}

// The header is found by its names in any order, with a byte order mark,
// blanks, quotes and another case; unknown columns are ignored. Without
// Location or Frequency the file stores nothing and nothing goes to the rig.
TEST_F(MemoryCsv, ColumnsAreFoundByNameAndAFileWithoutTheNeededOnesStoresNothing) {
  const std::string good = dir + "GOOD.CSV";
  WriteFile(good, "\xEF\xBB\xBF Frequency ,\"Mode\",Power,RxDtcsCode, location \r\n14.250000,USB,High,023,5\r\n");
  Get(good);
  EXPECT_EQ(Writes(), std::vector<std::string>{Mw('0', 5, Hz(14'250'000) + "2")});
  EXPECT_TRUE(Complaints().empty()) << Screen();

  const struct {
    std::string bytes;
    std::string lacks;
  } cases[] = {
      {"Name,Frequency\r\nA,14.25\r\n", "Location column"},
      {"Location,Name\r\n5,A\r\n", "Frequency column"},
      {"Channel,Freq\r\n5,14.25\r\n", "Location and Frequency columns"},
      {"", "Location and Frequency columns"},
      {"* This file was generated by the TALVOR 'MEMORY PUT' command.\r\n\r\n:00\r\n7050\tLSB\t\r\n",
       "Location and Frequency columns"},
  };
  for (const auto& c : cases) {
    const std::string file = dir + "BAD.CSV";
    WriteFile(file, c.bytes);
    Forget();
    Get(file);
    EXPECT_EQ(Written(), std::vector<std::string>{Warning("No " + c.lacks + " in " + file)}) << c.bytes;
    EXPECT_TRUE(Sent().empty()) << c.bytes;
    EXPECT_EQ(channels.files.getDepth, 0);
  }
}

// Rows that do not read, and rows that read with a warning, each on its own.
TEST_F(MemoryCsv, BadRowsWarnAndGetGoesOn) {
  const auto at = [this](int index, int64_t hz, char mode) { return Mw('0', index, Hz(hz) + mode); };
  const auto both = [this](int index, int64_t hz, char mode) {
    return std::vector<std::string>{Mw('0', index, Hz(hz) + mode), Mw('1', index, Hz(hz) + mode)};
  };
  const struct {
    std::vector<std::string> rows;
    std::vector<std::string> complaints;
    std::vector<std::string> writes;
  } table[] = {
      // Rows that do not read, by their line number; the next row still reads.
      {{"5,A,\"14.250000,,,USB,", "6,B,7.050000,,,LSB,"},
       {Warning("Line 2: a quote is not closed")},
       {at(6, 7'050'000, '1')}},
      {{"5,\"A\"x,14.250000,,,USB,"}, {Warning("Line 2: text after a closing quote")}, {}},
      {{"", "", ",A,14.250000,,,USB,"}, {Warning("Line 4: no Location")}, {}},
      {{"five,A,14.250000,,,USB,"}, {Warning("Line 2: Location five is no channel number")}, {}},
      {{"5.5,A,14.250000,,,USB,"}, {Warning("Line 2: Location 5.5 is no channel number")}, {}},
      {{"5,A"}, {Warning("Line 2: no Frequency")}, {}},
      {{"5,A,14.25 MHz,,,USB,"}, {Warning("Line 2: Frequency 14.25 MHz is no number")}, {}},
      {{"5,\"A\r\nB\",x,,,,", "6,,y"},
       {Warning("Line 2: Frequency x is no number"), Warning("Line 4: Frequency y is no number")},
       {}},
      // A channel or a frequency the rig does not have, by line and by what it has.
      {{"-1,A,14.250000,,,USB,"}, {Warning("Line 2: location -1 is below the first channel 0")}, {}},
      {{"100,A,14.250000,,,USB,"}, {Warning("Line 2: location 100 is beyond the last channel 99")}, {}},
      {{"5,A,50.000000,,,USB,"}, {Warning("Line 2: 50.000000 MHz is outside the receive range 0.03-30 MHz")}, {}},
      {{"5,\"A\r\nB\",0.010000,,,USB,"},
       {Warning("Line 2: 0.010000 MHz is outside the receive range 0.03-30 MHz")},
       {}},
      // A decimal comma splits the field: 14 MHz, and "250000" as Duplex.
      {{"5,A,14,250000,,USB,"},
       {Warning("Line 2: Duplex 250000 not held, receive frequency stored")},
       {at(5, 14'000'000, '2')}},
      // A mode without a relative on the rig takes the band plan's mode;
      // others in any case.
      {{"5,A,14.250000,,,DV,"}, {Warning("Line 2: no mode DV on this rig, USB from the band plan")},
       {at(5, 14'250'000, '2')}},
      {{"5,A,7.050000,,,Auto,", "6,A,3.500000,,,DMR,"},
       {Warning("Line 2: no mode Auto on this rig, LSB from the band plan"),
        Warning("Line 3: no mode DMR on this rig, CW from the band plan")},
       {at(5, 7'050'000, '1'), at(6, 3'500'000, '3')}},
      {{"5,A,14.085000,,,rtty,", "6,B,14.085000,,,FSK,", "7,C,3.700000,,, lsb ,", "8,D,7.050000,,,,"},
       {},
       {at(5, 14'085'000, '6'), at(6, 14'085'000, '6'), at(7, 3'700'000, '1'), at(8, 7'050'000, '1')}},
      // Duplex where no channel holds a split, and transmit frequencies that
      // do not read: the receive frequency alone.
      {{"5,A,14.250000,+,0.100000,USB,"},
       {Warning("Line 2: channel 5 holds no split, receive frequency stored")},
       {at(5, 14'250'000, '2')}},
      {{"95,A,14.250000,+,abc,USB,"},
       {Warning("Line 2: Offset abc is no number, receive frequency stored")},
       both(95, 14'250'000, '2')},
      {{"95,A,14.250000,-,20.000000,USB,"},
       {Warning("Line 2: transmit frequency out of range, receive frequency stored")},
       both(95, 14'250'000, '2')},
      {{"95,A,14.250000,split,50.000000,USB,"},
       {Warning("Line 2: transmit frequency out of range, receive frequency stored")},
       both(95, 14'250'000, '2')},
      {{"95,A,14.250000,off,0.600000,USB,"},
       {Warning("Line 2: Duplex off not held, receive frequency stored")},
       both(95, 14'250'000, '2')},
      {{"5,A,14.250000,+,0.000000,USB,"}, {}, {at(5, 14'250'000, '2')}},
      // Nothing to complain about: the rows a spreadsheet leaves, blanks.
      {{",,,,,,", " , ,", " 5 ,A, 14.250000 ,, ,USB ,"}, {}, {at(5, 14'250'000, '2')}},
  };
  int n = 0;
  for (const auto& c : table) {
    std::vector<std::string> lines{std::string(kShortHeader)};
    lines.insert(lines.end(), c.rows.begin(), c.rows.end());
    const std::string file = File("ROWS" + std::to_string(n++) + ".CSV", lines);
    Forget();
    Get(file);
    EXPECT_EQ(Complaints(), c.complaints) << c.rows.front() << "\n" << Screen();
    EXPECT_EQ(Writes(), c.writes) << c.rows.front();
  }
}

// "+" and "-" with an offset, and "split" with the transmit frequency, on the
// channels that keep transmit data; a channel there without a split gets its
// receive data as transmit data too.
TEST_F(MemoryCsv, DuplexMakesSplitChannelsFromNinetyUp) {
  StoreTx(98, 7'100'000, '1');  // an earlier transmit frequency that must go
  const std::string file = File("SPLIT.CSV", {std::string(kShortHeader), "95,,29.620000,-,0.100000,FM,",
                                              "96,,29.520000,+,0.100000,FM,", "97,,14.195000,split,14.215000,USB,",
                                              "98,,7.050000,,0.600000,LSB,"});
  Get(file);
  EXPECT_EQ(Writes(), (std::vector<std::string>{
                          Mw('0', 95, Hz(29'620'000) + "4"), Mw('1', 95, Hz(29'520'000) + "4"),
                          Mw('0', 96, Hz(29'520'000) + "4"), Mw('1', 96, Hz(29'620'000) + "4"),
                          Mw('0', 97, Hz(14'195'000) + "2"), Mw('1', 97, Hz(14'215'000) + "2"),
                          Mw('0', 98, Hz(7'050'000) + "1"), Mw('1', 98, Hz(7'050'000) + "1"),
                      }));
  EXPECT_EQ(Channel(97).tx.hz, 14'215'000);
  EXPECT_EQ(Channel(98).tx.hz, 7'050'000);
  EXPECT_TRUE(Complaints().empty()) << Screen();
  EXPECT_TRUE(Shows(" Stored 4 records from " + file + " to memory")) << Screen();
}

// Name, or Comment when Name is empty; a Comment that begins with the Name
// holds the whole note. UTF-8 becomes code page 437, a file that is not UTF-8
// is taken as code page 437; every note of the channel before is replaced.
TEST_F(MemoryCsv, NotesComeFromNameOrCommentInCodePage437) {
  channels.notes.Append(1, "stale");
  channels.notes.Append(1, "stale too");
  const std::string file = File("NOTES.CSV", {
                                                 std::string(kShortHeader),
                                                 "1,W1AW,14.250000,,,USB,Newington",
                                                 "2,10 m re,29.620000,,,FM,10 m repeater",
                                                 "3,,7.050000,,,LSB,\"two\r\n\tlines\"",
                                                 "4,F\xC3\xA4hre   ,7.050000,,,LSB,",
                                                 "5,\xE2\x82\xAC net,7.050000,,,LSB,",
                                                 "6,,7.050000,,,LSB," + std::string(80, 'n'),
                                                 "7,,7.050000,,,LSB,",
                                                 "9,Monday,7.050000,,,LSB, Monday 20:00",
                                                 "10,Name,7.050000,,,LSB," + std::string(80, 'c'),
                                                 "11,\xC5\x82,7.050000,,,LSB,",
                                                 "12,why?,7.050000,,,LSB,because",
                                             });
  Get(file);
  EXPECT_EQ(Notes(1), std::vector<std::string>{"W1AW Newington"});
  EXPECT_EQ(Notes(2), std::vector<std::string>{"10 m repeater"});
  EXPECT_EQ(Notes(3), std::vector<std::string>{"two  lines"}) << "one line, as a memory file's note";
  EXPECT_EQ(Notes(4), std::vector<std::string>{"F\x84hre"});
  EXPECT_EQ(Notes(5), std::vector<std::string>{"? net"});
  EXPECT_EQ(Notes(6), std::vector<std::string>{std::string(67, 'n')});
  EXPECT_TRUE(Notes(7).empty());
  EXPECT_EQ(Notes(9), std::vector<std::string>{" Monday 20:00"}) << "the Comment, which begins with the Name";
  EXPECT_EQ(Notes(10), std::vector<std::string>{"Name " + std::string(62, 'c')}) << "cut as every note";
  EXPECT_EQ(Notes(11), std::vector<std::string>{"?"});
  EXPECT_EQ(Notes(12), std::vector<std::string>{"why? because"});
  // One warning for the characters lost, at the first row that lost one.
  EXPECT_EQ(Complaints(), std::vector<std::string>{Warning("Line 7: characters that code page 437 lacks became \"?\" in the note")})
      << Screen();

  const std::string latin = dir + "CP437.CSV";
  WriteFile(latin, std::string(kShortHeader) + "\r\n8,F\x84hre,7.050000,,,LSB,\r\n");
  Get(latin);
  EXPECT_EQ(Notes(8), std::vector<std::string>{"F\x84hre"});
}

// A CHIRP export of a 2 m handheld read into the TS-711 (channels 0-39, no
// split channels, no AM or FSK, 144-148 MHz): tones and the other columns
// ignored, the quoted name whole, the repeaters by their receive frequency,
// NFM as FM without a word, the weather channel out of range, the Location
// beyond the rig's channels refused.
class MemoryCsvOnVhf : public CsvFixture {
 protected:
  MemoryCsvOnVhf() : CsvFixture(*sim::FindModel("003")) {
    rig.rigSpec.name = "TS-711";
    rig.rigSpec.minRxFreq = 144000;
    rig.rigSpec.maxRxFreq = 148000;
    rig.rigSpec.minTxFreq = 144000;
    rig.rigSpec.memCh = 39;
    rig.rigSpec.maxModes = 4;
  }
};

TEST_F(MemoryCsvOnVhf, ChirpsExportOfAVhfRadioReadsWithItsWarnings) {
  const std::string file = std::string(std::getenv("TALVOR_SOURCE")) + "/tests/memory/data/chirp-vhf.csv";
  Get(file);
  EXPECT_EQ(Written(), (std::vector<std::string>{
                           " Getting memories from " + file,
                           Warning("Line 3: channel 1 holds no split, receive frequency stored"),
                           Warning("Line 4: channel 2 holds no split, receive frequency stored"),
                           Warning("Line 5: channel 3 holds no split, receive frequency stored"),
                           Warning("Line 8: 162.550000 MHz is outside the receive range 144-148 MHz"),
                           Warning("Line 9: channel 7 holds no split, receive frequency stored"),
                           Warning("Line 10: location 45 is beyond the last channel 39"),
                           "",
                           " Stored 7 records from " + file + " to memory",
                       }));
  EXPECT_EQ(Writes(), (std::vector<std::string>{
                          Mw('0', 0, Hz(146'520'000) + "4"), Mw('0', 1, Hz(145'290'000) + "4"),
                          Mw('0', 2, Hz(147'150'000) + "4"), Mw('0', 3, Hz(146'850'000) + "4"),
                          Mw('0', 4, Hz(145'550'000) + "4"), Mw('0', 5, Hz(144'390'000) + "4"),
                          Mw('0', 7, Hz(145'800'000) + "4"),
                      }));
  // The TS-711 is locked as its identity asks: VFO A, then LK0.
  const std::vector<std::string> sent = Sent();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 2), (std::vector<std::string>{"FN0", "LK0"}));
  EXPECT_EQ(sent.back(), "LK0");
  EXPECT_EQ(Channel(1).rx.hz, 145'290'000);
  EXPECT_EQ(Channel(4).rx.mode, '4');
  EXPECT_TRUE(Channel(6).rx.Empty());
  EXPECT_EQ(Notes(0), std::vector<std::string>{"CALL National calling"});
  EXPECT_EQ(Notes(1), std::vector<std::string>{"HILL, N North hill repeater"});
  EXPECT_EQ(Notes(3), std::vector<std::string>{"DCS RPT"});
  EXPECT_EQ(Notes(7), std::vector<std::string>{"ISS"});
  EXPECT_TRUE(Notes(6).empty());
}

// The TS-950S has the narrow CW filter: NCW goes out and comes back as CWN,
// where a memory file loses it.
class MemoryCsvOnTs950 : public CsvFixture {
 protected:
  MemoryCsvOnTs950() : CsvFixture(*sim::FindModel("008")) {}
};

TEST_F(MemoryCsvOnTs950, NarrowCwGoesOutAndComesBack) {
  Store(4, 7'010'000, '7');
  Put(dir + "CWN.CSV");
  EXPECT_NE(ReadFile(dir + "CWN.CSV").find("\r\n4,,7.010000,,0.000000,,88.5,88.5,023,NN,NCW,5.00,,,,,,\r\n"),
            std::string::npos);
  ClearRigMemories();
  Get(dir + "CWN.CSV");
  EXPECT_EQ(Channel(4).rx.mode, '7');
  EXPECT_TRUE(Complaints().empty()) << Screen();
}

// Every mode of CHIRP that this family lacks goes to its nearest relative on
// the model, without a word; the narrow CW filter only where the model has it.
TEST_F(MemoryCsv, ModesWithoutTheirOwnDigitTakeTheirNearestRelative) {
  const struct {
    const char* mode;
    int64_t hz;
    char plain, narrow;  // on the TS-440, and on a model with the narrow CW filter
  } table[] = {
      {"NFM", 29'600'000, '4', '4'}, {"WFM", 29'600'000, '4', '4'}, {"NAM", 7'200'000, '5', '5'},
      {"NCW", 7'200'000, '3', '7'},  {"CWR", 7'030'000, '3', '7'},  {"NCWR", 7'030'000, '3', '7'},
      {"RTTYR", 14'085'000, '6', '6'}, {"FSKR", 14'085'000, '6', '6'}, {"DIG", 14'074'000, '2', '2'},
      {"PKT", 10'147'600, '2', '2'}, {"dig", 3'580'000, '2', '2'}, {"CW", 7'030'000, '3', '3'},
  };
  for (const bool narrowCw : {false, true}) {
    rig.rigSpec.narrowCw = narrowCw;
    for (const auto& c : table) {
      char mhz[32];
      std::snprintf(mhz, sizeof mhz, "%.6f", static_cast<double>(c.hz) / 1e6);
      const std::string file = File("MODE.CSV", {std::string(kShortHeader), std::string("5,,") + mhz + ",,," + c.mode + ","});
      Forget();
      Get(file);
      EXPECT_EQ(Writes(), std::vector<std::string>{Mw('0', 5, Hz(c.hz) + (narrowCw ? c.narrow : c.plain))})
          << c.mode << " narrow " << narrowCw;
      EXPECT_TRUE(Complaints().empty()) << c.mode << "\n" << Screen();
    }
  }
  // A relative the model lacks as well: the band plan, with the warning.
  rig.rigSpec.maxModes = 4;
  const std::string file = File("NOAM.CSV", {std::string(kShortHeader), "5,,3.700000,,,NAM,"});
  Forget();
  Get(file);
  EXPECT_EQ(Writes(), std::vector<std::string>{Mw('0', 5, Hz(3'700'000) + "1")});
  EXPECT_EQ(Complaints(), std::vector<std::string>{Warning("Line 2: no mode NAM on this rig, LSB from the band plan")});
}

// CHIRP's export of an HF list (header, quoted names with commas and quotes,
// repeater and split rows with offsets and tones, every kind of mode, a
// channel and a frequency the rig does not have, characters code page 437
// lacks) read into a TS-440 as its description file gives it.
constexpr std::string_view kChirpHf = "/tests/memory/data/chirp-hf.csv";

std::string ChirpHf() { return std::string(std::getenv("TALVOR_SOURCE")) + std::string(kChirpHf); }

TEST_F(MemoryCsv, ChirpsHfExportReadsWithItsWarnings) {
  rig.rigSpec.minRxFreq = 100;
  const std::string file = ChirpHf();
  Get(file);
  EXPECT_EQ(Complaints(), (std::vector<std::string>{
                              Warning("Line 11: no mode DV on this rig, CW from the band plan"),
                              Warning("Line 12: 147.000000 MHz is outside the receive range 0.1-30 MHz"),
                              Warning("Line 13: characters that code page 437 lacks became \"?\" in the note"),
                              Warning("Line 17: location 150 is beyond the last channel 99"),
                          }))
      << Screen();
  const auto at = [this](int index, int64_t hz, char mode) { return Mw('0', index, Hz(hz) + mode); };
  EXPECT_EQ(Writes(), (std::vector<std::string>{
                          at(0, 1'830'000, '3'), at(1, 7'030'000, '3'), at(2, 7'200'000, '3'),
                          at(3, 14'074'000, '2'), at(4, 29'600'000, '4'), at(5, 10'000'000, '5'),
                          at(6, 14'085'000, '6'), at(7, 10'116'000, '3'), at(8, 10'147'600, '2'),
                          at(9, 28'120'000, '3'), at(11, 3'700'000, '1'), at(12, 7'070'000, '1'),
                          at(90, 29'620'000, '4'), Mw('1', 90, Hz(29'520'000) + "4"),
                          at(91, 14'195'000, '2'), Mw('1', 91, Hz(14'225'000) + "2"),
                      }));
  EXPECT_EQ(Notes(0), std::vector<std::string>{"160 CW"});
  EXPECT_EQ(Notes(1), std::vector<std::string>{"QRP CW 40 m QRP calling"});
  EXPECT_EQ(Notes(4), std::vector<std::string>{"10m FM, S Simplex calling"});
  EXPECT_EQ(Notes(11), std::vector<std::string>{"SP net Klub ? ?\xA2" "d?"});
  EXPECT_EQ(Notes(12), std::vector<std::string>{"EU net ? 5 dues"});
  EXPECT_EQ(Notes(90), std::vector<std::string>{"10m R, \"E\" 10 m repeater"});
  EXPECT_TRUE(Shows(" Stored 14 records from " + file + " to memory")) << Screen();
}

// The R-5000 keeps no transmit halves: no MW1 goes to it, and a split row is
// stored by its receive frequency with the warning of any channel without one.
class MemoryCsvOnR5000 : public CsvFixture {
 protected:
  MemoryCsvOnR5000() : CsvFixture(*sim::FindModel("005")) { rig.rigSpec.minRxFreq = 100; }
};

TEST_F(MemoryCsvOnR5000, SplitRowsAreStoredByTheirReceiveFrequency) {
  Get(ChirpHf());
  for (const std::string& w : Writes()) EXPECT_TRUE(w.starts_with("MW0")) << w;
  EXPECT_EQ(Channel(90).rx.hz, 29'620'000);
  EXPECT_EQ(Channel(91).rx.hz, 14'195'000);
  const std::vector<std::string> complaints = Complaints();
  EXPECT_NE(std::find(complaints.begin(), complaints.end(),
                      Warning("Line 15: channel 90 holds no split, receive frequency stored")),
            complaints.end())
      << Screen();
  EXPECT_NE(std::find(complaints.begin(), complaints.end(),
                      Warning("Line 16: channel 91 holds no split, receive frequency stored")),
            complaints.end())
      << Screen();
  // PUT asks for no transmit half either, and writes the channel as one row.
  Forget();
  Put(dir + "R5000.CSV");
  EXPECT_EQ(Count(Mr('1', 90)), 0);
  EXPECT_NE(ReadFile(dir + "R5000.CSV").find("\r\n90,\"10m R,\",29.620000,,0.000000,"), std::string::npos);
}

}  // namespace
}  // namespace talvor::test
