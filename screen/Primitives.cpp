/*
 * Draws text, frames and pop-up windows into the cells of a TextScreen, and translates between
 * colour names and numbers. Characters go through WriteAt, which joins both colours into one
 * attribute byte and hands the text to Put. The box functions build on one another: edges, then
 * edges with a cleared interior, then a series of such boxes that grows. The window functions save
 * the covered region before drawing, and CloseWindow gives back the latest save, so nested windows
 * must be closed in the reverse order of opening. ErrorBox combines all this with a blocking wait
 * on the keyboard.
 */
#include "screen/Primitives.h"

#include <algorithm>
#include <array>

#include "base/Cp437.h"
#include "screen/Keys.h"

namespace talvor {

namespace {

constexpr size_t kMaxText = 255;
constexpr int kMaxRepeat = 80;

struct LineStyle {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

// Indexed by the kStyle constants, so the rows must stay in their order: blank, single, double,
// double verticals, double horizontals.
constexpr std::array<LineStyle, 5> kLineStyles{{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
}};

// Styles 0 to 4 pick a table row. Any other value is cut to a byte and used for all six pieces, so
// 219 draws the whole frame with character 219.
LineStyle StyleOf(int style) {
  if (style >= 0 && style < static_cast<int>(kLineStyles.size())) return kLineStyles[style];
  const auto c = static_cast<uint8_t>(style);
  return {c, c, c, c, c, c};
}

// The position is the colour number, and a prefix search takes the first hit, so the order matters
// twice: "BL" finds BLACK (0), "BLU" finds BLUE (1), and "LIGHT" finds LIGHTGRAY (7).
constexpr std::array<std::string_view, 16> kColorNames{
    "BLACK",    "BLUE",      "GREEN",      "CYAN",      "RED",      "MAGENTA",
    "BROWN",    "LIGHTGRAY", "DARKGRAY",   "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN",
    "LIGHTRED", "LIGHTMAGENTA", "YELLOW",  "WHITE"};

// The length of the longest name, LIGHTMAGENTA.
constexpr size_t kMaxColorText = 12;

}  // namespace

// White 15 on red 4 gives 15 | 64 = 0x4F. The foreground is not masked, so a value above 15 would
// spill into the background bits.
uint8_t MakeAttr(int fg, int bg) { return static_cast<uint8_t>(fg | (bg << 4)); }

std::string RepeatChar(int n, uint8_t ch) {
  if (n < 1 || n > kMaxRepeat) n = 1;
  return std::string(static_cast<size_t>(n), static_cast<char>(ch));
}

void WriteAt(TextScreen& s, int column, int row, int fg, int bg, std::string_view text) {
  s.Put(column, row, text.substr(0, kMaxText), MakeAttr(fg, bg));
}

void WriteCentred(TextScreen& s, int left, int right, int row, int fg, int bg,
                  std::string_view text) {
  const int width = right - left + 1;
  const int length = static_cast<int>(text.size());
  // With columns 1 to 10 and a text of 5, the text starts at 1 + 5 / 2 = 3, which leaves two
  // blanks before it and three after.
  const int column = length >= width ? left : left + (width - length) / 2;
  WriteAt(s, column, row, fg, bg, text);
}

void ClearRect(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg) {
  right = std::min(right, TextScreen::kColumns);
  // The width is taken after the right edge is limited. It must lie within 1 to 80, since
  // RepeatChar turns any other count into a single blank.
  const std::string blanks = RepeatChar(right - left + 1, ' ');
  for (int row = top; row <= bottom; ++row) WriteAt(s, left, row, fg, bg, blanks);
}

void DrawBox(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg, int style) {
  const LineStyle ls = StyleOf(style);
  const std::string horizontal = RepeatChar(right - left - 1, ls.horizontal);
  auto put = [&](int column, int row, uint8_t c) {
    WriteAt(s, column, row, fg, bg, std::string(1, static_cast<char>(c)));
  };
  put(left, top, ls.topLeft);
  WriteAt(s, left + 1, top, fg, bg, horizontal);
  // The right corner goes in after the horizontal run. In a box two columns wide the run has
  // length 0, RepeatChar still gives one character, and the corner then overwrites it.
  put(right, top, ls.topRight);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    put(left, row, ls.vertical);
    put(right, row, ls.vertical);
  }
  put(left, bottom, ls.bottomLeft);
  WriteAt(s, left + 1, bottom, fg, bg, horizontal);
  put(right, bottom, ls.bottomRight);
}

void DrawFilledBox(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg,
                   int style) {
  DrawBox(s, left, top, right, bottom, fg, bg, style);
  ClearRect(s, left + 1, top + 1, right - 1, bottom - 1, fg, bg);
}

void DrawGrowingBox(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg,
                    int style, const std::function<void()>& pause) {
  // The growth starts from a 4 x 4 box around the centre and its vertical edges
  // only move outwards: a smaller final box would never be reached.
  if (bottom - top >= 3 && right - left >= 3) {
    const int h = 2 * (bottom - top + 1) <= right - left + 1 ? 1 : 2;
    // For columns 1 to 80 this gives r2 = 39 + 1 + 2 = 42 and r1 = 39, four columns near the
    // middle; the rows are worked out the same way.
    int r2 = (right - left) / 2 + left + 2, r1 = r2 - 3;
    int b2 = (bottom - top) / 2 + top + 2, b1 = b2 - 3;
    do {
      DrawFilledBox(s, r1, b1, r2, b2, fg, bg, style);
      // Each edge stops exactly on its final place and never passes it, because the loop ends only
      // when all four are equal to their targets. As edges only move outwards, the blank interior
      // of each new frame wipes the border of the one before.
      r1 = left + h > r1 ? left : r1 - h;
      if (b1 > top) --b1;
      r2 = r2 + h <= right ? r2 + h : right;
      if (b2 + 1 <= bottom) ++b2;
      if (pause) pause();
    } while (!(r1 == left && b1 == top && r2 == right && b2 == bottom));
  }
  // The loop leaves before drawing the final size, so it is drawn here, with no pause after it.
  // Boxes too small to grow come straight here.
  DrawFilledBox(s, left, top, right, bottom, fg, bg, style);
}

void DrawTitledBox(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg,
                   int style, std::string_view title) {
  DrawFilledBox(s, left, top, right, bottom, fg, bg, style);
  if (!title.empty())
    WriteCentred(s, left, right, top, fg, bg, " " + std::string(title) + " ");
}

bool SaveAndFrame(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg,
                  int style) {
  // The save must come first, or closing the window would bring back the frame instead of what was
  // under it.
  if (!s.SaveRegion(Rect{left, top, right, bottom})) return false;
  DrawFilledBox(s, left, top, right, bottom, fg, bg, style);
  return true;
}

bool SaveAndGrowFrame(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg,
                      int style, const std::function<void()>& pause) {
  if (!s.SaveRegion(Rect{left, top, right, bottom})) return false;
  DrawGrowingBox(s, left, top, right, bottom, fg, bg, style, pause);
  return true;
}

bool OpenWindow(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg,
                int style, std::string_view title, bool grow,
                const std::function<void()>& pause) {
  const bool saved = grow ? SaveAndGrowFrame(s, left, top, right, bottom, fg, bg, style, pause)
                          : SaveAndFrame(s, left, top, right, bottom, fg, bg, style);
  if (!saved) return false;
  if (!title.empty()) WriteCentred(s, left, right, top, fg, bg, " " + std::string(title) + " ");
  s.TextColor(fg);
  s.TextBackground(bg);
  s.Window(left + 2, top + 1, right - 2, bottom - 1);
  return true;
}

void CloseWindow(TextScreen& s) { s.RestoreRegion(); }

void RecolorCells(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg) {
  const uint8_t attr = MakeAttr(fg, bg);
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) s.SetCellAttr(column, row, attr);
}

