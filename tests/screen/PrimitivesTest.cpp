/*
 * Checks the drawing helpers against a TextScreen in memory, reading back characters, attributes,
 * window and cursor cell by cell. Most tests first fill the screen with dots, so that a write
 * outside the expected area shows, and some compare whole snapshots taken before and after. The
 * helpers build on one another: the expected positions of boxes, titles and windows follow from
 * the rules for repeating, centring and clearing tested ahead of them. The error box at the end is
 * driven by a scripted keyboard, whose hook looks at the screen while the box waits for a key.
 */
#include "screen/Primitives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Clock.h"
#include "screen/MemoryTerminal.h"

namespace talvor {
namespace {

// Columns count from 1 and both ends are included: 70 to 80 becomes offset 69 and length 11.
// `from` must be at least 1 and `to` not less than `from`.
std::string Cols(const TextScreen& s, int row, int from, int to) {
  return s.RowText(row).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

// Fills the screen with a pattern so that every write shows where it landed.
void Pattern(TextScreen& s) {
  // The attribute is part of the pattern: the recolouring test recognises untouched cells by 0x02,
  // since their dots look the same either way.
  for (int r = 1; r <= s.Rows(); ++r) s.Put(1, r, std::string(80, '.'), 0x02);
}

// Cells go in row by row, so column c of row r is at index (r - 1) * 80 + c - 1. The growing box
// test computes this index itself, so the order must not change.
std::vector<Cell> Snapshot(const TextScreen& s) {
  std::vector<Cell> cells;
  for (int r = 1; r <= s.Rows(); ++r)
    for (int c = 1; c <= 80; ++c) cells.push_back(s.At(c, r));
  return cells;
}

// The background is multiplied by 16 and added as it is: 7 on 12 gives 12 * 16 + 7 = 199, which is
// 0xC7. The monochrome error box depends on this when it uses 14 as a background.
TEST(PrimitivesTest, MakeAttrDoesNotMask) {
  EXPECT_EQ(MakeAttr(14, 1), 0x1E);
  EXPECT_EQ(MakeAttr(15, 4), 0x4F);
  EXPECT_EQ(MakeAttr(0, 7), 0x70);
  EXPECT_EQ(MakeAttr(7, 12), 0xC7);  // background 8-15 sets the blink bit
}

// A count of 0 gives one character, not none, and 81 also gives one instead of being cut to 80.
// Boxes two columns wide meet the first case, as a later test shows.
TEST(PrimitivesTest, RepeatCharGivesOneCopyOutsideOneToEighty) {
  struct Case {
    int n;
    size_t length;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {79, 79}, {80, 80}, {81, 1}, {1000, 1}};
  for (const Case& c : cases) {
    const std::string r = RepeatChar(c.n, 0xCD);
    EXPECT_EQ(r.size(), c.length) << c.n;
    EXPECT_EQ(r.find_first_not_of('\xCD'), std::string::npos) << c.n;
  }
}

TEST(PrimitivesTest, WriteAtLeavesWindowColoursAndCursorAlone) {
  TextScreen s;
  s.Window(5, 5, 30, 10);
  s.GotoXY(2, 3);
  s.SetTextAttr(0x1F);
  // Column 40, row 20 lies outside the window set above, so the position must be counted from the
  // corner of the screen and not from that of the window.
  WriteAt(s, 40, 20, 14, 4, "Hi");
  EXPECT_EQ(s.At(40, 20), (Cell{'H', 0x4E}));
  EXPECT_EQ(s.At(41, 20), (Cell{'i', 0x4E}));
  EXPECT_EQ(s.WindowRect(), (Rect{5, 5, 30, 10}));
  EXPECT_EQ(s.TextAttr(), 0x1F);
  EXPECT_EQ(s.WhereX(), 2);
  EXPECT_EQ(s.WhereY(), 3);
  // The text runs on over the row ends: 255 is three rows of 80 and 15 more, so the last z stands
  // in row 4, column 15.
  WriteAt(s, 1, 1, 7, 0, std::string(300, 'z'));  // cut to 255 characters
  EXPECT_EQ(s.At(15, 4).ch, 'z');                  // cell 255
  EXPECT_EQ(s.At(16, 4).ch, ' ');
}

// The start is the left edge plus half the spare columns, rounded down. " Error " has 7 characters
// in the 40 columns from 21 to 60, which leaves 33, so 16 go to the left and it starts in column
// 37. A text wider than the space starts at the left edge and is not cut.
TEST(PrimitivesTest, WriteCentredPutsAnOddSpareColumnRight) {
  struct Case {
    int left, right;
    std::string text;
    int column;
  } cases[] = {
      {1, 10, "abc", 4},        {1, 10, "abcd", 4},  {1, 10, "abcdefghij", 1},
      {1, 10, "abcdefghijkl", 1}, {1, 10, "", 6},    {11, 20, "ab", 15},
      {21, 60, " Error ", 37},
  };
  for (const Case& c : cases) {
    TextScreen s;
    Pattern(s);
    WriteCentred(s, c.left, c.right, 3, 15, 1, c.text);
    const std::string row = s.RowText(3);
    // Searching for an empty text would succeed at position 0 whatever the row holds, so that case
    // is checked by the row being untouched.
    if (!c.text.empty()) {
      EXPECT_EQ(row.find(c.text), static_cast<size_t>(c.column - 1)) << c.text;
      EXPECT_EQ(s.At(c.column, 3).attr, 0x1F);
    } else {
      EXPECT_EQ(row, std::string(80, '.'));
    }
  }
}

TEST(PrimitivesTest, ClearRectLimitsItsRightEdgeToColumnEighty) {
  TextScreen s;
  Pattern(s);
  // The 26 columns asked for are cut to 11. Uncut, the other 15 blanks would run on into row 4, as
  // a long WriteAt does.
  ClearRect(s, 70, 3, 95, 3, 7, 1);
  EXPECT_EQ(Cols(s, 3, 70, 80), std::string(11, ' '));
  EXPECT_EQ(s.At(69, 3).ch, '.');
  EXPECT_EQ(s.At(80, 3).attr, 0x17);
  EXPECT_EQ(s.RowText(4), std::string(80, '.'));  // nothing ran on to the next row
}

TEST(PrimitivesTest, ClearRectWithTopBelowBottomWritesNothing) {
  TextScreen s;
  Pattern(s);
  const auto before = Snapshot(s);
  ClearRect(s, 1, 5, 80, 4, 7, 0);
  EXPECT_EQ(Snapshot(s), before);
}

// Styles 0 to 4 choose blanks or one of four line sets. The other numbers tried here are
// themselves the character for the whole frame, corners included.
TEST(PrimitivesTest, DrawBoxLineStyles) {
  struct Case {
    int style;
    std::string corners;  // top-left, top-right, bottom-left, bottom-right
    uint8_t horizontal, vertical;
  } cases[] = {
      {0, "    ", ' ', ' '},
      {1, "\xDA\xBF\xC0\xD9", 0xC4, 0xB3},
      {2, "\xC9\xBB\xC8\xBC", 0xCD, 0xBA},
      {3, "\xD6\xB7\xD3\xBD", 0xC4, 0xBA},
      {4, "\xD5\xB8\xD4\xBE", 0xCD, 0xB3},
      {7, "\x07\x07\x07\x07", 0x07, 0x07},
      {0xB1, "\xB1\xB1\xB1\xB1", 0xB1, 0xB1},
  };
  for (const Case& c : cases) {
    TextScreen s;
    Pattern(s);
    DrawBox(s, 10, 5, 20, 9, 14, 1, c.style);
    // The cast makes codes above 127 comparable with the elements of a std::string, which are
    // negative where char is signed.
    const auto ch = [&](int col, int row) { return static_cast<char>(s.At(col, row).ch); };
    EXPECT_EQ(ch(10, 5), c.corners[0]) << c.style;
    EXPECT_EQ(ch(20, 5), c.corners[1]) << c.style;
    EXPECT_EQ(ch(10, 9), c.corners[2]) << c.style;
    EXPECT_EQ(ch(20, 9), c.corners[3]) << c.style;
    for (int col = 11; col <= 19; ++col) {
      EXPECT_EQ(s.At(col, 5).ch, c.horizontal) << c.style;
      EXPECT_EQ(s.At(col, 9).ch, c.horizontal) << c.style;
    }
    for (int row = 6; row <= 8; ++row) {
      EXPECT_EQ(s.At(10, row).ch, c.vertical) << c.style;
      EXPECT_EQ(s.At(20, row).ch, c.vertical) << c.style;
      EXPECT_EQ(Cols(s, row, 11, 19), std::string(9, '.')) << "frame only";
    }
    EXPECT_EQ(s.At(15, 5).attr, 0x1E);
    EXPECT_EQ(s.At(9, 5).ch, '.');
    EXPECT_EQ(s.At(21, 5).ch, '.');
  }
}

TEST(PrimitivesTest, OneRowTwoColumnBoxKeepsTheBottomCorners) {
  TextScreen s;
  Pattern(s);
  // There are no columns between the corners, but a repeat count of 0 still yields one character,
  // which lands in column 11. The right corner has to be written after it, and the bottom edge
  // after the top one, for these two cells to come out as expected.
  DrawBox(s, 10, 5, 11, 5, 7, 0, kStyleDouble);
  EXPECT_EQ(s.At(10, 5).ch, 0xC8);
  EXPECT_EQ(s.At(11, 5).ch, 0xBC);
  EXPECT_EQ(s.At(12, 5).ch, '.');  // the one horizontal character went under the corner
}

TEST(PrimitivesTest, DrawFilledAndTitledBox) {
  TextScreen s;
  Pattern(s);
  DrawTitledBox(s, 1, 1, 20, 4, 0, 3, kStyleSingle, "Help");
  // The title gets a blank on each side before it is centred: 6 characters in 20 columns leave 14,
  // so it starts in column 8.
  EXPECT_EQ(Cols(s, 1, 1, 20), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4 Help \xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(Cols(s, 2, 2, 19), std::string(18, ' '));
  EXPECT_EQ(s.At(2, 2).attr, 0x30);
  EXPECT_EQ(s.At(21, 2).ch, '.');
  EXPECT_EQ(s.SavedCount(), 0);
  // Without a title there must be no pair of blanks either; the top line stays whole.
  DrawTitledBox(s, 30, 1, 40, 3, 0, 3, kStyleSingle, "");
  EXPECT_EQ(Cols(s, 1, 30, 40), "\xDA" + std::string(9, '\xC4') + "\xBF");
}

TEST(PrimitivesTest, GrowingBoxGrowsFromTheCentreInsideTheFinalBox) {
  TextScreen s;
  Pattern(s);
  const auto outside = Snapshot(s);
  int frames = 0;
  bool stayedInside = true;
  int lastWidth = 0;
  bool grew = true;
  // The callback runs once for each intermediate frame, so every state a user could see is checked
  // and not just the last one.
  DrawGrowingBox(s, 10, 3, 69, 22, 0, 3, kStyleDouble, [&] {
    ++frames;
    // Everything outside the final rectangle is untouched and the box widens.
    const auto now = Snapshot(s);
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        if ((c < 10 || c > 69 || r < 3 || r > 22) &&
            !(now[(r - 1) * 80 + c - 1] == outside[(r - 1) * 80 + c - 1]))
          stayedInside = false;
    int width = 0;
    // Row 12 runs through the middle of the box, which spans rows 3 to 22. The box is filled, so
    // the cells that are no longer dots give its present width.
    for (int c = 10; c <= 69; ++c) width += s.At(c, 12).ch != '.';
    if (width < lastWidth) grew = false;
    lastWidth = width;
  });
  EXPECT_GT(frames, 5);
  EXPECT_TRUE(stayedInside);
  EXPECT_TRUE(grew);
  // Whatever the frames left behind, the end result must equal the same box drawn in one go.
  TextScreen expected;
  Pattern(expected);
  DrawFilledBox(expected, 10, 3, 69, 22, 0, 3, kStyleDouble);
  EXPECT_EQ(Snapshot(s), Snapshot(expected));
}

TEST(PrimitivesTest, GrowingBoxTooSmallToGrowIsDrawnAtOnce) {
  TextScreen s;
  int frames = 0;
  // Being too small skips only the growing: the callback never runs, but the finished box must
  // still be there.
  DrawGrowingBox(s, 10, 3, 30, 5, 7, 1, kStyleDouble, [&] { ++frames; });
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(s.At(10, 3).ch, 0xC9);
  EXPECT_EQ(s.At(30, 5).ch, 0xBC);
}

TEST(PrimitivesTest, OpenWindowMakesTheInteriorTheTextWindow) {
  TextScreen s;
  Pattern(s);
  ASSERT_TRUE(OpenWindow(s, 5, 3, 40, 12, 0, 3, kStyleDouble, "Topics", false));
  // The interior keeps two columns away from each side and one row from top and bottom: 5 to 40
  // becomes 7 to 38, and 3 to 12 becomes 4 to 11.
  EXPECT_EQ(s.WindowRect(), (Rect{7, 4, 38, 11}));
  EXPECT_EQ(s.TextAttr(), 0x30);
  EXPECT_EQ(s.CursorColumn(), 7);
  EXPECT_EQ(s.CursorRow(), 4);
  EXPECT_EQ(Cols(s, 3, 19, 26), " Topics ");
  EXPECT_EQ(s.At(18, 3).ch, 0xCD);
  s.Write("line");
  EXPECT_EQ(Cols(s, 4, 7, 10), "line");
}

TEST(PrimitivesTest, CloseWindowRestoresCellsWindowColoursAndCursor) {
  // Both ways of opening must save the screen before the first cell is drawn; a growing box that
  // saved later would bring back parts of its own frames.
  for (bool grow : {false, true}) {
    TextScreen s;
    Pattern(s);
    s.Window(1, 20, 80, 25);
    s.SetTextAttr(0x1E);
    s.GotoXY(12, 3);
    const auto before = Snapshot(s);
    ASSERT_TRUE(OpenWindow(s, 10, 2, 70, 21, 0, 3, kStyleDouble, "Help", grow));
    s.Write("some text");
    // Changed after opening, so that the Normal expected below can only come from the state saved
    // with the window.
    s.SetCursorShape(CursorShape::Hidden);
    CloseWindow(s);
    EXPECT_EQ(Snapshot(s), before) << grow;
    EXPECT_EQ(s.WindowRect(), (Rect{1, 20, 80, 25}));
    EXPECT_EQ(s.TextAttr(), 0x1E);
    EXPECT_EQ(s.WhereX(), 12);
    EXPECT_EQ(s.WhereY(), 3);
    EXPECT_EQ(s.GetCursorShape(), CursorShape::Normal);
    EXPECT_EQ(s.SavedCount(), 0);
  }
}

TEST(PrimitivesTest, OpenWindowFailsWithoutDrawingWhenTheKitIsFull) {
  TextScreen s;
  // Uses up all the places for saved regions. OpenWindow must then refuse before it draws, because
  // CloseWindow would have nothing to put back.
  for (int i = 0; i < TextScreen::kMaxSaved; ++i) ASSERT_TRUE(s.SaveRegion(Rect{1, 1, 1, 1}));
  const auto before = Snapshot(s);
  EXPECT_FALSE(OpenWindow(s, 5, 3, 40, 12, 0, 3, kStyleDouble, "X", false));
  EXPECT_EQ(Snapshot(s), before);
  EXPECT_EQ(s.WindowRect(), (Rect{1, 1, 80, 25}));
}

TEST(PrimitivesTest, RecolorCellsKeepsTheCharacters) {
  TextScreen s;
  Pattern(s);
  RecolorCells(s, 3, 2, 5, 3, 14, 1);
  EXPECT_EQ(s.At(3, 2), (Cell{'.', 0x1E}));
  EXPECT_EQ(s.At(5, 3), (Cell{'.', 0x1E}));
  EXPECT_EQ(s.At(6, 3).attr, 0x02);
  EXPECT_EQ(s.At(3, 4).attr, 0x02);
}

TEST(PrimitivesTest, SaveAndRestoreCursorAreRelativeToTheWindow) {
  TextScreen s;
  s.Window(10, 10, 50, 20);
  s.GotoXY(5, 3);
  CursorHidden(s);
  const CursorState saved = SaveCursor(s);
  EXPECT_EQ(saved.column, 5);
  EXPECT_EQ(saved.row, 3);
  EXPECT_EQ(saved.shape, CursorShape::Hidden);
  CursorNormal(s);
  s.Window(1, 1, 80, 25);
  // The saved 5, 3 was relative to the window at 10, 10, that is screen column 14, row 12. In the
  // full-screen window it now means column 5, row 3, so a caller wanting the old place must set
  // the old window first.
  RestoreCursor(s, saved);
  EXPECT_EQ(s.CursorColumn(), 5);
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.GetCursorShape(), CursorShape::Hidden);
}

TEST(PrimitivesTest, CurrentColoursComeFromTheTextAttribute) {
  TextScreen s;
  // 0xCE has the blink bit set. The background is read without it, as 4 and not 12, so taking an
  // attribute apart and joining it again with MakeAttr loses the blink.
  s.SetTextAttr(0xCE);
  EXPECT_EQ(CurrentForeground(s), 14);
  EXPECT_EQ(CurrentBackground(s), 4);
}

TEST(PrimitivesTest, ColorNamesAndNumbers) {
  const char* names[] = {"BLACK",    "BLUE",      "GREEN",      "CYAN",      "RED",
                         "MAGENTA",  "BROWN",     "LIGHTGRAY",  "DARKGRAY",  "LIGHTBLUE",
                         "LIGHTGREEN", "LIGHTCYAN", "LIGHTRED", "LIGHTMAGENTA", "YELLOW",
                         "WHITE"};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(ColorName(i), names[i]);
    // The position in the list is the colour's number, and each full name must give the same
    // number whether or not prefixes are allowed.
    EXPECT_EQ(ColorNumber(names[i], false), i);
    EXPECT_EQ(ColorNumber(names[i], true), i);
  }
  EXPECT_EQ(ColorName(16), "");
  EXPECT_EQ(ColorName(-1), "");
  struct Case {
    const char* text;
    bool prefix;
    uint8_t number;
  } cases[] = {
      {"light", true, 7},   {"LiGhT", true, 7},     {"LIGHTB", true, 9}, {"B", true, 0},
      {"", true, 0},        {"BR", true, 6},        {"LIGHT", false, kNoColor},
      {"", false, kNoColor}, {"yellow", false, 14}, {"LIGHTMAGENTAX", false, 13},  // cut to 12
      {"PURPLE", true, kNoColor}, {"WHITES", true, kNoColor},
      {"\x81", true, kNoColor},  // an umlaut is upper-cased but names none
  };
  // With prefixes the lowest number that fits wins: "LIGHT" gives LIGHTGRAY, 7, and an empty text
  // BLACK, 0. The text must begin the name and not the other way round, so "WHITES" finds nothing.
  // "LIGHTMAGENTAX" is cut to 12 characters, which leaves exactly LIGHTMAGENTA.
  for (const Case& c : cases)
    EXPECT_EQ(ColorNumber(c.text, c.prefix), c.number) << c.text << " " << c.prefix;
}

class ErrorBoxTest : public ::testing::Test {
 protected:
  // Window, colours and cursor are set to values unlike a new screen's, so that the tests can see
  // whether the box puts them back.
  void SetUp() override {
    Pattern(screen);
    screen.Window(1, 20, 80, 25);
    screen.SetTextAttr(0x07);
    screen.GotoXY(4, 2);
  }
  // Keys for the box; `check` sees the screen while it waits for Esc.
  void Run(bool color, const std::function<void()>& check) {
    // Two letters and F1 come before the Esc. The box must swallow them without closing, otherwise
    // the check would never run and keys would be left in the queue.
    keys.Type("ab");
    keys.PushAfter(Key::Ext(keys::kF1));
    keys.PushAfter(Key::Char(keys::kEsc));
    keys.beforeWait = [&] {
      if (keys.Queued() == 1) check();  // only Esc is left: the others were ignored
    };
    ErrorBox(screen, keys, 14, 5, kMessage, color);
  }
  static constexpr std::string_view kMessage = "Help file TALVOR.HLP not found!";  // 31
  TextScreen screen;
  FakeClock clock;
  // Declared after the clock because it is built from it, and members are initialised in the order
  // of their declaration.
  ScriptedKeyboard keys{clock};
};

TEST_F(ErrorBoxTest, ColouredBoxGeometry) {
  ASSERT_EQ(kMessage.size(), 31u);
  const auto before = Snapshot(screen);
  // The checks sit in a callback that might never be called; without this flag the test would then
  // pass without having looked at the box.
  bool checked = false;
  Run(true, [&] {
    checked = true;
    EXPECT_EQ(screen.At(14, 5), (Cell{0xC9, 0x47}));
    EXPECT_EQ(screen.At(60, 5), (Cell{0xBB, 0x47}));
    EXPECT_EQ(screen.At(14, 7), (Cell{0xC8, 0x47}));
    EXPECT_EQ(screen.At(60, 7), (Cell{0xBC, 0x47}));
    EXPECT_EQ(screen.At(13, 6).ch, '.');
    EXPECT_EQ(screen.At(61, 6).ch, '.');
    EXPECT_EQ(screen.At(14, 8).ch, '.');
    EXPECT_EQ(Cols(screen, 5, 34, 40), " Error ");
    EXPECT_EQ(screen.At(34, 5).attr, 0x4F);
    // The 31 characters of the message and the 12 of ". Press ESC." fill columns 16 to 58. With a
    // blank and a frame character on each side the box reaches from 14 to 60, so its width follows
    // from the message.
    EXPECT_EQ(Cols(screen, 6, 15, 60),
              " " + std::string(kMessage) + ". Press ESC. \xBA");
    EXPECT_EQ(screen.At(16, 6).attr, 0x4F);
    EXPECT_EQ(screen.At(54, 6).attr, 0x4F);
    // Only the three letters of ESC are yellow; the full stop after them is white again, and the
    // blank behind it already has the colour of the frame.
    for (int c = 55; c <= 57; ++c) EXPECT_EQ(screen.At(c, 6).attr, 0x4E) << c;
    EXPECT_EQ(screen.At(58, 6), (Cell{'.', 0x4F}));
    EXPECT_EQ(screen.At(59, 6), (Cell{' ', 0x47}));
    EXPECT_EQ(screen.GetCursorShape(), CursorShape::Hidden);
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(screen.TakeBells(), 1);
  EXPECT_EQ(Snapshot(screen), before);
  EXPECT_EQ(screen.SavedCount(), 0);
  EXPECT_EQ(screen.WhereX(), 4);
  EXPECT_EQ(screen.WhereY(), 2);
  EXPECT_EQ(screen.GetCursorShape(), CursorShape::Normal);
  EXPECT_EQ(screen.WindowRect(), (Rect{1, 20, 80, 25}));
  EXPECT_EQ(keys.Queued(), 0);
}

TEST_F(ErrorBoxTest, MonochromeBoxIsTheInverseOfTheCurrentColours) {
  screen.SetTextAttr(0x1E);  // yellow on blue: the box is blue on yellow, 14 as background
  bool checked = false;
  Run(false, [&] {
    checked = true;
    // Foreground and background change places unmasked: 14 * 16 + 1 is 0xE1, so the bright yellow
    // turns into brown with the blink bit set.
    const uint8_t inverse = MakeAttr(1, 14);
    EXPECT_EQ(screen.At(14, 5), (Cell{0xC9, inverse}));
    EXPECT_EQ(Cols(screen, 5, 34, 40), " Error ");
    EXPECT_EQ(screen.At(34, 5).attr, inverse);
    EXPECT_EQ(Cols(screen, 6, 16, 58), std::string(kMessage) + ". Press ESC.");
    // One attribute for the whole line: unlike in the coloured box, the key name is not picked
    // out.
    for (int c = 15; c <= 59; ++c) EXPECT_EQ(screen.At(c, 6).attr, inverse) << c;
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(screen.TextAttr(), 0x1E);
}

}  // namespace
}  // namespace talvor
