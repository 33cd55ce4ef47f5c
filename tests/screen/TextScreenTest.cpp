/*
 * Drives an 80-column text screen through writes, windows, clears, line moves and saved regions,
 * then reads back cells, cursor and counters. Positions count from 1, column before row. Write,
 * GotoXY, WhereX and WhereY work within the current window, while Put, At, RowText, CursorColumn
 * and CursorRow address the whole screen, so tests that set a window check one view against the
 * other. No screen is shared between tests, and within a test each step builds on the state left
 * by the one before.
 */
#include "screen/TextScreen.h"

#include <gtest/gtest.h>

#include <string>

namespace talvor {
namespace {

// Both columns are 1-based and inclusive: 11 to 15 becomes offset 10 and length 5. A start beyond
// the row's end plus one makes substr throw.
std::string Row(const TextScreen& s, int row, int from, int to) {
  return s.RowText(row).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

TEST(TextScreenTest, StartsBlankLightGreyOnBlackWithTheWholeScreenAsWindow) {
  TextScreen s;
  EXPECT_EQ(s.Rows(), 25);
  EXPECT_EQ(s.WindowRect(), (Rect{1, 1, 80, 25}));
  // The attribute holds the foreground in its low four bits and the background above them, so 0x07
  // is colour 7 on colour 0.
  EXPECT_EQ(s.At(80, 25), (Cell{' ', 0x07}));
  EXPECT_EQ(s.RowText(1), std::string(80, ' '));
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 1);
}

TEST(TextScreenTest, WriteUsesTheCurrentAttributeAndMovesTheCursor) {
  TextScreen s;
  s.SetTextAttr(0x1E);
  s.Write("AB");
  EXPECT_EQ(s.At(1, 1), (Cell{'A', 0x1E}));
  EXPECT_EQ(s.At(2, 1), (Cell{'B', 0x1E}));
  EXPECT_EQ(s.WhereX(), 3);
  EXPECT_EQ(s.WhereY(), 1);
}

TEST(TextScreenTest, ControlCodesActOnTheCursorAndOthersAreGlyphs) {
  TextScreen s;
  // Backspace moves without erasing: the cursor goes from column 4 to 2, X replaces b, and c
  // survives.
  s.Write("abc\b\bX");  // two back, overwrite b
  EXPECT_EQ(Row(s, 1, 1, 3), "aXc");
  s.Write("\rY");  // carriage return keeps the row
  EXPECT_EQ(Row(s, 1, 1, 3), "YXc");
  // Y left the cursor in column 2, so Z lands in column 2 of row 2 and the cell before it stays
  // blank.
  s.Write("\nZ");  // line feed keeps the column
  EXPECT_EQ(s.At(2, 2).ch, 'Z');
  EXPECT_EQ(s.At(1, 2).ch, ' ');
  s.Write(std::string("\x03", 1));  // a heart, not a control
  EXPECT_EQ(s.At(3, 2).ch, 0x03);
  EXPECT_EQ(s.TakeBells(), 0);
  s.Write("\a\a");
  // TakeBells hands over the bells since the last call and resets that count, while BellsRung
  // keeps the running total.
  EXPECT_EQ(s.TakeBells(), 2);
  EXPECT_EQ(s.TakeBells(), 0);
  EXPECT_EQ(s.BellsRung(), 2u);
  EXPECT_EQ(s.WhereX(), 4);  // the bell writes nothing
}

TEST(TextScreenTest, BackspaceStopsAtTheWindowsLeftEdge) {
  TextScreen s;
  s.Window(10, 5, 30, 10);
  // After "ab" the cursor is in window column 3. Two backspaces reach column 1 and the other two
  // do nothing, so c lands on screen column 10 instead of leaving the window.
  s.Write("ab\b\b\b\bc");
  EXPECT_EQ(s.At(10, 5).ch, 'c');
  EXPECT_EQ(s.WhereX(), 2);
}

TEST(TextScreenTest, WriteLnIsCarriageReturnAndLineFeed) {
  TextScreen s;
  s.Window(5, 3, 20, 6);
  // Three blanks move the cursor to window column 4, which is screen column 5 + 4 - 1 = 8. The
  // line end then returns to the window's left edge, not to the screen's.
  s.Write("   ");
  s.WriteLn("x");
  EXPECT_EQ(s.At(8, 3).ch, 'x');
  EXPECT_EQ(s.CursorColumn(), 5);
  EXPECT_EQ(s.CursorRow(), 4);
}

TEST(TextScreenTest, WrapsAtTheWindowsRightEdgeAndScrollsOnlyTheWindow) {
  TextScreen s;
  s.Put(1, 1, std::string(80, '#'), 0x07);  // outside the window, must stay
  // Rows 1 and 5 border the window above and below, so a scroll reaching one row too far would
  // disturb their marks.
  s.Put(1, 5, std::string(80, '#'), 0x07);
  s.Window(11, 2, 15, 4);  // 5 columns, 3 rows
  s.SetTextAttr(0x4F);
  // The fifteenth character fills the last window cell and scrolls at once, so "pq" is written
  // into a row that is already blank.
  s.Write("abcdefghijklmnopq");  // 17 characters: rows "abcde" "fghij" "klmno" then "pq" scrolls
  EXPECT_EQ(Row(s, 2, 11, 15), "fghij");
  EXPECT_EQ(Row(s, 3, 11, 15), "klmno");
  EXPECT_EQ(Row(s, 4, 11, 15), "pq   ");
  // Nothing was written to this cell after the scroll, so its attribute can only come from the
  // scroll's own fill.
  EXPECT_EQ(s.At(14, 4).attr, 0x4F);  // the new line is blank in the current colours
  EXPECT_EQ(s.RowText(1), std::string(80, '#'));
  EXPECT_EQ(s.RowText(5), std::string(80, '#'));
  EXPECT_EQ(Row(s, 2, 1, 10), std::string(10, ' '));
  EXPECT_EQ(s.WhereX(), 3);
  EXPECT_EQ(s.WhereY(), 3);
}

TEST(TextScreenTest, WritingTheLastColumnOfTheBottomRowScrolls) {
  TextScreen s;
  s.GotoXY(1, 25);
  // Wrapping isn't put off until the next character: the 80th x already scrolls, which moves the
  // full row to 24 and leaves the cursor on an empty row 25. Filling the bottom right cell without
  // a scroll takes Put, as the next test does.
  s.Write(std::string(80, 'x'));
  EXPECT_EQ(s.RowText(24), std::string(80, 'x'));
  EXPECT_EQ(s.RowText(25), std::string(80, ' '));
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_EQ(s.CursorColumn(), 1);
}

TEST(TextScreenTest, PutRunsOnToTheNextRowAndDropsWhatIsPastTheLastCell) {
  TextScreen s;
  s.SetTextAttr(0x1F);
  // The cursor and attribute are set to values that Put doesn't use, so any change it made to them
  // would show at the end.
  s.GotoXY(3, 4);
  s.Put(79, 1, "abcd", 0x70);
  EXPECT_EQ(s.At(79, 1), (Cell{'a', 0x70}));
  EXPECT_EQ(s.At(80, 1), (Cell{'b', 0x70}));
  EXPECT_EQ(s.At(1, 2), (Cell{'c', 0x70}));
  EXPECT_EQ(s.At(2, 2), (Cell{'d', 0x70}));
  // Only two cells are left from column 79 of the last row, so z has nowhere to go.
  s.Put(79, 25, "xyz", 0x70);
  EXPECT_EQ(s.At(79, 25).ch, 'x');
  EXPECT_EQ(s.At(80, 25).ch, 'y');
  EXPECT_EQ(s.At(1, 1).ch, ' ');  // nothing wraps round to the top
  // Window, colours and cursor are the console's and stay.
  EXPECT_EQ(s.TextAttr(), 0x1F);
  EXPECT_EQ(s.CursorColumn(), 3);
  EXPECT_EQ(s.CursorRow(), 4);
}

TEST(TextScreenTest, ClearingFillsWithBlanksInTheCurrentAttribute) {
  TextScreen s;
  for (int r = 1; r <= 25; ++r) s.Put(1, r, std::string(80, '.'), 0x07);
  s.Window(21, 11, 40, 15);
  s.SetTextAttr(0x30);
  // Window position 5, 2 is screen column 25, row 12. ClrEol clears from there to the window's
  // right edge at 40, keeping the four dots in columns 21 to 24.
  s.GotoXY(5, 2);
  s.ClrEol();
  EXPECT_EQ(Row(s, 12, 21, 40), "....                ");
  EXPECT_EQ(s.At(41, 12).ch, '.');
  EXPECT_EQ(s.At(25, 12).attr, 0x30);
  // ClrScr clears just the window and homes the cursor to its top left corner, screen position 21,
  // 11.
  s.ClrScr();
  for (int r = 11; r <= 15; ++r) EXPECT_EQ(Row(s, r, 21, 40), std::string(20, ' ')) << r;
  EXPECT_EQ(Row(s, 10, 21, 40), std::string(20, '.'));
  EXPECT_EQ(s.At(20, 13).ch, '.');
  EXPECT_EQ(s.CursorColumn(), 21);
  EXPECT_EQ(s.CursorRow(), 11);
}

TEST(TextScreenTest, InsLineAndDelLineMoveTheRowsBelowTheCursor) {
  TextScreen s;
  s.Window(1, 1, 80, 4);
  // Each row starts with its own number, so the first character tells where a row has moved.
  for (int r = 1; r <= 5; ++r) s.Put(1, r, std::string(1, static_cast<char>('0' + r)), 0x07);
  s.GotoXY(1, 2);
  s.InsLine();
  EXPECT_EQ(s.RowText(1)[0], '1');
  EXPECT_EQ(s.RowText(2)[0], ' ');
  EXPECT_EQ(s.RowText(3)[0], '2');
  EXPECT_EQ(s.RowText(4)[0], '3');  // 4 fell out of the window
  EXPECT_EQ(s.RowText(5)[0], '5');  // below the window, untouched
  // The rows below the cursor move up and a blank one enters at the window's bottom. The 4 pushed
  // out by InsLine doesn't come back.
  s.DelLine();
  EXPECT_EQ(s.RowText(2)[0], '2');
  EXPECT_EQ(s.RowText(3)[0], '3');
  EXPECT_EQ(s.RowText(4)[0], ' ');
  EXPECT_EQ(s.RowText(5)[0], '5');
}

TEST(TextScreenTest, WindowAndGotoXYIgnoreImpossiblePositions) {
  TextScreen s;
  s.Window(10, 5, 20, 8);
  s.GotoXY(3, 2);
  // Each of these four calls breaks one rule: left below 1, right above 80, left beyond right,
  // bottom above 25. A refused call must leave the cursor alone too, as the WhereX and WhereY
  // checks below show.
  s.Window(0, 1, 80, 25);
  s.Window(1, 1, 81, 25);
  s.Window(20, 1, 10, 25);
  s.Window(1, 1, 80, 26);
  EXPECT_EQ(s.WindowRect(), (Rect{10, 5, 20, 8}));
  s.GotoXY(12, 1);  // column 21 is outside
  s.GotoXY(1, 5);
  s.GotoXY(0, 1);
  EXPECT_EQ(s.WhereX(), 3);
  EXPECT_EQ(s.WhereY(), 2);
  // The window is 11 columns by 4 rows, so this is the last valid position: column 10 + 11 - 1 =
  // 20, row 5 + 4 - 1 = 8.
  s.GotoXY(11, 4);
  EXPECT_EQ(s.CursorColumn(), 20);
  EXPECT_EQ(s.CursorRow(), 8);
  s.Window(1, 1, 80, 25);  // a new window homes the cursor
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 1);
}

TEST(TextScreenTest, ColourSettersKeepTheOtherBits) {
  // TextColor replaces the low four bits and bit 7 but keeps the background: 20 is 16 + 4, so 0x17
  // becomes 0x94, while colour 2 clears the top bit of 0x9F and gives 0x12. TextBackground
  // replaces bits 4 to 6 with the colour's low three bits: 9 counts as 1, so 0x8F becomes 0x9F.
  struct Case {
    uint8_t before;
    int color;
    bool foreground;
    uint8_t after;
  } cases[] = {
      {0x07, 14, true, 0x0E},   {0x1F, 4, true, 0x14},   {0x9F, 2, true, 0x12},
      {0x17, 4 + 128, true, 0x94}, {0x17, 20, true, 0x94}, {0x07, 1, false, 0x17},
      {0x8F, 9, false, 0x9F},   {0x7F, 0, false, 0x0F},
  };
  for (const Case& c : cases) {
    TextScreen s;
    s.SetTextAttr(c.before);
    if (c.foreground)
      s.TextColor(c.color);
    else
      s.TextBackground(c.color);
    EXPECT_EQ(s.TextAttr(), c.after) << int(c.before) << " " << c.color;
  }
  TextScreen s;
  s.SetTextAttr(0x10);
  // HighVideo sets bit 3 and LowVideo clears it, both keeping the background. NormVideo goes back
  // to the starting attribute 0x07, dropping the background as well.
  s.HighVideo();
  EXPECT_EQ(s.TextAttr(), 0x18);
  s.LowVideo();
  EXPECT_EQ(s.TextAttr(), 0x10);
  s.NormVideo();
  EXPECT_EQ(s.TextAttr(), 0x07);
}

TEST(TextScreenTest, SavedRegionsNestAndAreLimitedToTen) {
  TextScreen s;
  s.Put(1, 1, "under", 0x07);
  s.Window(2, 2, 40, 20);
  s.GotoXY(4, 5);
  s.SetTextAttr(0x2A);
  s.SetCursorShape(CursorShape::Hidden);
  // A save holds more than the cells: window, cursor, attribute and cursor shape come back with
  // it, which is why all of them are changed afterwards.
  ASSERT_TRUE(s.SaveRegion(Rect{1, 1, 10, 3}));
  s.Put(1, 1, "XXXXXXXXXX", 0x4F);
  s.Window(1, 1, 80, 25);
  s.SetTextAttr(0x07);
  s.SetCursorShape(CursorShape::Normal);
  // Counting starts at 1 because one region is already saved; nine more reach the limit of ten.
  for (int i = 1; i < TextScreen::kMaxSaved; ++i) EXPECT_TRUE(s.SaveRegion(Rect{1, 1, 2, 2}));
  EXPECT_EQ(s.SavedCount(), 10);
  EXPECT_FALSE(s.SaveRegion(Rect{1, 1, 2, 2}));
  // Restores run last in, first out. These nine undo the inner saves, made after the X row was
  // painted, so the X is still there until the tenth restore.
  for (int i = 1; i < TextScreen::kMaxSaved; ++i) s.RestoreRegion();
  EXPECT_EQ(s.At(1, 1), (Cell{'X', 0x4F}));
  s.RestoreRegion();
  EXPECT_EQ(s.SavedCount(), 0);
  EXPECT_EQ(s.RowText(1).substr(0, 10), "under     ");
  EXPECT_EQ(s.At(1, 1).attr, 0x07);
  EXPECT_EQ(s.WindowRect(), (Rect{2, 2, 40, 20}));
  EXPECT_EQ(s.WhereX(), 4);
  EXPECT_EQ(s.WhereY(), 5);
  EXPECT_EQ(s.TextAttr(), 0x2A);
  EXPECT_EQ(s.GetCursorShape(), CursorShape::Hidden);
  const uint64_t g = s.Generation();
  s.RestoreRegion();  // nothing saved: nothing happens
  EXPECT_EQ(s.Generation(), g);
}

TEST(TextScreenTest, GenerationCountsVisibleChangesOnly) {
  TextScreen s;
  // The counter lets a caller see whether anything visible has changed since it last looked.
  // Growth is checked, not the size of the step.
  uint64_t g = s.Generation();
  s.Put(1, 1, " ", 0x07);  // same as before
  s.SetTextAttr(0x1F);     // not visible by itself
  s.SetCursorShape(CursorShape::Normal);
  EXPECT_EQ(s.Generation(), g);
  s.Put(1, 1, "a", 0x07);
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  s.GotoXY(5, 5);
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  s.SetCursorShape(CursorShape::Hidden);
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  s.SetCellAttr(1, 1, 0x70);
  EXPECT_GT(s.Generation(), g);
}

TEST(TextScreenTest, ResizeClearsAndTakesTheWholeScreenAsWindow) {
  TextScreen s;
  s.Window(5, 5, 10, 10);
  s.Write("abc");
  s.Resize(50);
  EXPECT_EQ(s.Rows(), 50);
  EXPECT_EQ(s.WindowRect(), (Rect{1, 1, 80, 50}));
  EXPECT_EQ(s.At(5, 5).ch, ' ');
  // Row 50 exists only after the resize; with 25 rows this GotoXY would be ignored and z would
  // land elsewhere.
  s.GotoXY(1, 50);
  s.Write("z");
  EXPECT_EQ(s.At(1, 50).ch, 'z');
}

}  // namespace
}  // namespace talvor