void ErrorBox(TextScreen& s, Keyboard& keys, int x, int y, std::string_view m,
              bool colorEnabled) {
  constexpr int kRed = 4, kLightGray = 7, kYellow = 14, kWhite = 15;
  const int length = static_cast<int>(m.size());
  // The line holds m, ". Press " (8 characters), "ESC" and "."; starting at x + 2, this puts ESC
  // at x + length + 10 and the full stop at x + length + 13. One blank and the border follow.
  const int right = x + length + 15;
  const CursorState cursor = SaveCursor(s);
  CursorHidden(s);
  s.RingBell();
  bool framed;
  if (colorEnabled) {
    framed = SaveAndFrame(s, x, y, right, y + 2, kLightGray, kRed, kStyleDouble);
    if (framed) {
      WriteCentred(s, x, right, y, kWhite, kRed, " Error ");
      WriteAt(s, x + 2, y + 1, kWhite, kRed, std::string(m) + ". Press ");
      WriteAt(s, x + length + 10, y + 1, kYellow, kRed, "ESC");
      WriteAt(s, x + length + 13, y + 1, kWhite, kRed, ".");
    }
  } else {
    // Without colour the two current colours change places, which sets the box off from the text
    // around it.
    const int fg = CurrentBackground(s), bg = CurrentForeground(s);
    framed = SaveAndFrame(s, x, y, right, y + 2, fg, bg, kStyleDouble);
    if (framed) {
      WriteCentred(s, x, right, y, fg, bg, " Error ");
      WriteAt(s, x + 2, y + 1, fg, bg, std::string(m) + ". Press ESC.");
    }
  }
  // Blocks until Esc, and does so even when the region could not be saved and no box is shown.
  for (;;) {
    const Key k = keys.ReadKey();
    if (k == Key::Char(keys::kEsc)) break;
  }
  // Only a save made here may be taken back; otherwise this would remove the window of a caller.
  if (framed) CloseWindow(s);
  RestoreCursor(s, cursor);
}

