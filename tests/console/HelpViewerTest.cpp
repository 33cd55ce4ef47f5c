// The help viewer against small help files on disk, with scripted keys on the
// in-memory screen. Every time the viewer waits for a key the test takes a
// shot of the window, so that the state after each key can be read afterwards.
#include "console/HelpViewer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/TextLines.h"
#include "screen/Primitives.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMs = 1'000'000;

// The viewer with its window at column 3, row 3: the text area is columns 5
// to 72 of rows 4 to 21, and grid cell c of a row starts at column 5 + 13 c.
constexpr int kAreaLeft = 5, kAreaTop = 4, kAreaWidth = 68, kAreaRows = 18;

struct Shot {
  std::vector<std::string> area;  // the text area's 18 rows, trailing blanks dropped
  int bar = -1;                   // position of the one bar on the grid; -1 for none
  int bars = 0;                   // how many cells of the grid look selected
};

// File reads pass here, to count them and to see what the window showed then.
class WatchingReader final : public FileReader {
 public:
  explicit WatchingReader(std::function<void()> onRead) : onRead_(std::move(onRead)) {}
  FileBytes Read(const std::string& name) override {
    onRead_();
    names.push_back(name);
    if (failWith != 0) return FileBytes::Failed(failWith);
    return disk_.Read(name);
  }
  std::vector<std::string> names;
  int failWith = 0;

 private:
  std::function<void()> onRead_;
  DiskFileReader disk_;
};

class HelpViewerTest : public test::ConsoleTest {
 protected:
  HelpViewerTest() {
    char pattern[] = "/tmp/talvor-help-XXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/TALVOR.HLP";
    con.fileReader = &reader;
    services.sleepUntil = [this](int64_t deadline) {
      ++pauses;
      clock.AdvanceTo(deadline);
    };
    keys.beforeWait = [this] {
      if (++waits > kMaxWaits) throw std::runtime_error("the viewer polls instead of waiting");
      shots.push_back(Take());
    };
    // Something under the window, to see that it comes back.
    for (int r = 1; r <= screen.Rows(); ++r) screen.Put(1, r, std::string(80, 'a' + r % 26), 0x07);
    screen.Window(1, 20, 80, 25);
    screen.GotoXY(7, 3);
  }
  ~HelpViewerTest() override { fs::remove_all(dir); }

  void WriteHelp(const std::string& bytes, const std::string& file = "TALVOR.HLP") {
    std::ofstream(dir + "/" + file, std::ios::binary) << bytes;
  }

  // Keys one after the other, each a millisecond after the one before, so that
  // none of them counts as typed ahead of a question.
  void Keys(std::initializer_list<Key> list) {
    for (Key k : list) keys.PushAfter(k, kMs);
  }

  void Run(const std::string& topic = "") { HelpViewer(con, 3, 3, path, topic, colors); }

