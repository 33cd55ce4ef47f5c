// The file picker on real directories under /tmp, driven by scripted keys on
// the in-memory screen: what the window lists and in which order, where the
// bar goes, what is chosen, and that the screen under the window comes back.
#include "console/FilePicker.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/Files.h"
#include "screen/Keys.h"
#include "screen/Primitives.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

namespace fs = std::filesystem;

// The window at (10, 9): frame rows 9 to 19, entries from column 12, row 10.
constexpr int kX = 10, kY = 9;
constexpr int kTopRow = kY, kBottomRow = kY + 10, kFirstRow = kY + 1;
constexpr int kInnerLeft = kX + 2, kInnerRight = kX + 60;
const PickerColors kColors{};  // back 7, border 0, text 0, bar back 1, bar text 15
const uint8_t kTextAttr = MakeAttr(0, 7), kBarAttr = MakeAttr(15, 1);

const Key kEnter = Key::Char(keys::kEnter), kEsc = Key::Char(keys::kEsc);
const Key kHome = Key::Ext(keys::kHome), kEnd = Key::Ext(keys::kEnd),
          kUp = Key::Ext(keys::kUp), kDown = Key::Ext(keys::kDown),
          kLeft = Key::Ext(keys::kLeft), kRight = Key::Ext(keys::kRight),
          kPgUp = Key::Ext(keys::kPgUp), kPgDn = Key::Ext(keys::kPgDn);

std::string Cols(const TextScreen& s, int row, int from, int to) {
  return s.RowText(row).substr(static_cast<std::size_t>(from - 1),
                               static_cast<std::size_t>(to - from + 1));
}

std::string Trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// What the window shows, read off the cells.
struct View {
  std::string title;                // between the corners of the top border
  std::string bottom;               // the same on the bottom border
  std::vector<std::string> cells;   // the entries of the page, row by row
  int barColumn = 0, barRow = 0;    // where the bar stands (0: nowhere)
  std::string bar;                  // its 13 characters

  explicit View(const TextScreen& s) {
    const auto border = [&s](int row) {
      std::string text = Cols(s, row, kX + 1, kX + 61);
      for (char& c : text)
        if (static_cast<uint8_t>(c) == 0xCD) c = ' ';
      return Trimmed(text);
    };
    title = border(kTopRow);
    bottom = border(kBottomRow);
    for (int row = kFirstRow; row < kBottomRow; ++row) {
      for (int col = 0; col < 4; ++col) {
        const int column = kInnerLeft + col * 15;
        const std::string cell = Trimmed(Cols(s, row, column, column + 12));
        if (!cell.empty()) cells.push_back(cell);
        if (s.At(column, row).attr == kBarAttr) {
          barColumn = column;
          barRow = row;
          bar = Trimmed(Cols(s, row, column, column + 12));
        }
      }
    }
  }
};

// A scratch directory, removed afterwards; `dir` ends in "/". Each time the
// picker waits for a key the screen is kept in `seen`.
class PickerTest : public ConsoleTest {
 protected:
  PickerTest() {
    char pattern[] = "/tmp/talvor-picker-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = std::string(made) + "/";
    // Open to everybody, so that a test run as root can look at it as a user.
    chmod(made, 0755);
    const std::function<void()> counting = keys.beforeWait;
    keys.beforeWait = [this, counting] {
      counting();
      seen.push_back(screen);
    };
  }
  ~PickerTest() override {
    for (const std::string& locked : lockedDirs) chmod(locked.c_str(), 0755);
    fs::remove_all(dir);
  }

  void Touch(const std::string& name) {
    fs::create_directories(fs::path(dir + name).parent_path());
    std::ofstream(dir + name) << "* End of file\r\n";
  }
  void MakeDir(const std::string& name) { fs::create_directories(dir + name); }
  void Lock(const std::string& name) {
    MakeDir(name);
    lockedDirs.push_back(dir + name);
    chmod((dir + name).c_str(), 0);
  }
  // Files named prefix00.MEM, prefix01.MEM, ...
  void TouchNumbered(const std::string& prefix, int n) {
    for (int i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%02d.MEM", prefix.c_str(), i);
      Touch(name);
    }
  }

