/*
 * Keeps a character screen in memory and applies console-style output to it. Cells lie row by row
 * in one vector; Write, ClrScr, ClrEol, InsLine and DelLine stay inside the text window, while Put
 * and SetCellAttr address the whole screen and leave window and cursor alone. The cursor is stored
 * in absolute positions counted from 1 and turned into window positions on the way in and out.
 * Changes raise a generation counter, so a reader can tell whether there is something new to show.
 * Saved regions form a stack: the latest save is the first to come back.
 */
#include "screen/TextScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace talvor {

namespace {
constexpr uint8_t kNormalAttr = 0x07;
constexpr uint8_t kBell = 7, kBackspace = 8, kLineFeed = 10, kReturn = 13;
}  // namespace

TextScreen::TextScreen(int rows) : rows_(std::max(rows, 1)) {
  cells_.assign(static_cast<size_t>(kColumns * rows_), Cell{});
  window_ = Rect{1, 1, kColumns, rows_};
}

// The current colours and the saved regions survive a resize. A region saved on a taller screen
// can therefore be restored on a shorter one, which RestoreRegion has to allow for.
void TextScreen::Resize(int rows) {
  rows_ = std::max(rows, 1);
  cells_.assign(static_cast<size_t>(kColumns * rows_), Cell{' ', textAttr_});
  window_ = Rect{1, 1, kColumns, rows_};
  cursorCol_ = 1;
  cursorRow_ = 1;
  ++generation_;
}

const Cell& TextScreen::At(int column, int row) const {
  // Reads outside the screen see a blank, so a caller probing an edge never faults.
  static const Cell kOutside{};
  if (column < 1 || column > kColumns || row < 1 || row > rows_) return kOutside;
  return cells_[static_cast<size_t>((row - 1) * kColumns + (column - 1))];
}

Cell& TextScreen::CellAt(int column, int row) {
#ifdef _GLIBCXX_ASSERTIONS
  // The checked builds (sanitized, fuzz) stop at a cell outside the screen: the
  // index alone would put column 81 on the next row, unnoticed.
  if (column < 1 || column > kColumns || row < 1 || row > rows_) {
    std::fprintf(stderr, "TextScreen: cell %d,%d written outside 80 x %d\n", column, row, rows_);
    std::abort();
  }
#endif
  return cells_[static_cast<size_t>((row - 1) * kColumns + (column - 1))];
}

std::string TextScreen::RowText(int row) const {
  std::string text(kColumns, ' ');
  for (int c = 1; c <= kColumns; ++c) text[c - 1] = static_cast<char>(At(c, row).ch);
  return text;
}

void TextScreen::Put(int column, int row, std::string_view text, uint8_t attr) {
  // Positions run on through the rows like the PC's video memory: past column 80
  // is the next row, past the last cell is nowhere.
  long index = static_cast<long>(row - 1) * kColumns + (column - 1);
  const long total = static_cast<long>(cells_.size());
  for (char c : text) {
    if (index >= total) break;
    // A start before the first cell gives a negative index: those characters are skipped, and the
    // text may still run into the screen. From column 79 of row 1, "abc" takes indexes 78, 79 and
    // 80, so "c" lands at column 1 of row 2.
    if (index >= 0) {
      Cell next{static_cast<uint8_t>(c), attr};
      Cell& cell = cells_[static_cast<size_t>(index)];
      // Rewriting a cell with the same content leaves the generation alone, so repeated field
      // writes cause no needless redraw.
      if (cell != next) {
        cell = next;
        ++generation_;
      }
    }
    ++index;
  }
}

void TextScreen::SetCellAttr(int column, int row, uint8_t attr) {
  if (column < 1 || column > kColumns || row < 1 || row > rows_) return;
  Cell& cell = CellAt(column, row);
  if (cell.attr != attr) {
    cell.attr = attr;
    ++generation_;
  }
}

void TextScreen::Window(int left, int top, int right, int bottom) {
  // As on the PC console an impossible window is ignored; a valid one homes the cursor.
  if (left < 1 || top < 1 || right > kColumns || bottom > rows_ || left > right || top > bottom)
    return;
  window_ = Rect{left, top, right, bottom};
  GotoXY(1, 1);
}

void TextScreen::GotoXY(int x, int y) {
  const int column = window_.left + x - 1;
  const int row = window_.top + y - 1;
  // A target outside the window leaves the cursor where it was. In a window over columns 10 to 20,
  // x = 11 gives column 20 and is taken; x = 12 gives 21 and is ignored.
  if (x < 1 || y < 1 || column > window_.right || row > window_.bottom) return;
  if (column != cursorCol_ || row != cursorRow_) ++generation_;
  cursorCol_ = column;
  cursorRow_ = row;
}

int TextScreen::WhereX() const { return cursorCol_ - window_.left + 1; }
int TextScreen::WhereY() const { return cursorRow_ - window_.top + 1; }