  std::string AreaRow(int row) const {
    std::string text = screen.RowText(kAreaTop + row - 1).substr(kAreaLeft - 1, kAreaWidth);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  Shot Take() const {
    Shot shot;
    for (int r = 1; r <= kAreaRows; ++r) shot.area.push_back(AreaRow(r));
    const uint8_t selected = MakeAttr(colors.barText, colors.barBack);
    for (int r = 0; r < kAreaRows; ++r)
      for (int c = 0; c < 5; ++c) {
        bool all = true;
        for (int i = 0; i < 11; ++i) all = all && screen.At(kAreaLeft + 13 * c + i, kAreaTop + r).attr == selected;
        if (all) {
          ++shot.bars;
          shot.bar = r * 5 + c;
        }
      }
    return shot;
  }

  // The shot taken when the viewer waited for its nth key (from 0).
  const Shot& Before(std::size_t n) const {
    if (n >= shots.size()) throw std::out_of_range("the viewer waited for fewer keys");
    return shots[n];
  }

  std::vector<Cell> Cells() const {
    std::vector<Cell> cells;
    for (int r = 1; r <= screen.Rows(); ++r)
      for (int c = 1; c <= 80; ++c) cells.push_back(screen.At(c, r));
    return cells;
  }

  std::string dir, path;
  HelpColors colors;  // the scheme's defaults: black on cyan, the bar yellow on blue
  WatchingReader reader{[this] { areaAtRead.push_back(AreaRow(1)); }};
  std::vector<std::string> areaAtRead;  // the text area's first row at each read
  std::vector<Shot> shots;
  int pauses = 0;
};

// The name of the ith numbered topic: T001, T002, ...
std::string T(int i) {
  const std::string digits = std::to_string(i);
  return "T" + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

// n topics named T001, T002, ...; each with one line of text.
std::string NumberedTopics(int n) {
  std::string file;
  for (int i = 1; i <= n; ++i) file += "&" + T(i) + " topic\ntext of " + T(i) + "\n";
  return file;
}

// One topic of n lines after its topic line: L1, L2, ...
std::string LongTopic(int n) {
  std::string file = "&LONG page\n";
  for (int i = 1; i <= n; ++i) file += "L" + std::to_string(i) + "\n";
  return file;
}

std::vector<std::string> Lines(int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i <= to; ++i) lines.push_back("L" + std::to_string(i));
  return lines;
}

// The 18 rows of a page that shows `lines` from its first row.
std::vector<std::string> Page(std::vector<std::string> lines) {
  lines.resize(kAreaRows);
  return lines;
}

TEST_F(HelpViewerTest, OpensAGrowingWindowOnTheTopicGridAndPutsTheScreenBack) {
  WriteHelp("Lines before the first topic belong to none.\n"
            "&VFO  VFO [A|B]\nvfo text\n&MODE  MODE\n&MEMORY\n&ABCDEFGHIJKLMNOP\n&UP\n&DOWN\n&LAST\n");
  const std::vector<Cell> before = Cells();
  const uint8_t attrBefore = screen.TextAttr();
  Keys({Key::Char(keys::kEsc)});
  Run();

  const Shot& list = Before(0);
  // Cells 1 to 4 hold 13 characters; the fifth cell and the last topic get their names whole.
  EXPECT_EQ(list.area[0], "VFO          MODE         MEMORY       ABCDEFGHIJKLMUP");
  EXPECT_EQ(list.area[1], "DOWN         LAST");
  EXPECT_EQ(list.bar, 0);
  EXPECT_EQ(list.bars, 1);
  EXPECT_GT(pauses, 10) << "the window grows from the centre";

  // Esc on the list closes the window: cells, window, colours and cursor as before.
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(screen.WindowRect(), (Rect{1, 20, 80, 25}));
  EXPECT_EQ(screen.TextAttr(), attrBefore);
  EXPECT_EQ(screen.WhereX(), 7);
  EXPECT_EQ(screen.WhereY(), 3);
  EXPECT_EQ(screen.GetCursorShape(), CursorShape::Normal);
}

TEST_F(HelpViewerTest, WindowFrameAndColoursWhileOpen) {
  WriteHelp("&ONE\n&TWO\n");
  colors = HelpColors{2, 9, 14, 4, 15};  // text yellow on green, bar white on red
  CursorState atWait;
  keys.beforeWait = [&] {
    const uint8_t attr = MakeAttr(14, 2);
    EXPECT_EQ(screen.At(3, 3), (Cell{0xC9, attr}));
    EXPECT_EQ(screen.At(74, 3), (Cell{0xBB, attr}));
    EXPECT_EQ(screen.At(3, 22), (Cell{0xC8, attr}));
    EXPECT_EQ(screen.At(74, 22), (Cell{0xBC, attr}));
    EXPECT_EQ(screen.At(40, 3), (Cell{0xCD, attr}));
    EXPECT_EQ(screen.At(3, 12), (Cell{0xBA, attr}));
    EXPECT_EQ(screen.At(4, 4), (Cell{' ', attr})) << "one blank column inside the frame";
    EXPECT_EQ(screen.At(5, 4), (Cell{'O', MakeAttr(15, 4)})) << "the bar";
    EXPECT_EQ(screen.At(15, 4).attr, MakeAttr(15, 4)) << "11 cells wide";
    EXPECT_EQ(screen.At(16, 4).attr, attr);
    EXPECT_EQ(screen.At(18, 4), (Cell{'T', attr}));
    EXPECT_EQ(screen.At(75, 3).ch, 'a' + 3 % 26) << "nothing outside the window";
    EXPECT_EQ(screen.WindowRect(), (Rect{5, 4, 72, 21}));
    atWait.shape = screen.GetCursorShape();
  };
  Keys({Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(atWait.shape, CursorShape::Hidden);
}

TEST_F(HelpViewerTest, TopicAfterHelpFindsTheFirstTopicThatBeginsWithIt) {
  WriteHelp("&MODE  MODE [mode]\nmode text\n&MEMORY  MEMORY [sub]\nmemory text\n"
            "&MEMFILES  Memory files\nfiles text\n");
  Keys({Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run("mem");  // upper-cased by the viewer
  EXPECT_EQ(Before(0).area, Page({"MEMORY  MEMORY [sub]", "memory text"}));
  EXPECT_EQ(Before(0).bars, 0);
  // Esc on the page goes to the list, rebuilt with the bar on the first topic.
  EXPECT_EQ(Before(1).area[0], "MODE         MEMORY       MEMFILES");
  EXPECT_EQ(Before(1).bar, 0);
  // Each list and each search reads the file from its start.
  EXPECT_EQ(reader.names, (std::vector<std::string>{path, path}));
  EXPECT_EQ(areaAtRead[0], "searching ...");
}

TEST_F(HelpViewerTest, ALowerCaseTopicIsListedAndChosenButNotFoundByATypedWord) {
  WriteHelp("&KEYS\nkeys text\n&intro  Introduction\nintro text\n");
  // Typed: the word is upper-cased and finds nothing; any key goes to the list.
  // The keys come a second apart, long after the window has grown.
  const int64_t second = 1000 * kMs;
  keys.Push(Key::Char('x'), second);
  // Keys typed together with that one are dropped: without the drop this Right
  // would move the bar.
  keys.Push(Key::Ext(keys::kRight), second);
  keys.Push(Key::Ext(keys::kRight), 2 * second);
  keys.Push(Key::Char(keys::kEnter), 3 * second);
  keys.Push(Key::Char(keys::kEsc), 4 * second);
  keys.Push(Key::Char(keys::kEsc), 5 * second);
  Run("intro");
  EXPECT_EQ(Before(0).area[0], "searching ...");
  EXPECT_EQ(Before(0).area[1], "Sorry, no documentation found for >INTRO< !");
  EXPECT_EQ(Before(1).area[0], "KEYS         intro");
  EXPECT_EQ(Before(1).bar, 0);
  EXPECT_EQ(Before(2).bar, 1);
  // Chosen from the list it is searched as written.
  EXPECT_EQ(Before(3).area, Page({"intro  Introduction", "intro text"}));
  EXPECT_EQ(Before(4).bar, 0);
  EXPECT_EQ(shots.size(), 5u);
}

TEST_F(HelpViewerTest, EndPutsTheBarOnTheLastTopic) {
  struct Case {
    int topics;
    int firstShown;  // the topic in the first cell after End (from 1)
    int bar;
  } cases[] = {{91, 6, 85}, {90, 1, 89}, {7, 1, 6}, {100, 16, 84}, {200, 116, 84}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topics);
    shots.clear();
    WriteHelp(NumberedTopics(c.topics));
    Keys({Key::Ext(keys::kEnd), Key::Char(keys::kEnter), Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
    Run();
    EXPECT_EQ(Before(1).area[0].substr(0, 4), T(c.firstShown));
    EXPECT_EQ(Before(1).bar, c.bar);
    EXPECT_EQ(Before(1).bars, 1);
    EXPECT_EQ(Before(2).area[0], T(c.topics) + " topic");
  }
}

TEST_F(HelpViewerTest, DownOnTheBottomRowScrollsTheGridAndKeepsTheBarThere) {
  WriteHelp(NumberedTopics(100));
  Keys({});
  for (int i = 0; i < 17; ++i) keys.PushAfter(Key::Ext(keys::kDown), kMs);
  Keys({Key::Ext(keys::kDown), Key::Ext(keys::kDown), Key::Ext(keys::kDown), Key::Char(keys::kEnter),
        Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(Before(17).bar, 85);  // the 86th topic, first cell of the bottom row
  EXPECT_EQ(Before(17).area[0].substr(0, 4), "T001");
  EXPECT_EQ(Before(18).bar, 85);
  EXPECT_EQ(Before(18).area[0].substr(0, 4), "T006");
  EXPECT_EQ(Before(18).area[17].substr(0, 4), "T091");
  // Two more rows down, then no topic lies below: the bar stays.
  EXPECT_EQ(Before(19).area[0].substr(0, 4), "T011");
  EXPECT_EQ(Before(20).area[0].substr(0, 4), "T011");
  EXPECT_EQ(Before(20).bar, 85);
  EXPECT_EQ(Before(21).area[0], "T096 topic");
}

TEST_F(HelpViewerTest, BarMovesByTheKeysOfTheList) {
  WriteHelp(NumberedTopics(100));
  struct Case {
    std::vector<uint8_t> scans;
    int firstShown;  // the topic in the first cell afterwards (from 1)
    int bar;
  } cases[] = {
      {{keys::kRight, keys::kRight}, 1, 2},
      {{keys::kRight, keys::kLeft, keys::kLeft}, 1, 0},  // no page before the first
      {{keys::kDown, keys::kRight, keys::kUp}, 1, 1},
      {{keys::kUp}, 1, 0},
      {{keys::kDown, keys::kDown, keys::kHome}, 1, 0},
      {{keys::kPgDn, keys::kPgUp}, 1, 0},
      {{keys::kEnd, keys::kPgUp}, 1, 4},  // back before the start: the top row, same column
      {{keys::kEnd, keys::kUp, keys::kUp, keys::kUp}, 16, 69},
      {{keys::kEnd, keys::kHome}, 1, 0},
      {{keys::kEnd, keys::kRight}, 16, 84},  // no topic after the last
      {{keys::kDown, keys::kPgUp}, 1, 0},    // the first page: the bar to the top row
      {{keys::kRight, keys::kRight, keys::kPgDn}, 91, 2},
      {{keys::kRight, keys::kRight, keys::kPgDn, keys::kPgUp}, 1, 2},
      {{keys::kDown, keys::kDown, keys::kRight, keys::kPgDn}, 91, 6},  // 91 + 11 is past the end
      {{keys::kPgDn, keys::kPgDn}, 91, 5},  // the last page: down to the last row in that column
      {{keys::kF1}, 1, 0},                  // other extended keys change nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.scans));
    shots.clear();
    for (uint8_t s : c.scans) keys.PushAfter(Key::Ext(s), kMs);
    keys.PushAfter(Key::Char('q'), kMs);  // ignored
    keys.PushAfter(Key::Char(keys::kEsc), kMs);
    Run();
    const Shot& after = Before(c.scans.size() + 1);
    EXPECT_EQ(after.area[0].substr(0, 4), T(c.firstShown));
    EXPECT_EQ(after.bar, c.bar);
    EXPECT_EQ(after.bars, 1);
  }
}

TEST_F(HelpViewerTest, RightAndLeftCrossThePageEdgeByOneRow) {
  WriteHelp(NumberedTopics(100));
  for (int i = 0; i < 89; ++i) keys.PushAfter(Key::Ext(keys::kRight), kMs);
  Keys({Key::Ext(keys::kRight), Key::Ext(keys::kLeft), Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(Before(89).bar, 89);
  EXPECT_EQ(Before(89).area[0].substr(0, 4), "T001");
  EXPECT_EQ(Before(90).bar, 85);  // the 91st topic, bottom row of a grid one row further
  EXPECT_EQ(Before(90).area[0].substr(0, 4), "T006");
  EXPECT_EQ(Before(90).area[17].substr(0, 4), "T091");
  EXPECT_EQ(Before(91).bar, 84);  // back on the 90th
  EXPECT_EQ(Before(91).area[0].substr(0, 4), "T006");
}

TEST_F(HelpViewerTest, LeftFromTheFirstCellOfAScrolledGridScrollsBack) {
  WriteHelp(NumberedTopics(100));
  for (int i = 0; i < 90; ++i) keys.PushAfter(Key::Ext(keys::kRight), kMs);
  for (int i = 0; i < 17; ++i) keys.PushAfter(Key::Ext(keys::kUp), kMs);
  Keys({Key::Ext(keys::kLeft), Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(Before(107).area[0].substr(0, 4), "T006");
  EXPECT_EQ(Before(107).bar, 0);
  EXPECT_EQ(Before(108).area[0].substr(0, 4), "T001");
  EXPECT_EQ(Before(108).bar, 4);  // the 5th topic, last cell of the top row
}

TEST_F(HelpViewerTest, PgDnOntoAPartRowPutsTheBarOnThePagesLastTopic) {
  WriteHelp(NumberedTopics(91));
  Keys({Key::Ext(keys::kRight), Key::Ext(keys::kRight), Key::Ext(keys::kRight), Key::Ext(keys::kPgDn),
        Key::Char(keys::kEnter), Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(Before(3).bar, 3);
  EXPECT_EQ(Before(4).area[0], "T091");
  EXPECT_EQ(Before(4).area[1], "");
  EXPECT_EQ(Before(4).bar, 0);
  EXPECT_EQ(Before(4).bars, 1);
  EXPECT_EQ(Before(5).area[0], "T091 topic");
}

TEST_F(HelpViewerTest, AFourteenCharacterNameIsShownInThirteenAndSearchedWithEleven) {
  // The first topic begins with the other's first eleven characters, so it is
  // what choosing the second one finds.
  WriteHelp("&ABCDEFGHIJKzz first\nfirst text\n&ABCDEFGHIJKLMN second\nsecond text\n&X\n");
  Keys({Key::Ext(keys::kRight), Key::Char(keys::kEnter), Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(Before(0).area[0], "ABCDEFGHIJKzzABCDEFGHIJKLMX");
  EXPECT_EQ(Before(2).area, Page({"ABCDEFGHIJKzz first", "first text"}));
}

TEST_F(HelpViewerTest, NamesWrittenWholeStopBeforeTheAreasLastColumn) {
  // Sixteen-character names in every cell: the fifth of a row and the page's
  // last show 15, so no name wraps into the next row.
  std::string file;
  for (int i = 0; i < 12; ++i) file += "&" + std::string(1, static_cast<char>('A' + i)) + "23456789ABCDEFG\n";
  WriteHelp(file);
  Keys({Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(Before(0).area[0], "A23456789ABCDB23456789ABCDC23456789ABCDD23456789ABCDE23456789ABCDEF");
  EXPECT_EQ(Before(0).area[1], "F23456789ABCDG23456789ABCDH23456789ABCDI23456789ABCDJ23456789ABCDEF");
  EXPECT_EQ(Before(0).area[2], "K23456789ABCDL23456789ABCDEF");
  EXPECT_EQ(Before(0).area[3], "");
}

TEST_F(HelpViewerTest, AFullPageDoesNotScrollAfterItsLastName) {
  WriteHelp(NumberedTopics(95));
  Keys({Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(Before(0).area[0].substr(0, 4), "T001");
  EXPECT_EQ(Before(0).area[17], "T086         T087         T088         T089         T090");
}

TEST_F(HelpViewerTest, OnlyTheFirstTwoHundredTopicsAreListed) {
  WriteHelp(NumberedTopics(205));
  Keys({Key::Ext(keys::kEnd), Key::Char(keys::kEnter), Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(Before(2).area[0], "T200 topic");
  // A typed topic is found past the listed ones.
  shots.clear();
  Keys({Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run("T205");
  EXPECT_EQ(Before(0).area[0], "T205 topic");
}

TEST_F(HelpViewerTest, TextPageKeys) {
  WriteHelp(LongTopic(40) + "&NEXT\n");
  struct Case {
    std::vector<uint8_t> scans;
    int firstLine;  // L-number on the first row afterwards; 0 for the topic line
  } cases[] = {
      {{keys::kDown}, 1},
      {{keys::kRight, keys::kRight}, 2},
      {{keys::kDown, keys::kUp}, 0},
      {{keys::kLeft}, 0},
      {{keys::kPgDn}, 17},  // the last line of the page before comes first
      {{keys::kPgDn, keys::kPgDn}, 34},
      {{keys::kPgDn, keys::kPgDn, keys::kPgDn}, 34},  // no more: 34 + 17 is past the end
      {{keys::kPgDn, keys::kPgUp}, 0},
      {{keys::kEnd}, 24},  // the last 17 lines
      {{keys::kEnd, keys::kPgUp}, 7},
      {{keys::kEnd, keys::kPgUp, keys::kPgUp}, 0},
      {{keys::kEnd, keys::kHome}, 0},
      {{keys::kEnd, keys::kDown}, 24},  // the last line is already shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.scans));
    shots.clear();
    for (uint8_t s : c.scans) keys.PushAfter(Key::Ext(s), kMs);
    keys.PushAfter(Key::Char(keys::kEnter), kMs);  // ignored on a page
    keys.PushAfter(Key::Char(keys::kEsc), kMs);
    keys.PushAfter(Key::Char(keys::kEsc), kMs);
    Run("LONG");
    std::vector<std::string> expected;
    for (int i = c.firstLine; i <= 40 && expected.size() < 18; ++i)
      expected.push_back(i == 0 ? "LONG page" : "L" + std::to_string(i));
    EXPECT_EQ(Before(c.scans.size() + 1).area, Page(expected));
  }
}

TEST_F(HelpViewerTest, PgDnAlwaysLeavesTwoLinesOnThePage) {
  WriteHelp(LongTopic(17));  // 18 lines with the topic line
  Keys({Key::Ext(keys::kPgDn), Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run("LONG");
  EXPECT_EQ(Before(1).area, Page({"L16", "L17"}));
}

TEST_F(HelpViewerTest, ShortAndLastTopicsShowEveryLine) {
  // A topic of five lines: End still shows them from the first row.
  WriteHelp("&FIVE\n1\n2\n3\n4\n&LAST\nA\nB\nC");
  Keys({Key::Ext(keys::kEnd), Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run("FIVE");
  EXPECT_EQ(Before(1).area, Page({"FIVE", "1", "2", "3", "4"}));
  // The file's last topic runs to the end of the file, its last line without a line end.
  shots.clear();
  Keys({Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run("LAST");
  EXPECT_EQ(Before(0).area, Page({"LAST", "A", "B", "C"}));
}

TEST_F(HelpViewerTest, ATopicLongerThanTwoHundredLinesShowsThemAll) {
  WriteHelp(LongTopic(250));
  Keys({Key::Ext(keys::kEnd), Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run("LONG");
  EXPECT_EQ(Before(1).area, Page(Lines(234, 250)));
}

TEST_F(HelpViewerTest, LinesAreReadAsTextAndCutToOneRow) {
  const std::string longLine(300, 'x');
  // CR LF, a lone CR, a byte order mark, a tab in the topic line (as written)
  // and in a text line (to the next stop of 8), UTF-8 text, a 300-character line.
  WriteHelp("\xEF\xBB\xBF&TABS\there\r\n\tindented\rab\tc\n" + longLine + "\nafter\n"
            "caf\xC3\xA9 \xE2\x94\x82\n" + std::string(70, 'y') + "z\n");
  Keys({Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run("TABS");
  EXPECT_EQ(Before(0).area, Page({"TABS\there", "        indented", "ab      c", std::string(67, 'x'), "after",
                                  "caf\x82 \xB3", std::string(67, 'y')}));
}

// In a UTF-8 file the note U+266A and the inverse circle U+25D9 read as code page 437's 13 and 10; written
// as they stand they would be a carriage return and a line feed, and the page
// would lose its rows. Each row holds its own line, the glyphs shown as "?".
TEST_F(HelpViewerTest, GlyphsThatReadAsLineBreaksKeepThePageInItsRows) {
  WriteHelp("&NOTE \xE2\x99\xAA" "\nfirst \xE2\x99\xAA line\nsecond \xE2\x97\x99 line\nthird\n&K\xE2\x97\x99" "EY\n");
  Keys({Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run("NOTE");
  EXPECT_EQ(Before(0).area, Page({"NOTE ?", "first ? line", "second ? line", "third"}));
  const std::vector<std::string> lines = TextLines("&NOTE\n&K\xE2\x97\x99" "EY \xE2\x99\xAA\n");
  EXPECT_EQ(TopicIndex(lines), (std::vector<std::string>{"NOTE", "K?EY"}));
  EXPECT_EQ(TopicText(lines, "K"), (std::vector<std::string>{"K?EY ?"}));
}

TEST_F(HelpViewerTest, TabsExpandedBeforeATopicLineIsListed) {
  WriteHelp("&\tSPACED\n&ONE\ttwo\n\t&NOT\n");
  Keys({Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(Before(0).area[0], "SPACED       ONE");
}

TEST_F(HelpViewerTest, AMissingFileShowsTheErrorBoxAndNothingElse) {
  const std::vector<Cell> before = Cells();
  Keys({Key::Char('x'), Key::Char(keys::kEsc)});
  Run();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_TRUE(reader.names.empty());
  EXPECT_EQ(pauses, 0) << "no window";
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(screen.GetCursorShape(), CursorShape::Normal);
}

TEST_F(HelpViewerTest, TheMissingFilesBoxStandsAtColumn14Row5) {
  keys.beforeWait = [this] {
    EXPECT_EQ(screen.RowText(6).substr(13, 47), "\xBA HelpFile 'TALVOR.HLP' not found. Press ESC. \xBA");
    EXPECT_EQ(screen.At(14, 5).ch, 0xC9);
    EXPECT_EQ(screen.At(60, 7).ch, 0xBC);
    EXPECT_EQ(screen.At(55, 6), (Cell{'E', MakeAttr(14, 4)}));
  };
  Keys({Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(screen.TakeBells(), 1);
}

TEST_F(HelpViewerTest, TheHelpFileIsFoundWithoutRegardToCase) {
  WriteHelp("&FOUND\n", "talvor.hlp");
  Keys({Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(Before(0).area[0], "FOUND");
  EXPECT_EQ(reader.names, (std::vector<std::string>{dir + "/talvor.hlp"}));
}

TEST_F(HelpViewerTest, ADirectoryIsNoHelpFile) {
  fs::create_directory(path);
  Keys({Key::Char(keys::kEsc)});
  Run();
  EXPECT_TRUE(reader.names.empty());
  EXPECT_EQ(pauses, 0);
}

TEST_F(HelpViewerTest, AFileWithoutTopicLinesClosesAfterAKey) {
  WriteHelp("just text\n  &not a topic\n");
  const std::vector<Cell> before = Cells();
  Keys({Key::Char(' ')});
  Run();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(Before(0).area[0], "No items found, file is not a help file !");
  EXPECT_EQ(Cells(), before);
}

TEST_F(HelpViewerTest, AnUnreadableFileGetsABoxWithItsReason) {
  WriteHelp("&ONE\n", "Talvor.Hlp");
  reader.failWith = EACCES;
  const std::string box = "\xBA HelpFile 'Talvor.Hlp': Permission denied. Press ESC. \xBA";
  std::string boxRow;
  keys.beforeWait = [&] { boxRow = screen.RowText(6).substr(13, box.size()); };
  Keys({Key::Char(keys::kEsc)});
  const std::vector<Cell> before = Cells();
  Run();
  EXPECT_EQ(boxRow, box);
  EXPECT_EQ(Cells(), before) << "the viewer closed";
  EXPECT_EQ(screen.SavedCount(), 0);
}

TEST_F(HelpViewerTest, AReasonTooLongForTheScreenIsCut) {
  WriteHelp("&ONE\n");
  reader.failWith = ENOTTY;  // "Inappropriate ioctl for device"
  std::string boxRow;
  keys.beforeWait = [&] { boxRow = test::RowOf(screen, 6); };
  Keys({Key::Char(keys::kEsc)});
  Run();
  // The box at column 14 holds 51 characters of message and ends at column 80.
  EXPECT_EQ(boxRow.substr(13), "\xBA HelpFile 'TALVOR.HLP': Inappropriate ioctl for devi. Press ESC. \xBA");
}

TEST_F(HelpViewerTest, TheFileIsReadAgainForEveryListAndSearch) {
  WriteHelp("&OLD\nold text\n");
  // Edited while the page is shown.
  int edits = 0;
  keys.beforeWait = [&] {
    shots.push_back(Take());
    if (shots.size() == 2 && edits++ == 0) WriteHelp("&NEW\nnew text\n&OLD\nnewer old text\n");
  };
  Keys({Key::Char(keys::kEnter), Key::Char(keys::kEsc), Key::Char(keys::kEnter), Key::Char(keys::kEsc),
        Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(Before(1).area, Page({"OLD", "old text"}));
  EXPECT_EQ(Before(2).area[0], "NEW          OLD");
  EXPECT_EQ(Before(3).area, Page({"NEW", "new text"}));
  EXPECT_EQ(reader.names.size(), 5u);
  EXPECT_EQ(areaAtRead, (std::vector<std::string>{"", "searching ...", "OLD", "searching ...", "NEW"}));
}

// The page comes from the bytes read for it, not from the list's reading of
// the file: an edit that keeps the file's length and its inode (rewritten in
// place) still shows.
TEST_F(HelpViewerTest, AnEditOfTheSameLengthBetweenListAndPageShows) {
  WriteHelp("&ONE\nfirst text\n");
  keys.beforeWait = [&] {
    shots.push_back(Take());
    if (shots.size() == 1) WriteHelp("&ONE\nfresh text\n");
  };
  Keys({Key::Char(keys::kEnter), Key::Char(keys::kEsc), Key::Char(keys::kEsc)});
  Run();
  EXPECT_EQ(Before(1).area, Page({"ONE", "fresh text"}));
}

}  // namespace
}  // namespace talvor