CursorState SaveCursor(const TextScreen& s) {
  return CursorState{s.WhereX(), s.WhereY(), s.GetCursorShape()};
}

// The position counts from the window's corner, so the text window must be the same as when
// SaveCursor ran.
void RestoreCursor(TextScreen& s, const CursorState& state) {
  s.GotoXY(state.column, state.row);
  s.SetCursorShape(state.shape);
}

void CursorNormal(TextScreen& s) { s.SetCursorShape(CursorShape::Normal); }
void CursorHidden(TextScreen& s) { s.SetCursorShape(CursorShape::Hidden); }

int CurrentForeground(const TextScreen& s) { return s.TextAttr() & 0x0F; }
// The mask leaves out the blink bit, so a background of 12 given to MakeAttr reads back as 4.
int CurrentBackground(const TextScreen& s) { return (s.TextAttr() >> 4) & 0x07; }

std::string_view ColorName(int number) {
  if (number < 0 || number >= static_cast<int>(kColorNames.size())) return {};
  return kColorNames[static_cast<size_t>(number)];
}

// An empty text matches BLACK with `prefix`, as every name begins with it, and gives kNoColor
// without.
uint8_t ColorNumber(std::string_view text, bool prefix) {
  std::string wanted(text.substr(0, kMaxColorText));
  for (char& c : wanted) c = static_cast<char>(cp437::ToUpper(static_cast<uint8_t>(c)));
  for (size_t i = 0; i < kColorNames.size(); ++i) {
    const std::string_view name = kColorNames[i];
    if (prefix ? name.substr(0, wanted.size()) == wanted : name == wanted)
      return static_cast<uint8_t>(i);
  }
  return kNoColor;
}

}  // namespace talvor