void TextScreen::ScrollUp(const Rect& r) {
  // Going from the top down reads each row before it is overwritten. A rectangle of one row skips
  // this loop and is just blanked.
  for (int row = r.top; row < r.bottom; ++row)
    for (int c = r.left; c <= r.right; ++c) CellAt(c, row) = CellAt(c, row + 1);
  for (int c = r.left; c <= r.right; ++c) CellAt(c, r.bottom) = Cell{' ', textAttr_};
  ++generation_;
}

// Moves down but keeps the column, so a bare line feed continues below the same spot; WriteLn
// sends the carriage return first.
void TextScreen::NewLine() {
  if (cursorRow_ < window_.bottom)
    ++cursorRow_;
  else
    ScrollUp(window_);
  ++generation_;
}

void TextScreen::Write(std::string_view text) {
  for (char raw : text) {
    const auto c = static_cast<uint8_t>(raw);
    switch (c) {
      case kBell:
        RingBell();
        break;
      case kBackspace:
        if (cursorCol_ > window_.left) {
          --cursorCol_;
          ++generation_;
        }
        break;
      case kLineFeed:
        NewLine();
        break;
      case kReturn:
        if (cursorCol_ != window_.left) ++generation_;
        cursorCol_ = window_.left;
        break;
      default: {
        Cell& cell = CellAt(cursorCol_, cursorRow_);
        cell = Cell{c, textAttr_};
        ++generation_;
        // The wrap happens as soon as the last column is filled, not at the next character.
        // Writing the window's bottom right cell therefore scrolls it, and WriteLn with a text
        // that exactly fills the line leaves an empty line behind it.
        if (++cursorCol_ > window_.right) {
          cursorCol_ = window_.left;
          NewLine();
        }
      }
    }
  }
}

void TextScreen::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void TextScreen::ClrScr() {
  for (int row = window_.top; row <= window_.bottom; ++row)
    for (int c = window_.left; c <= window_.right; ++c) CellAt(c, row) = Cell{' ', textAttr_};
  cursorCol_ = window_.left;
  cursorRow_ = window_.top;
  ++generation_;
}

void TextScreen::ClrEol() {
  for (int c = cursorCol_; c <= window_.right; ++c) CellAt(c, cursorRow_) = Cell{' ', textAttr_};
  ++generation_;
}

void TextScreen::InsLine() {
  // Copies from the bottom up, since the other direction would repeat one row all the way down.
  // The window's last row is lost, and the cursor stays.
  for (int row = window_.bottom; row > cursorRow_; --row)
    for (int c = window_.left; c <= window_.right; ++c) CellAt(c, row) = CellAt(c, row - 1);
  for (int c = window_.left; c <= window_.right; ++c) CellAt(c, cursorRow_) = Cell{' ', textAttr_};
  ++generation_;
}

void TextScreen::DelLine() {
  ScrollUp(Rect{window_.left, cursorRow_, window_.right, window_.bottom});
}

void TextScreen::TextColor(int color) {
  // A colour of 28 gives foreground 12 with blink; the background bits are kept.
  const bool blink = (color & kBlink) != 0 || color >= 16;
  textAttr_ = static_cast<uint8_t>((textAttr_ & 0x70) | (color & 0x0F) | (blink ? kBlink : 0));
}

void TextScreen::TextBackground(int color) {
  textAttr_ = static_cast<uint8_t>((textAttr_ & 0x8F) | ((color & 0x07) << 4));
}

void TextScreen::NormVideo() { textAttr_ = kNormalAttr; }

bool TextScreen::SaveRegion(const Rect& r) {
  // After false nothing was pushed, so the caller must not call RestoreRegion for it: that would
  // take an earlier save.
  if (SavedCount() >= kMaxSaved) return false;
  Saved s{r, {}, window_, textAttr_, cursorCol_, cursorRow_, cursorShape_};
  for (int row = r.top; row <= r.bottom; ++row)
    for (int c = r.left; c <= r.right; ++c) s.cells.push_back(At(c, row));
  saved_.push_back(std::move(s));
  return true;
}

void TextScreen::RestoreRegion() {
  if (saved_.empty()) return;
  Saved s = std::move(saved_.back());
  saved_.pop_back();
  size_t i = 0;
  for (int row = s.rect.top; row <= s.rect.bottom; ++row)
    for (int c = s.rect.left; c <= s.rect.right; ++c, ++i)
      // The screen may have shrunk since the save (HIRES off); what no longer exists stays lost.
      if (c >= 1 && c <= kColumns && row >= 1 && row <= rows_) CellAt(c, row) = s.cells[i];
  if (s.window.bottom <= rows_) window_ = s.window;
  textAttr_ = s.attr;
  if (s.cursorRow <= rows_) {
    cursorCol_ = s.cursorCol;
    cursorRow_ = s.cursorRow;
  }
  cursorShape_ = s.shape;
  ++generation_;
}

int TextScreen::TakeBells() {
  const int n = bells_;
  bells_ = 0;
  return n;
}

}  // namespace talvor