  // The picker at (10, 9) on `pattern` with these keys; the name it gives back.
  std::string Pick(const std::string& pattern, const std::vector<Key>& script) {
    for (const Key& k : script) Press(k);
    std::string name = pattern;
    PickFile(con, kX, kY, name, kColors);
    EXPECT_EQ(keys.Queued(), 0) << "the picker left keys unread";
    return name;
  }
  // What the window showed when the picker waited for its n-th key (from 0).
  View Seen(std::size_t n) const {
    if (n >= seen.size()) throw std::runtime_error("the picker did not wait that often");
    return View(seen[n]);
  }

  std::string dir;
  std::vector<TextScreen> seen;
  std::vector<std::string> lockedDirs;
};

// Permission checks as an ordinary user meets them, also in a test run as
// root: a file-system user id other than 0 takes root's overrides away.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    if (geteuid() == 0) {
      setfsuid(65534);
      switched_ = setfsuid(65534) == 65534;
    }
  }
  ~AsOrdinaryUser() {
    if (switched_) setfsuid(0);
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  bool switched_ = false;
};

bool CanOpen(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return false;
  closedir(d);
  return true;
}

TEST_F(PickerTest, DirectoriesFirstThenTheMatchingFilesEachInOrder) {
  MakeDir("B");
  MakeDir("A");
  Touch("X.MEM");
  Touch("C.MEM");
  Touch("OTHER.TXT");
  EXPECT_EQ(Pick(dir + "*.MEM", {kEsc}), "");
  const View v = Seen(0);
  EXPECT_EQ(v.cells, (std::vector<std::string>{"../", "A/", "B/", "C.MEM", "X.MEM"}));
  // Four to a row, 15 columns apart, in text on back.
  EXPECT_EQ(Cols(seen[0], kFirstRow, kInnerLeft, kInnerRight),
            PadOrCut("../            A/             B/             C.MEM", 59));
  EXPECT_EQ(Trimmed(Cols(seen[0], kFirstRow + 1, kInnerLeft, kInnerRight)), "X.MEM");
  EXPECT_EQ(seen[0].At(kInnerLeft + 15, kFirstRow).attr, kTextAttr);
  // The expanded pattern is the title; the bar starts on the first entry.
  EXPECT_EQ(v.title, dir + "*.MEM");
  EXPECT_EQ(v.bar, "../");
  EXPECT_EQ(v.barColumn, kInnerLeft);
  EXPECT_EQ(v.barRow, kFirstRow);
  EXPECT_EQ(v.bottom, "../");
  EXPECT_EQ(seen[0].At(kX, kTopRow).ch, 0xC9);
  EXPECT_EQ(seen[0].At(kX + 62, kBottomRow).ch, 0xBC);
  EXPECT_EQ(seen[0].GetCursorShape(), CursorShape::Hidden);
}

TEST_F(PickerTest, ListsDirectoriesAndRegularFilesByWhatTheyPointTo) {
  MakeDir("A");
  MakeDir(".hidden");
  Touch("X.MEM");
  Touch("lower.mem");
  Touch(".H.MEM");
  Touch("NOEXT");
  ASSERT_EQ(mkfifo((dir + "P.MEM").c_str(), 0600), 0);
  fs::create_symlink(dir + "A", dir + "LD");
  fs::create_symlink(dir + "X.MEM", dir + "LF.MEM");
  fs::create_symlink(dir + "nowhere", dir + "D.MEM");
  fs::create_symlink(dir + "nowhere", dir + "DD");
  EXPECT_EQ(Pick(dir + "*.MEM", {kEsc}), "");
  // Codes decide: upper case before lower case.
  EXPECT_EQ(Seen(0).cells,
            (std::vector<std::string>{"../", "A/", "LD/", "LF.MEM", "X.MEM", "lower.mem"}));
  EXPECT_EQ(Pick(dir + "*.*", {kEsc}), "");
  EXPECT_EQ(Seen(1).cells, (std::vector<std::string>{"../", "A/", "LD/", "LF.MEM", "NOEXT",
                                                     "X.MEM", "lower.mem"}));
}

