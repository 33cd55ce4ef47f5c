#pragma once
// Drawing straight into the cells of the text screen: coloured text, frames,
// filled and growing boxes, pop-up windows over saved regions, the error box,
// and the colour names. Positions are absolute (column, row from 1); the
// direct writes leave the console's window, colours and cursor alone.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "screen/Terminal.h"
#include "screen/TextScreen.h"

namespace talvor {

// Line styles of DrawBox; any other value draws that character code everywhere.
inline constexpr int kStyleBlank = 0, kStyleSingle = 1, kStyleDouble = 2,
                     kStyleDoubleVertical = 3, kStyleDoubleHorizontal = 4;

// fg | bg << 4 on a byte: a background of 8-15 sets the blink bit.
uint8_t MakeAttr(int fg, int bg);
// n copies of ch; a count outside 1..80 gives exactly one.
std::string RepeatChar(int n, uint8_t ch);

// Writes at most 255 characters into consecutive cells; nothing is clipped.
void WriteAt(TextScreen& s, int column, int row, int fg, int bg, std::string_view text);
// Centred between the columns; an odd spare column falls to the right, a text
// at least as wide as the space starts at the left column.
void WriteCentred(TextScreen& s, int left, int right, int row, int fg, int bg,
                  std::string_view text);
// Blanks in the colours; the right edge is limited to column 80.
void ClearRect(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg);

void DrawBox(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg, int style);
// DrawBox, then ClearRect of the interior in the same colours.
void DrawFilledBox(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg,
                   int style);
// DrawFilledBox shown growing from the centre; `pause` runs between frames (the
// caller shows the screen and sleeps a little). A box of fewer than four rows
// or columns is drawn at once.
void DrawGrowingBox(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg,
                    int style, const std::function<void()>& pause = {});
// DrawFilledBox with " title " centred on the top border. Saves nothing.
void DrawTitledBox(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg,
                   int style, std::string_view title);

// The text-window kit. A save fails (false, nothing drawn) when the screen
// already holds TextScreen::kMaxSaved regions.
bool SaveAndFrame(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg,
                  int style);
bool SaveAndGrowFrame(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg,
                      int style, const std::function<void()>& pause = {});
// Saves the region, draws the framed window with its title, makes fg on bg the
// current colours and the interior (one blank column inside each side) the text
// window. False when the region could not be saved; nothing is then changed.
bool OpenWindow(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg,
                int style, std::string_view title, bool grow,
                const std::function<void()>& pause = {});
// Puts back what the latest save took; nothing when nothing is saved.
void CloseWindow(TextScreen& s);
// New attribute for every cell of the rectangle; the characters stay.
void RecolorCells(TextScreen& s, int left, int top, int right, int bottom, int fg, int bg);

// The red box "Error" with m + ". Press ESC." at (x, y), L + 16 columns wide and
// three rows high; rings the bell, waits for Esc (every other key is ignored) and
// removes itself. Without colour it is drawn in the inverse of the current colours.
void ErrorBox(TextScreen& s, Keyboard& keys, int x, int y, std::string_view m,
              bool colorEnabled);

CursorState SaveCursor(const TextScreen& s);
// Cursor to the saved position, relative to the current text window, and its shape.
void RestoreCursor(TextScreen& s, const CursorState& state);
void CursorNormal(TextScreen& s);
void CursorHidden(TextScreen& s);

int CurrentForeground(const TextScreen& s);  // bits 0-3 of the current attribute
int CurrentBackground(const TextScreen& s);  // bits 4-6

// "BLACK" .. "WHITE"; empty for a number outside 0-15.
std::string_view ColorName(int number);
inline constexpr uint8_t kNoColor = 255;
// The first name (0 to 15) that the text, cut to 12 characters and upper-cased,
// equals, or with `prefix` begins; kNoColor when none does.
uint8_t ColorNumber(std::string_view text, bool prefix);

}  // namespace talvor
