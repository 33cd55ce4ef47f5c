#pragma once
// The text screen as a plain object: 80 columns of code page 437 cells with
// attribute bytes, the console's text window, current colours, cursor and the
// stack of saved regions. Everything draws here; a terminal backend only shows it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Columns and rows counted from 1, both edges included.
struct Rect {
  int left = 1, top = 1, right = 80, bottom = 25;
  bool operator==(const Rect&) const = default;
};

enum class CursorShape : uint8_t { Normal, Hidden };

struct CursorState {
  int column = 1;  // relative to the text window at the time of saving
  int row = 1;
  CursorShape shape = CursorShape::Normal;
};

inline constexpr uint8_t kBlink = 0x80;

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kMaxSaved = 10;

  explicit TextScreen(int rows = 25);

  // ScreenLines. Resize clears the screen and makes it the whole text window.
  int Rows() const { return rows_; }
  void Resize(int rows);

  // --- cells (absolute positions) ---
  const Cell& At(int column, int row) const;
  // The characters of one row as code page 437 bytes (80 of them).
  std::string RowText(int row) const;
  // Direct write: consecutive cells from (column,row); past column 80 it goes on at
  // the next row, past the last cell it is dropped. Window, colours, cursor untouched.
  void Put(int column, int row, std::string_view text, uint8_t attr);
  void SetCellAttr(int column, int row, uint8_t attr);

  // --- the console: text window, colours, cursor, line output ---
  void Window(int left, int top, int right, int bottom);
  Rect WindowRect() const { return window_; }
  void GotoXY(int x, int y);  // relative to the window; ignored when outside
  int WhereX() const;         // relative to the window
  int WhereY() const;
  // Line output in the current colours: 7 rings the bell, 8 moves one column back,
  // 10 line feed, 13 carriage return, every other code is one cell. Wraps at the
  // window's right edge and scrolls the window at its bottom.
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});
  void ClrScr();   // clears the window, cursor to its top left
  void ClrEol();   // from the cursor to the window's right edge
  void InsLine();  // inserts a blank line at the cursor row, lower rows scroll down
  void DelLine();
  uint8_t TextAttr() const { return textAttr_; }
  void SetTextAttr(uint8_t attr) { textAttr_ = attr; }
  void TextColor(int color);       // low nibble + blink bit (color & 0x80 or color >= 16)
  void TextBackground(int color);  // bits 4-6
  void HighVideo() { textAttr_ |= 0x08; }
  void LowVideo() { textAttr_ &= ~0x08; }
  void NormVideo();  // attribute at construction (light grey on black)

  void SetCursorShape(CursorShape shape) {
    if (shape != cursorShape_) ++generation_;
    cursorShape_ = shape;
  }
  CursorShape GetCursorShape() const { return cursorShape_; }
  // Absolute cursor position.
  int CursorColumn() const { return cursorCol_; }
  int CursorRow() const { return cursorRow_; }

  // --- text-window kit ---
  // Saves the cells of r with window, colours, cursor and its shape. False when
  // the stack already holds kMaxSaved entries.
  bool SaveRegion(const Rect& r);
  // Puts back the latest saved region and its state; nothing when none is saved.
  void RestoreRegion();
  int SavedCount() const { return static_cast<int>(saved_.size()); }

  // --- for the terminal backend ---
  // Bells rung since the last call.
  int TakeBells();
  void RingBell() {
    ++bells_;
    ++bellsRung_;
  }
  // Bells rung since construction; lets a backend that only reads the model (a
  // const Present) sound each bell once.
  uint64_t BellsRung() const { return bellsRung_; }
  // While held, waits do not show the model: a status refresh reaches the
  // terminal as one update at its end, with the cursor as it ends up.
  void HoldUpdates() { ++holds_; }
  void ReleaseUpdates() {
    if (holds_ > 0) --holds_;
  }
  bool UpdatesHeld() const { return holds_ > 0; }

  // Increments on every change of a cell, the cursor or its shape.
  uint64_t Generation() const { return generation_; }

 private:
  struct Saved {
    Rect rect;
    std::vector<Cell> cells;
    Rect window;
    uint8_t attr;
    int cursorCol, cursorRow;
    CursorShape shape;
  };
  Cell& CellAt(int column, int row);
  void ScrollUp(const Rect& r);
  void NewLine();

  int rows_;
  std::vector<Cell> cells_;
  Rect window_;
  uint8_t textAttr_ = 0x07;
  int cursorCol_ = 1, cursorRow_ = 1;
  CursorShape cursorShape_ = CursorShape::Normal;
  std::vector<Saved> saved_;
  int bells_ = 0;
  int holds_ = 0;
  uint64_t bellsRung_ = 0;
  uint64_t generation_ = 0;
};

class UpdateHold {
 public:
  explicit UpdateHold(TextScreen& screen) : screen_(screen) { screen_.HoldUpdates(); }
  ~UpdateHold() { screen_.ReleaseUpdates(); }
  UpdateHold(const UpdateHold&) = delete;
  UpdateHold& operator=(const UpdateHold&) = delete;

 private:
  TextScreen& screen_;
};

}  // namespace talvor