TEST_F(PickerTest, EnterOpensADirectoryWithThePatternAndChoosesAFileByItsNameOnDisk) {
  Touch("radio/Y.MEM");
  Touch("radio/Z.TXT");
  Touch("X.MEM");
  // The directory as it stands on disk, though typed in upper case.
  EXPECT_EQ(Pick(dir + "RADIO/*.MEM", {kRight, kEnter}), dir + "radio/Y.MEM");
  EXPECT_EQ(Seen(0).title, dir + "radio/*.MEM");
  EXPECT_EQ(Seen(0).cells, (std::vector<std::string>{"../", "Y.MEM"}));

  seen.clear();
  // Up to the parent, down again, and the file there.
  EXPECT_EQ(Pick(dir + "RADIO/*.MEM", {kEnter, kRight, kEnter, kRight, kEnter}),
            dir + "radio/Y.MEM");
  const View parent = Seen(1);
  EXPECT_EQ(parent.title, dir + "*.MEM");
  EXPECT_EQ(parent.cells, (std::vector<std::string>{"../", "radio/", "X.MEM"}));
  EXPECT_EQ(parent.bar, "../") << "a new directory starts on its first entry";
  EXPECT_EQ(Seen(3).title, dir + "radio/*.MEM");
}

TEST_F(PickerTest, EndAndHomeWithFortyEntries) {
  TouchNumbered("F", 39);  // with ../ 40 entries
  EXPECT_EQ(Pick(dir + "*.MEM", {kEnd, kRight, kDown, kHome, kEsc}), "");
  // End: the page from entry 8 and the bar on entry 39, place 31 of the page.
  const View end = Seen(1);
  ASSERT_EQ(end.cells.size(), 32u);
  EXPECT_EQ(end.cells.front(), "F07.MEM");
  EXPECT_EQ(end.bar, "F38.MEM");
  EXPECT_EQ(end.barRow, kFirstRow + 7);
  EXPECT_EQ(end.barColumn, kInnerLeft + 3 * 15);
  EXPECT_EQ(end.bottom, "F38.MEM");
  // Right on the last entry and Down with nothing below change nothing.
  EXPECT_EQ(Seen(2).bar, "F38.MEM");
  EXPECT_EQ(Seen(3).bar, "F38.MEM");
  EXPECT_EQ(Seen(3).cells, end.cells);
  // Home: back to entry 0 on the first page.
  const View home = Seen(4);
  EXPECT_EQ(home.cells.front(), "../");
  EXPECT_EQ(home.cells.size(), 36u);
  EXPECT_EQ(home.bar, "../");
  EXPECT_EQ(home.barRow, kFirstRow);
  // The entry the bar left is drawn without it.
  EXPECT_EQ(seen[4].At(kInnerLeft + 45, kFirstRow + 7).attr, kTextAttr);
}

TEST_F(PickerTest, PageDownWithAHundredEntries) {
  TouchNumbered("G", 99);  // with ../ 100 entries
  EXPECT_EQ(Pick(dir + "*.MEM", {kRight, kRight, kDown, kPgDn, kPgDn, kPgDn, kEnter}),
            dir + "G97.MEM");
  const View start = Seen(3);
  EXPECT_EQ(start.bar, "G05.MEM");
  // Entries 36 to 71, the bar in the same place.
  const View second = Seen(4);
  ASSERT_EQ(second.cells.size(), 36u);
  EXPECT_EQ(second.cells.front(), "G35.MEM");
  EXPECT_EQ(second.cells.back(), "G70.MEM");
  EXPECT_EQ(second.bar, "G41.MEM");
  EXPECT_EQ(second.barRow, start.barRow);
  EXPECT_EQ(second.barColumn, start.barColumn);
  // The last page: 72 to 99.
  const View last = Seen(5);
  ASSERT_EQ(last.cells.size(), 28u);
  EXPECT_EQ(last.cells.front(), "G71.MEM");
  EXPECT_EQ(last.bar, "G77.MEM");
  // On the last page the bar goes down to the last row with an entry in its column.
  const View bottom = Seen(6);
  EXPECT_EQ(bottom.cells, last.cells);
  EXPECT_EQ(bottom.bar, "G97.MEM");
  EXPECT_EQ(bottom.barRow, kFirstRow + 6);
  EXPECT_EQ(bottom.barColumn, start.barColumn);
}

TEST_F(PickerTest, PageDownOntoAShortPageKeepsTheBarOnIt) {
  TouchNumbered("H", 36);  // with ../ 37 entries: the second page holds one
  EXPECT_EQ(Pick(dir + "*.MEM", {kRight, kRight, kRight, kRight, kRight, kPgDn, kEnter}),
            dir + "H35.MEM");
  const View v = Seen(6);
  EXPECT_EQ(v.cells, std::vector<std::string>{"H35.MEM"});
  EXPECT_EQ(v.bar, "H35.MEM");
  EXPECT_EQ(v.barRow, kFirstRow);
  EXPECT_EQ(v.barColumn, kInnerLeft);
  EXPECT_EQ(v.bottom, "H35.MEM");
}

TEST_F(PickerTest, EscapeGivesNothingAndTheScreenComesBack) {
  Touch("X.MEM");
  for (int row = 1; row <= screen.Rows(); ++row)
    screen.Put(1, row, std::string(80, static_cast<char>('A' + row % 26)),
               static_cast<uint8_t>(row * 7));
  screen.Window(1, 20, 80, 25);
  screen.SetTextAttr(0x1E);
  screen.GotoXY(5, 3);
  const TextScreen before = screen;
  EXPECT_EQ(Pick(dir + "*.MEM", {kRight, kLeft, kEsc}), "");
  EXPECT_NE(seen.at(0).RowText(kTopRow), before.RowText(kTopRow)) << "no window was drawn";
  for (int row = 1; row <= screen.Rows(); ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(screen.At(column, row), before.At(column, row)) << column << "," << row;
  EXPECT_EQ(screen.WindowRect(), before.WindowRect());
  EXPECT_EQ(screen.TextAttr(), before.TextAttr());
  EXPECT_EQ(screen.CursorColumn(), before.CursorColumn());
  EXPECT_EQ(screen.CursorRow(), before.CursorRow());
  EXPECT_EQ(screen.GetCursorShape(), CursorShape::Normal);
  EXPECT_EQ(screen.SavedCount(), 0);
}

TEST_F(PickerTest, NamesOnDiskAreShownInCodePage437AndGivenBackByTheirBytes) {
  const std::string apfel = "\xC3\x84pfel.mem";      // Äpfel.mem in UTF-8
  const std::string lodz = "\xC5\x81\xC3\xB3" "d\xC5\xBA.mem";  // Łódź.mem
  Touch(apfel);
  Touch(lodz);
  Touch("\x8E" "LT.MEM");   // a name copied from a DOS disk: code page 437 bytes
  Touch("\x01" "CTRL.MEM");
  MakeDir("\xC3\x9C" "bung");  // Übung
  EXPECT_EQ(Pick(dir + "*.MEM", {kEnd, kEnter}), dir + apfel);
  const View v = Seen(0);
  EXPECT_EQ(v.cells, (std::vector<std::string>{"../", "\x9A" "bung/", "?CTRL.MEM",
                                               "?\xA2" "d?.mem", "\x8E" "LT.MEM",
                                               "\x8E" "pfel.mem"}));
  EXPECT_EQ(Seen(1).bottom, "\x8E" "pfel.mem");

  // A pattern typed in code page 437, in either case, finds the UTF-8 names.
  EXPECT_EQ(Pick(dir + "\x8E*.MEM", {kEsc}), "");
  EXPECT_EQ(Seen(2).cells, (std::vector<std::string>{"../", "\x9A" "bung/", "\x8E" "LT.MEM",
                                                     "\x8E" "pfel.mem"}));
  EXPECT_EQ(Pick(dir + "\x84PF?L.*", {kEsc}), "");
  EXPECT_EQ(Seen(3).cells, (std::vector<std::string>{"../", "\x9A" "bung/", "\x8E" "pfel.mem"}));
  // And the directory typed in code page 437 is opened by its UTF-8 name.
  EXPECT_EQ(Pick(dir + "\x9A" "BUNG/*.MEM", {kEsc}), "");
  EXPECT_EQ(Seen(4).title, dir + "\x9A" "bung/*.MEM");
}

TEST_F(PickerTest, LongNamesAreCutToTheirCellsAndToTheBorders) {
  const std::string longDir = "ABCDEFGHIJKLMNOPQRST";
  const std::string longFile = std::string(70, 'f') + "END.MEM";
  MakeDir(longDir);
  Touch("abcdefghijklmnop.mem");
  Touch(longFile);
  EXPECT_EQ(Pick(dir + "*.MEM", {kRight, kRight, kRight, kEsc}), "");
  EXPECT_EQ(Seen(0).cells, (std::vector<std::string>{"../", "ABCDEFGHIJKL/", "abcdefghijklm",
                                                     "fffffffffffff"}));
  EXPECT_EQ(Seen(1).bottom, longDir + "/") << "the whole name under the bar";
  EXPECT_EQ(Seen(3).bottom, "..." + longFile.substr(longFile.size() - 56));
  EXPECT_EQ(Cols(seen[3], kBottomRow, kX, kX + 3), "\xC8 ..");
  EXPECT_EQ(Cols(seen[3], kBottomRow, kX + 59, kX + 62), "EM \xBC");

  // A title longer than the border: its end, behind "...".
  const std::string deep = std::string(40, 'd') + "/" + std::string(30, 'e');
  MakeDir(deep);
  EXPECT_EQ(Pick(dir + deep + "/*.MEM", {kEsc}), "");
  const std::string title = dir + deep + "/*.MEM";
  EXPECT_EQ(Seen(4).title, "..." + title.substr(title.size() - 56));
  EXPECT_EQ(seen[4].At(kX, kTopRow).ch, 0xC9);
  EXPECT_EQ(seen[4].At(kX + 62, kTopRow).ch, 0xBB);
  EXPECT_EQ(Cols(seen[4], kTopRow, kX, kX + 2), "\xC9 .");
}

TEST_F(PickerTest, UnreadableDirectoryShowsTheReasonAndThePickerStays) {
  Lock("LOCKED");
  Touch("X.MEM");
  AsOrdinaryUser user;
  if (CanOpen(dir + "LOCKED")) GTEST_SKIP() << "permissions cannot be taken away here";
  EXPECT_EQ(Pick(dir + "*.MEM", {kRight, kEnter, kRight, kEsc, kRight, kEsc}), "");
  const View before = Seen(1);
  EXPECT_EQ(before.bar, "LOCKED/");
  // The error box over the window, waiting for Esc; other keys do nothing.
  const TextScreen& box = seen.at(2);
  const std::string text = "Permission denied. Press ESC.";
  EXPECT_EQ(Cols(box, kY + 3, kX + 13, kX + 13 + static_cast<int>(text.size()) - 1), text);
  EXPECT_EQ(Trimmed(Cols(box, kY + 2, kX + 12, kX + 11 + 17 + 14)),
            std::string(12, '\xCD') + " Error " + std::string(12, '\xCD'));
  EXPECT_EQ(box.At(kX + 11, kY + 2).ch, 0xC9);
  EXPECT_EQ(box.At(kX + 11 + 17 + 15, kY + 4).ch, 0xBC);
  EXPECT_EQ(seen.at(3).RowText(kY + 3), box.RowText(kY + 3));
  // Esc: the window as it was, the same directory, the bar where it was.
  const View after = Seen(4);
  EXPECT_EQ(after.title, dir + "*.MEM");
  EXPECT_EQ(after.cells, before.cells);
  EXPECT_EQ(after.bar, "LOCKED/");
  EXPECT_EQ(Seen(5).bar, "X.MEM");
}

TEST_F(PickerTest, ADirectoryThatCannotBeSearchedAtAllGivesNothing) {
  Lock("LOCKED");
  Touch("X.MEM");
  {
    AsOrdinaryUser user;
    if (CanOpen(dir + "LOCKED")) GTEST_SKIP() << "permissions cannot be taken away here";
    EXPECT_EQ(Pick(dir + "LOCKED/*.MEM", {kEsc}), "");
  }
  EXPECT_EQ(Pick(dir + "MISSING/*.MEM", {kEsc}), "");
  EXPECT_EQ(Pick(dir + "X.MEM/*.MEM", {kEsc}), "");
  ASSERT_EQ(seen.size(), 3u);
  // The box's text, and the frame a blank after it.
  const auto boxText = [this](std::size_t i, const std::string& text) {
    const int end = kX + 13 + static_cast<int>(text.size());
    EXPECT_EQ(Cols(seen[i], kY + 3, kX + 13, end - 1), text);
    EXPECT_EQ(seen[i].At(end + 1, kY + 3).ch, 0xBA);
  };
  boxText(0, "Permission denied. Press ESC.");
  boxText(1, "Invalid drive or directory. Press ESC.");
  boxText(2, "Invalid drive or directory. Press ESC.");
  EXPECT_EQ(View(seen[1]).title, "") << "no picker window under the box";
  EXPECT_EQ(screen.SavedCount(), 0);
}

TEST_F(PickerTest, AnErrorBoxStaysInsideTheScreen) {
  // Placed far right, the box cuts its message rather than run into the next row.
  Press(kEsc);
  std::string name = dir + "MISSING/*.MEM";
  PickFile(con, 30, 9, name, kColors);
  EXPECT_EQ(name, "");
  ASSERT_EQ(seen.size(), 1u);
  const TextScreen& box = seen[0];
  EXPECT_EQ(Cols(box, 12, 43, 80), "Invalid drive or directo. Press ESC. \xBA");
  EXPECT_EQ(box.At(80, 11).ch, 0xBB);
  EXPECT_EQ(box.At(80, 13).ch, 0xBC);
  EXPECT_EQ(Trimmed(box.RowText(14)), "") << "nothing ran on past column 80";
}

TEST_F(PickerTest, TheCommandsPickerStandsAtTenNineInTheSchemesColours) {
  Touch("X.MEM");
  con.scheme.Set(static_cast<int>(Element::DirpickBack), 3);
  con.scheme.Set(static_cast<int>(Element::DirpickText), 14);
  con.scheme.Set(static_cast<int>(Element::DirpickBarBack), 4);
  con.scheme.Set(static_cast<int>(Element::DirpickBarText), 10);
  con.scheme.Set(static_cast<int>(Element::DirpickBorder), 2);
  std::string name = dir + "*.MEM";
  Press(kRight);
  Press(kEnter);
  EXPECT_TRUE(ChooseFile(con, name));
  EXPECT_EQ(name, dir + "X.MEM");
  EXPECT_EQ(seen.at(0).At(10, 9).ch, 0xC9);
  EXPECT_EQ(seen.at(0).At(10, 9).attr, MakeAttr(14, 3)) << "the frame in text on back";
  EXPECT_EQ(seen.at(1).At(12 + 15, 10).attr, MakeAttr(10, 4));

  // Without colour: the inverse of the current colours, the bar text bright white.
  con.colorEnabled = false;
  screen.SetTextAttr(MakeAttr(7, 1));
  name = dir + "*.MEM";
  Press(kEsc);
  EXPECT_FALSE(ChooseFile(con, name));
  EXPECT_EQ(name, "");
  EXPECT_EQ(seen.at(2).At(10, 9).attr, MakeAttr(1, 7));
  EXPECT_EQ(seen.at(2).At(12, 10).attr, MakeAttr(15, 1));
}

// The keys on the page alone: count of entries, first entry of the page and
// the bar's place before and after, and whether the page is drawn anew.
TEST(PickerPageTest, KeysMoveTheBarAndThePage) {
  struct Case {
    const char* what;
    int count, first, bar;
    uint8_t scan;
    int firstAfter, barAfter;
    bool redraw;
  } cases[] = {
      {"Home from a later page", 40, 8, 31, keys::kHome, 0, 0, true},
      {"Home on the first page", 40, 0, 5, keys::kHome, 0, 0, false},
      {"End with 40", 40, 0, 0, keys::kEnd, 8, 31, true},
      {"End with 36", 36, 0, 0, keys::kEnd, 0, 35, false},
      {"End with 37", 37, 0, 0, keys::kEnd, 4, 32, true},
      {"End with 1", 1, 0, 0, keys::kEnd, 0, 0, false},
      {"Up a row", 40, 0, 5, keys::kUp, 0, 1, false},
      {"Up from the top row scrolls", 40, 8, 2, keys::kUp, 4, 2, true},
      {"Up on the first row of the list", 40, 0, 2, keys::kUp, 0, 2, false},
      {"Down a row", 40, 0, 1, keys::kDown, 0, 5, false},
      {"Down from the last row scrolls", 40, 0, 33, keys::kDown, 4, 33, true},
      {"Down with nothing below", 40, 8, 30, keys::kDown, 8, 30, false},
      {"Down on a short list", 6, 0, 2, keys::kDown, 0, 2, false},
      {"Left at the start", 40, 0, 0, keys::kLeft, 0, 0, false},
      {"Left from a later page's start", 40, 4, 0, keys::kLeft, 0, 3, true},
      {"Left", 40, 0, 3, keys::kLeft, 0, 2, false},
      {"Right on the last entry", 40, 8, 31, keys::kRight, 8, 31, false},
      {"Right past the page", 40, 0, 35, keys::kRight, 4, 32, true},
      {"Right", 40, 0, 0, keys::kRight, 0, 1, false},
      {"PgUp on the first page", 40, 0, 6, keys::kPgUp, 0, 2, false},
      {"PgUp to the first page", 100, 36, 6, keys::kPgUp, 0, 6, true},
      {"PgUp short of a page", 40, 8, 31, keys::kPgUp, 0, 3, true},
      {"PgUp a page", 100, 72, 5, keys::kPgUp, 36, 5, true},
      {"PgDn a page", 100, 0, 6, keys::kPgDn, 36, 6, true},
      {"PgDn onto a short page", 100, 36, 35, keys::kPgDn, 72, 27, true},
      {"PgDn on the last page", 100, 72, 1, keys::kPgDn, 72, 25, false},
      {"PgDn on the only page", 40, 8, 0, keys::kPgDn, 8, 28, false},
      {"PgDn onto one entry", 37, 0, 5, keys::kPgDn, 36, 0, true},
      {"PgDn onto two entries", 74, 36, 35, keys::kPgDn, 72, 1, true},
      {"PgDn onto two entries, bar in range", 74, 36, 1, keys::kPgDn, 72, 1, true},
      {"another key", 40, 0, 5, 59, 0, 5, false},
  };
  for (const Case& c : cases) {
    PickerPage page{c.count, c.first, c.bar};
    const bool redraw = MovePickerBar(page, c.scan);
    EXPECT_EQ(page.first, c.firstAfter) << c.what;
    EXPECT_EQ(page.bar, c.barAfter) << c.what;
    EXPECT_EQ(redraw, c.redraw) << c.what;
    EXPECT_LT(page.Selected(), c.count) << c.what;
    EXPECT_GE(page.bar, 0) << c.what;
  }
}

}  // namespace
}  // namespace talvor::test
